#pragma once

#include "screens/board/views/kds_ticket_card_view_model.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velta {

// Where the masonry puts one card: its column, its place in that column and its rectangle.
struct KdsMasonrySlot {
    int column = 0;
    int position = 0;
    qreal x = 0;
    qreal y = 0;
    qreal width = 0;
    qreal height = 0;

    friend bool operator==(const KdsMasonrySlot&, const KdsMasonrySlot&) = default;
};

// What the board screen lays over a card's slot for a moment after a bump: the ghost of a ticket that
// has left (kept in place with its new state and its undo until the board reflows), and the short
// time the slot ignores taps so that a bouncing second tap hits nothing.
struct KdsSlotMarks {
    bool ghost = false;
    bool tapGuarded = false;
    QString ghostText; // the ticket's new state, as the bottom message words it
    bool ghostCanUndo = false;

    friend bool operator==(const KdsSlotMarks&, const KdsSlotMarks&) = default;
};

// The board's ticket cards: one row per visible ticket, in board order, each with its own card
// view-model. Every rebuild hands the new list to `setCards`, which changes the rows by difference —
// removed, inserted, moved and changed by order id, never reset — so that each card keeps its delegate,
// its animation and the board its scroll position.
//
// The masonry is laid out here too. A fresh deal (the first cards, a station change, a new column
// count) puts the i-th card in column i modulo the column count. After that a card keeps its column:
// serving the top ticket of a column moves that column's cards up and nothing else, instead of sending
// every later card to the next column. A new card goes to the column with the fewest cards (the leftmost
// of those), which on an empty board is the same deal; when serving leaves one column two cards short,
// the newest card of the fullest column moves over. Columns stack their cards in board order from the
// top with a 10-pixel gap, share the width with 10 pixels between them, and the board keeps a 12-pixel
// margin. Cards report their heights back (`setCardHeight`); a card not yet drawn counts with an
// estimate from its lines.
//
// Only the cards near the visible part of the board are drawn (`inView`: the viewport and one viewport
// height above and below). A rush of 200 tickets would otherwise keep 200 full cards alive and
// re-render them every second.
class KdsTicketCardListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by the board screen")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    Q_PROPERTY(int columnCount READ columnCount NOTIFY geometryChanged)
    Q_PROPERTY(qreal contentHeight READ contentHeight NOTIFY geometryChanged)
    Q_PROPERTY(qreal boardWidth READ boardWidth WRITE setBoardWidth NOTIFY geometryChanged)
    // The cards' text scale: a card not drawn yet is estimated this much taller than at scale 1.
    Q_PROPERTY(qreal textScale READ textScale WRITE setTextScale NOTIFY geometryChanged)
    Q_PROPERTY(qreal viewportTop READ viewportTop WRITE setViewportTop NOTIFY viewportChanged)
    Q_PROPERTY(qreal viewportHeight READ viewportHeight WRITE setViewportHeight NOTIFY viewportChanged)
    // What lies out of sight: new tickets not seen yet, and the cards wholly below the fold.
    Q_PROPERTY(int unseenNewCount READ unseenNewCount NOTIFY foldChanged)
    Q_PROPERTY(QString unseenNewText READ unseenNewText NOTIFY foldChanged)
    // The first of them (in board order) lies above the viewport: the pill points up.
    Q_PROPERTY(bool unseenNewAbove READ unseenNewAbove NOTIFY foldChanged)
    Q_PROPERTY(int belowFoldCount READ belowFoldCount NOTIFY foldChanged)
    Q_PROPERTY(QString belowFoldText READ belowFoldText NOTIFY foldChanged)

