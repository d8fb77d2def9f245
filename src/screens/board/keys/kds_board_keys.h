#pragma once

// The board driven from a bump bar or a keyboard: a selected card (and a line inside it), its tile
// numbers, and every key turned into the same board action a tap would run.

#include "screens/board/keys/kds_key_map.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>

class QQuickItem;
class QQuickWindow;
class QTimer;

namespace velta {

class KdsBoardScreen;
class KdsRecallDialogModel;
class KdsTicketCardListModel;

// The selection and the keys of one board screen. Keys are caught at the window, before the item that
// has the focus sees them: a card's button that took the focus on a tap must not click again on Space.
// They are left alone while a text field has the focus, while a dialog other than the recall dialog is
// open, and while another screen covers the board. The selection is a ticket (by order id), so it
// survives every rebuild while its ticket is shown; when the ticket leaves the board, the card that
// takes its place in reading order is selected. It is cleared after a while without a key press; taps
// never change it.
//
// Tile numbers are the cards' places in the card list, which deals them out in reading order: the top
// row left to right (right to left in Arabic), then the next row, oldest tickets first.
class KdsBoardKeys : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by the board screen")
    Q_PROPERTY(QString selectedOrderId READ selectedOrderId NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedLineId READ selectedLineId NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedLineKey READ selectedLineKey NOTIFY selectionChanged)
    Q_PROPERTY(bool overlayVisible READ overlayVisible NOTIFY overlayChanged)
    Q_PROPERTY(QVariantList overlayRows READ overlayRows NOTIFY overlayChanged)
    Q_PROPERTY(QString overlayTitle READ overlayTitle CONSTANT)
    Q_PROPERTY(QString overlayHint READ overlayHint NOTIFY overlayChanged)
    Q_PROPERTY(bool mirrored READ mirrored WRITE setMirrored NOTIFY mirroredChanged)

public:
    static constexpr std::chrono::milliseconds kSelectionTimeout{30000};

    KdsBoardKeys(KdsBoardScreen* board, KdsKeyMap map, QObject* parent = nullptr);
    ~KdsBoardKeys() override;

    const KdsKeyMap& keyMap() const { return _map; }
    void setKeyMap(KdsKeyMap map);
    // How long a selection lasts without a key press.
    void setSelectionTimeout(std::chrono::milliseconds timeout);

    QString selectedOrderId() const { return _selectedId; }
    QString selectedLineId() const { return _selectedLineId; }
    QString selectedLineKey() const;
    bool overlayVisible() const { return _overlayVisible; }
    QVariantList overlayRows() const;
    static QString overlayTitle();
    QString overlayHint() const;
    bool mirrored() const { return _mirrored; }
    void setMirrored(bool mirrored);

    // Catches the keys of the screen's window from now on (and of the window it moves to).
    Q_INVOKABLE void attach(QQuickItem* screen);
    Q_INVOKABLE void hideOverlay();
    // The rectangle of the item named `objectName` under `container`, in the container's coordinates;
    // empty when there is none (the focus ring of the selected line).
    Q_INVOKABLE QRectF itemRect(QQuickItem* container, const QString& objectName) const;

    // One key press; true when it was the board's.
    bool handleKey(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat = false);
    // Whether the board takes keys now (no text field focused, no other dialog or screen over it).
    bool acceptsKeys() const;

signals:
    void selectionChanged();
    void overlayChanged();
    void mirroredChanged();
    // The board should scroll so that its top shows this content position.
    void scrollRequested(qreal contentY);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KdsTicketCardListModel* _cards() const;
    KdsRecallDialogModel* _openRecallDialog() const;
    bool _otherDialogOpen() const;
    bool _handleRecallKey(KdsRecallDialogModel* dialog, KdsKeyAction action);
    void _run(KdsKeyAction action);
    void _select(const QString& orderId, bool scroll = true);
    void _clearSelection();
    void _selectNumber(int number);
    void _moveAcross(int direction);
    void _moveWithin(int direction);
    // The row of the card in `column` whose span (top, bottom) is the least `distance` away; -1 if none.
    int _nearestInColumn(int column, const std::function<qreal(qreal, qreal)>& distance) const;
    void _moveLine(int direction);
    void _tickLine();
    void _nextStation(int direction);
    void _scrollPage(int direction);
    void _scrollToEnd(bool bottom);
    void _ensureVisible(int row);
    qreal _maxTop() const;
    QStringList _lineIds() const;
    void _onRowsAboutToBeRemoved(int first, int last);
    void _onRowsRemoved();
    void _setWindow(QQuickWindow* window);

    QPointer<KdsBoardScreen> _board;
    KdsKeyMap _map;
    QPointer<QQuickItem> _screen;
    QPointer<QQuickWindow> _window;
    QTimer* _idleTimer = nullptr; // child
    QString _selectedId;
    QString _selectedLineId;
    int _lastNumber = 0; // the number key that made the selection with the last key press
    bool _tensPending = false;
    bool _overlayVisible = false;
    bool _mirrored = false;
    int _removedSelectedRow = -1;
};

} // namespace velta
