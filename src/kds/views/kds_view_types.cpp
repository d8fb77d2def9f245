/*
 * Makes the board's view types known to QML under version 1.0 of the given module; the hazard
 * stripes are the one type that QML may create itself.
 */
#include "kds/views/kds_view_types.h"

#include "kds/views/kds_all_day_bar_view_model.h"
#include "kds/views/kds_hazard_stripes.h"
#include "kds/views/kds_header_bar_view_model.h"
#include "kds/views/kds_ticket_card_view_model.h"

#include <QQmlEngine>

namespace velta {

void registerKdsViewTypes(const char* uri) {
    const QString reason = QStringLiteral("made by the board screen");
    // QML can name these types, but an attempt to instantiate one fails with the reason text.
    qmlRegisterUncreatableType<KdsTicketCardViewModel>(uri, 1, 0, "KdsTicketCardViewModel", reason);
    qmlRegisterUncreatableType<KdsHeaderBarViewModel>(uri, 1, 0, "KdsHeaderBarViewModel", reason);
    qmlRegisterUncreatableType<KdsAllDayBarViewModel>(uri, 1, 0, "KdsAllDayBarViewModel", reason);
    qmlRegisterType<KdsHazardStripes>(uri, 1, 0, "KdsHazardStripes");
}

} // namespace velta