public:
    enum Role {
        OrderIdRole = Qt::UserRole + 1,
        ViewModelRole,
        ColumnRole,
        PositionRole,
        CardXRole,
        CardYRole,
        CardWidthRole,
        CardHeightRole,
        InViewRole,
        GhostRole,
        TapGuardedRole,
        GhostTextRole,
        GhostCanUndoRole,
        InViewportRole,
    };

    static constexpr qreal kMargin = 12;
    static constexpr qreal kGap = 10;
    // How much of a card must be on screen for it to count as seen: its header and first line.
    static constexpr qreal kSeenHeight = 120;

    explicit KdsTicketCardListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    enum class Deal {
        keepColumns, // cards already on the board stay in their column
        fresh,       // every card dealt again by its index
    };

    // The visible tickets in board order, each with its card inputs. A ticket id seen twice keeps its
    // first place only.
    void setCards(const QList<KdsTicketCardInputs>& cards, Deal deal = Deal::keepColumns);
    // A clock tick: every card's timer and urgency. Rows, order and heights stay.
    void setNow(const QDateTime& now);

    qreal boardWidth() const { return _boardWidth; }
    void setBoardWidth(qreal width);
    qreal textScale() const { return _textScale; }
    void setTextScale(qreal scale);
    int columnCount() const { return _columnCount; }
    qreal columnWidth() const;
    qreal contentHeight() const { return _contentHeight; }
    qreal viewportTop() const { return _viewportTop; }
    void setViewportTop(qreal top);
    qreal viewportHeight() const { return _viewportHeight; }
    void setViewportHeight(qreal height);
    // The card's drawn height; the cards below it in its column move accordingly.
    Q_INVOKABLE void setCardHeight(const QString& orderId, qreal height);

    // By order id; -1 / null when the ticket has no card.
    int rowOf(const QString& orderId) const;
    KdsTicketCardViewModel* viewModelFor(const QString& orderId) const;
    QString orderIdAt(int row) const;
    KdsMasonrySlot slotAt(int row) const;
    // The height the row counts with: the card's own once drawn, else the estimate.
    qreal heightAt(int row) const;
    bool isInView(int row) const;
    // Part of the card lies in the viewport: its card is wanted in the very next frame. The other
    // drawn cards (ahead of a scroll) can be built over the following frames.
    bool isInViewport(int row) const;
    // Every card that shows in the viewport has been built and has reported its height: the board's
    // first screen is complete.
    Q_INVOKABLE bool viewportDrawn() const;
    // A card's height before it is drawn, from what it shows.
    static qreal estimatedHeight(const KdsTicketCardInputs& card);
    QStringList orderIds() const;

    // The marks of the slots, by order id; a slot not named has none.
    void setSlotMarks(const QHash<QString, KdsSlotMarks>& marks);
    KdsSlotMarks slotMarksAt(int row) const;

    // A ticket has just arrived: until its card has been on screen it counts as a new ticket out of
    // sight. The card may be inserted later.
    void markArrived(const QString& orderId);
    // The card shows at least `kSeenHeight` of itself (or all of it) in the viewport. Without a
    // viewport (no view laid out yet) there is no fold and every card counts as on screen.
    bool isOnScreen(const QString& orderId) const;
    bool isUnseen(const QString& orderId) const { return _unseenIds.contains(orderId); }
    int unseenNewCount() const { return _unseenNewCount; }
    bool unseenNewAbove() const { return _unseenNewAbove; }
    QString unseenNewText() const;
    int belowFoldCount() const { return _belowFoldCount; }
    QString belowFoldText() const;
    // Where to scroll to bring the first unseen new ticket (in board order) to the top of the
    // viewport, clamped to the content; the current top when there is none.
    Q_INVOKABLE qreal firstUnseenScrollTop() const;

signals:
    void countChanged();
    void geometryChanged();
    void viewportChanged();
    void foldChanged();
    void cardOnScreenChanged(const QString& orderId, bool onScreen);

private:
    struct Row {
        QString orderId;
        KdsTicketCardViewModel* viewModel = nullptr; // child of the model
        KdsMasonrySlot slot;
        int column = -1; // dealt; -1 until the next layout deals it
        qreal height = 0;
        bool measured = false;
        bool inView = false;
        bool inViewport = false;
        bool onScreen = false;
        KdsSlotMarks marks;
    };

    void _removeRow(int row);
    void _insertRow(int row, const QString& orderId);
    void _moveRow(int from, int to);
    void _reindex();
    // Gives every row without a column one, then evens out the column counts (see the class comment).
    void _deal();
    // Recomputes every slot and announces the rows whose slot changed.
    void _layout();
    // Marks the rows near the viewport and announces the ones that changed.
    void _updateInView();
    // After a scroll: on the next loop turn, once, so that cards drawn because of the scroll (and the
    // heights they report) never change the board while the view is still moving it.
    void _scheduleInViewUpdate();
    // A card built while the drawn marks are being announced (a Loader finishing a card at once as it
    // comes into the viewport) reports its height inside that announcement: its layout waits for the
    // next loop turn, so that the announcement never changes the rows it is walking.
    void _scheduleLayout();
    bool _computeOnScreen(const Row& row) const;
    // After the on-screen marks changed: seen tickets stop counting as new, and the counts follow.
    void _updateFoldCounts();

    QList<Row> _rows;
    QHash<QString, int> _rowById;
    qreal _boardWidth = 0;
    qreal _textScale = 1;
    int _columnCount = 1;
    qreal _contentHeight = 0;
    qreal _viewportTop = 0;
    qreal _viewportHeight = 0;
    bool _inViewUpdateScheduled = false;
    bool _layoutScheduled = false;
    bool _announcingInView = false;
    QHash<QString, KdsSlotMarks> _marks;
    QSet<QString> _unseenIds;
    int _unseenNewCount = 0;
    bool _unseenNewAbove = false;
    int _belowFoldCount = 0;
};

} // namespace velta
