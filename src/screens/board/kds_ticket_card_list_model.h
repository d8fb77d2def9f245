#pragma once

#include "screens/board/views/kds_ticket_card_view_model.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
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
    Q_PROPERTY(qreal viewportTop READ viewportTop WRITE setViewportTop NOTIFY viewportChanged)
    Q_PROPERTY(qreal viewportHeight READ viewportHeight WRITE setViewportHeight NOTIFY viewportChanged)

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
    };

    static constexpr qreal kMargin = 12;
    static constexpr qreal kGap = 10;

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
    // A card's height before it is drawn, from what it shows.
    static qreal estimatedHeight(const KdsTicketCardInputs& card);
    QStringList orderIds() const;

signals:
    void countChanged();
    void geometryChanged();
    void viewportChanged();

private:
    struct Row {
        QString orderId;
        KdsTicketCardViewModel* viewModel = nullptr; // child of the model
        KdsMasonrySlot slot;
        int column = -1; // dealt; -1 until the next layout deals it
        qreal height = 0;
        bool measured = false;
        bool inView = false;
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

    QList<Row> _rows;
    QHash<QString, int> _rowById;
    qreal _boardWidth = 0;
    int _columnCount = 1;
    qreal _contentHeight = 0;
    qreal _viewportTop = 0;
    qreal _viewportHeight = 0;
    bool _inViewUpdateScheduled = false;
};

} // namespace velta
