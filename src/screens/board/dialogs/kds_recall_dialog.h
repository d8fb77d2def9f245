#pragma once

// The recall dialog: the client's finished tickets (served or cancelled), newest first, each with a
// "Rappeler" button that hands the ticket to the board's recall handler. The dialog only tracks which
// rows are being recalled; it stays open after a recall, and the ticket leaves the list as soon as the
// client has applied the recall.

#include "core/models/kitchen_order.h"
#include "screens/board/dialogs/kds_dialog_model.h"

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQuickItem;

namespace velta {

class KdsLivePalette;
class VeltaSatelliteClient;

// The board's recall of one ticket (its click, the client's write and the outcome message).
using KdsRecallAction = std::function<QCoro::Task<void>(KitchenOrder)>;

// The dialog's size class for a screen size, with every measure that follows from it.
struct KdsRecallDialogLayout {
    bool narrow = false;  // screen narrower than 500
    bool stacked = false; // narrower than 480: each button spans its row under the text
    bool isShort = false; // lower than 500
    qreal maxWidth = 740;
    qreal maxHeight = 620;
    qreal edgeMarginH = 28;
    qreal edgeMarginV = 24;
    qreal borderWidth = 1.2;
    qreal radius = 14;
    qreal headerIconSize = 24;
    qreal titleFontSize = 18;
    bool iconClose = false; // the cross icon button instead of the "Fermer" text button
    qreal listMargin = 16;
    qreal rowSpacing = 10;
    qreal rowPadding = 14;
    qreal rowTitleFontSize = 18;
    qreal summaryFontSize = 14.5;
    qreal buttonGap = 12;
    qreal emptyIconSize = 44;

    QVariantMap toVariantMap() const;
};

// State and rules of the recall dialog (its texts, rows and the ids being recalled).
class KdsRecallDialogModel : public KdsDialogModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dialog that shows it")
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(int completedCount READ completedCount NOTIFY changed)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY changed)
    Q_PROPERTY(velta::KdsDialogRowModel* rows READ rows CONSTANT)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(QString closeLabel READ closeLabel NOTIFY changed)
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY changed)
    Q_PROPERTY(QColor actionFill READ actionFill CONSTANT)
    Q_PROPERTY(QColor actionInk READ actionInk CONSTANT)
    Q_PROPERTY(QColor voidChipFill READ voidChipFill CONSTANT)
    Q_PROPERTY(QColor voidChipInk READ voidChipInk CONSTANT)
    // The row chosen with the arrow keys (its order id); empty until an arrow is pressed.
    Q_PROPERTY(QString keyChoice READ keyChoice NOTIFY changed)

public:
    // Row roles: id and orderId (the order id), rowKey, actionKey, title, chipText, isVoid, timeText,
    // summary, recalling.
    KdsRecallDialogModel(VeltaSatelliteClient* client, KdsRecallAction onRecall, QObject* parent = nullptr);

    static KdsRecallDialogLayout layout(qreal screenWidth, qreal screenHeight);
    Q_INVOKABLE QVariantMap layoutFor(qreal screenWidth, qreal screenHeight) const;

    // "RAPPEL DE TICKETS SERVIS (3)".
    static QString titleFor(int completedCount);

    QString title() const { return titleFor(completedCount()); }
    int completedCount() const { return _rows->count(); }
    bool isEmpty() const { return _rows->count() == 0; }
    KdsDialogRowModel* rows() const { return _rows; }
    const QSet<QString>& recallingIds() const { return _recallingIds; }

    static QString emptyTitle();
    static QString emptyText();
    static QString closeLabel();
    static QString actionLabel();
    static QColor actionFill() { return kds_dialog_colors::recallFill(); }
    static QColor actionInk() { return kds_dialog_colors::recallInk(); }
    static QColor voidChipFill() { return kds_dialog_colors::danger(); }
    static QColor voidChipInk() { return kds_dialog_colors::onFill(); }

    void rebuild() override;

    // A row's button: recalls the ticket as the client holds it now; a tap on a row whose recall runs,
    // or on a ticket that is no longer finished, is ignored.
    Q_INVOKABLE void recall(const QString& orderId);
    // Keys: the arrows move the chosen row (the first press chooses the first or the last row), Enter
    // recalls it like its button. When the chosen ticket leaves the list, the row that takes its place
    // is chosen.
    QString keyChoice() const { return _keyChoice; }
    Q_INVOKABLE void moveKeyChoice(int delta);
    Q_INVOKABLE void recallKeyChoice();

    // Completes when the board's recall has completed; an error of the recall is passed on.
    QCoro::Task<void> _handleRecall(KitchenOrder order);

private:
    KdsRecallAction _onRecall;
    QSet<QString> _recallingIds;
    QString _keyChoice;
    int _keyChoiceRow = 0;
    KdsDialogRowModel* _rows; // child
};

// Opens the recall dialog as a modal over `context` (the screen) and completes when it closes, or when
// the screen goes away with it.
QCoro::Task<void> showKdsRecallDialog(VeltaSatelliteClient* client, QQuickItem* context,
                                      KdsRecallAction onRecall, KdsLivePalette* palette);

} // namespace velta
