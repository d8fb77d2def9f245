#pragma once

// The out-of-stock ("86") dialog: the client's products, out-of-stock ones first, with a search and
// three filters, and per product a button that shows its state and switches it through the board's 86
// handler. The dialog tracks which products have a change in flight and follows the client's store.

#include "core/models/catalogue_product.h"
#include "screens/board/dialogs/kds_dialog_model.h"
#include "ui/kds_surface_palette.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQuickItem;

namespace velta {

class KdsLivePalette;
class VeltaSatelliteClient;

// The board's 86 handler: the client's write with the product and its new out-of-stock value, and the
// outcome message.
using KdsToggle86Action = std::function<QCoro::Task<void>(Product, bool)>;

// The filters in chip order.
enum class KdsStock86Filter { all, outOfStock, available };

// "Tous", "Épuisés (86)", "Disponibles".
QString labelOf(KdsStock86Filter filter);

struct KdsStock86DialogLayout {
    bool narrow = false;  // screen narrower than 500
    bool isShort = false; // height left above an on-screen keyboard lower than 460
    qreal maxWidth = 780;
    qreal maxHeight = 650;
    qreal edgeMarginH = 24;
    qreal edgeMarginV = 20;
    qreal borderWidth = 1.2;
    qreal radius = 14;
    qreal headerIconSize = 24;
    qreal titleFontSize = 17.5;
    bool iconClose = false;
    qreal searchPaddingH = 16;
    qreal searchPaddingTop = 12;
    qreal searchPaddingBottom = 8;
    qreal chipSpacing = 8;
    qreal chipHeight = 56;
    qreal listMargin = 16;
    qreal rowSpacing = 10;
    qreal rowPaddingH = 14;
    qreal rowPaddingV = 11;
    qreal labelFontSize = 16;
    qreal categoryFontSize = 13;
    qreal buttonGap = 12;
    qreal buttonWidth = 176;
    qreal buttonHeight = 56;

    QVariantMap toVariantMap() const;
};

class KdsStock86DialogModel : public KdsDialogModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dialog that shows it")
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(int outOfStockCount READ outOfStockCount NOTIFY changed)
    Q_PROPERTY(QColor titleIconColor READ titleIconColor NOTIFY changed)
    Q_PROPERTY(QString query READ query NOTIFY changed)
    Q_PROPERTY(bool canClearQuery READ canClearQuery NOTIFY changed)
    Q_PROPERTY(int filter READ filterIndex NOTIFY changed)
    // Chips in order: maps {key, filter, label, selected, fill, ink}.
    Q_PROPERTY(QVariantList filterChips READ filterChips NOTIFY changed)
    Q_PROPERTY(velta::KdsDialogRowModel* rows READ rows CONSTANT)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(QString searchHint READ searchHint NOTIFY changed)
    Q_PROPERTY(QString closeLabel READ closeLabel NOTIFY changed)

public:
    // Row roles: id and productId (the product id as text), rowKey, toggleKey, label, category, is86, busy,
    // stateLabel, narrowStateLabel, stateIcon, stateFill, stateInk, accessibleLabel, borderColor,
    // borderWidth.
    KdsStock86DialogModel(VeltaSatelliteClient* client, KdsToggle86Action onToggle86,
                          KdsSurfacePalette palette = KdsSurfacePalette::dark(), QObject* parent = nullptr);

    static KdsStock86DialogLayout layout(qreal screenWidth, qreal screenHeight, qreal keyboardHeight = 0);
    Q_INVOKABLE QVariantMap layoutFor(qreal screenWidth, qreal screenHeight, qreal keyboardHeight = 0) const;

    // --- the pure rules ---
    // What the list shows: the filter, then the trimmed, lower-cased query against label, category and
    // reference; out-of-stock first, then by lower-cased label.
    static QList<Product> visibleProducts(const QList<Product>& products, KdsStock86Filter filter,
                                          const QString& query);
    static int countOutOfStock(const QList<Product>& products);
    // "RUPTURE CUISINE (86) · 2 ÉPUISÉS".
    static QString titleFor(int outOfStockCount);
    // The chip's text; the out-of-stock chip carries the total out count.
    static QString chipLabel(KdsStock86Filter filter, int outOfStockCount);
    // "Épuisé 86 — Burger" or "Disponible — Burger".
    static QString accessibleLabelFor(const Product& product);

    QString title() const { return titleFor(_outOfStockCount); }
    int outOfStockCount() const { return _outOfStockCount; }
    QColor titleIconColor() const;
    QString query() const { return _query; }
    bool canClearQuery() const { return !_query.isEmpty(); }
    KdsStock86Filter filter() const { return _filter; }
    int filterIndex() const { return static_cast<int>(_filter); }
    QVariantList filterChips() const { return _filterChips; }
    KdsDialogRowModel* rows() const { return _rows; }
    bool isEmpty() const { return _rows->count() == 0; }
    const QSet<qint64>& busyProductIds() const { return _busyProductIds; }
    static QString emptyText();
    static QString searchHint();
    static QString closeLabel();

    void rebuild() override;

    // Every change of the search field's text.
    Q_INVOKABLE void setQuery(const QString& text);
    Q_INVOKABLE void clearQuery();
    Q_INVOKABLE void setFilter(int filter);
    void setFilter(KdsStock86Filter filter);
    // A row's button: switches the product as the client holds it now; ignored while its change runs.
    // The QML form takes the row's product id text (ids beyond a JavaScript number stay exact).
    Q_INVOKABLE void toggle(const QString& productId);
    void toggle(qint64 productId);
    QCoro::Task<void> _toggle(Product product);

private:
    // The rows on screen while the dialog is open: what the filter and the search keep, in the order
    // the products had when first shown, so that a tap never moves a dish under the cook's finger
    // (a double tap would mark the next one out of stock).
    QList<Product> _shownProducts(const QList<Product>& products);

    KdsToggle86Action _onToggle86;
    KdsSurfacePalette _palette;
    QString _query;
    KdsStock86Filter _filter = KdsStock86Filter::all;
    QSet<qint64> _busyProductIds;
    QHash<qint64, int> _rank;   // product id -> place in the list, fixed when first shown
    QSet<qint64> _tappedInView; // toggled in this filter and search: kept even if they no longer pass
    int _outOfStockCount = 0;
    QVariantList _filterChips;
    KdsDialogRowModel* _rows; // child
};

// Opens the stock-86 dialog as a modal over `context` and completes when it closes.
QCoro::Task<void> showKdsStock86Modal(VeltaSatelliteClient* client, QQuickItem* context,
                                      KdsToggle86Action onToggle86, KdsLivePalette* palette);

} // namespace velta
