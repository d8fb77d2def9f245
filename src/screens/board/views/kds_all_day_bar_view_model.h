#pragma once

// What the all-day bar shows: the dishes the station still has to cook over the service, as chips in
// the order given (largest first), the hot ones (3 or more) in amber; or, with nothing left to cook, a
// line saying so and how many tickets wait at the pass. Sizes follow the bar's width and the window
// height (`layoutFor`).

#include "core/models/kitchen_order.h"
#include "rules/kds_board_logic.h"
#include "screens/board/views/kds_chrome_scroll_edges.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace velta {

struct KdsAllDayBarLayout {
    bool isShort = false; // window lower than 500
    bool compact = false; // bar narrower than 600: the title is the flame alone
    qreal barHeight = 52;
    qreal sidePadding = 12;
    qreal titleHeight = 36;
    qreal compactBadgeWidth = 38;
    qreal compactBadgeHeight = 38;
    qreal ruleGap = 10;
    qreal ruleHeight = 26;
    qreal chipHeight = 38;
    qreal quantityBoxHeight = 28;
    qreal quantityFontSize = 15;

    QVariantMap toVariantMap() const;
};

class KdsAllDayBarViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the board screen")

    Q_PROPERTY(bool hasItems READ hasItems NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    // Chips in order: maps {label, quantityText, hot, border, borderWidth, quantityFill, quantityInk,
    // accessibleName}.
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    Q_PROPERTY(QString titleText READ titleText NOTIFY changed)
    Q_PROPERTY(QString compactTitle READ compactTitle NOTIFY changed)
    Q_PROPERTY(QColor bandColor READ bandColor NOTIFY changed)
    Q_PROPERTY(QColor titleBadgeFill READ titleBadgeFill NOTIFY changed)
    Q_PROPERTY(QColor flameColor READ flameColor CONSTANT)

public:
    explicit KdsAllDayBarViewModel(QObject* parent = nullptr);

    // `station` is the station the sums were made for (kept for the accessible description).
    void setItems(QList<AllDayProductionItem> items, KitchenStation station);
    // Tickets on the board whose station status is ready; named by the empty text.
    void setReadyTicketCount(int count);
    void setLight(bool isLight);

    static KdsAllDayBarLayout layout(qreal width, qreal windowHeight);
    Q_INVOKABLE QVariantMap layoutFor(qreal width, qreal windowHeight) const;
    // Which end of the chip strip hides chips (KdsScrollEdges).
    Q_INVOKABLE QVariantMap scrollEdges(qreal contentX, qreal viewWidth, qreal contentWidth) const {
        return KdsScrollEdges::edges(contentX, viewWidth, contentWidth);
    }

    bool hasItems() const { return !_items.isEmpty(); }
    QString emptyText() const;
    QVariantList chips() const { return _chips; }
    static QString titleText();
    static QString compactTitle();
    QColor bandColor() const;
    QColor titleBadgeFill() const;
    static QColor flameColor();

    const QList<AllDayProductionItem>& items() const { return _items; }
    KitchenStation station() const { return _station; }

signals:
    void changed();

private:
    void _rebuildChips();

    QList<AllDayProductionItem> _items;
    KitchenStation _station = KitchenStation::all;
    int _readyTicketCount = 0;
    bool _isLight = false;
    QVariantList _chips;
};

} // namespace velta
