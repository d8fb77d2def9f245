/*
 * Shows the client's products as a searchable, filterable list in which a row's button switches
 * the out-of-stock flag. rebuild() is the centre: it counts the products that are out, remakes the
 * filter chips, and asks _shownProducts() for the rows. Setting a filter or query changes the
 * state and then rebuilds. A tap goes from toggle() to _toggle(), which hands the product and its
 * new value to the board's handler. Row order rests on _rank, which outlives filter and query
 * changes, while _tappedInView lasts only until the next such change.
 */
#include "screens/board/dialogs/kds_stock86_dialog.h"

#include "core/utils/counted_text.h"
#include "mesh_client/velta_satellite_client.h"
#include "screens/board/dialogs/kds_dialog_host.h"
#include "ui/kds_live_palette.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQuickItem>

#include <algorithm>
#include <array>
#include <optional>

namespace velta {

namespace {

// Chip order, and also the lookup table of setFilter(int). The chips publish the enum's integer
// value, so this order has to match the enum's: all 0, outOfStock 1, available 2.
constexpr std::array kFilters{KdsStock86Filter::all, KdsStock86Filter::outOfStock,
                              KdsStock86Filter::available};

// The switch has no default label, which lets a compiler warn when a new filter is left out; the
// return after it serves "all".
QString filterKey(KdsStock86Filter filter) {
    switch (filter) {
    case KdsStock86Filter::outOfStock:
        return QStringLiteral("kds_stock_86_filter_out");
    case KdsStock86Filter::available:
        return QStringLiteral("kds_stock_86_filter_available");
    case KdsStock86Filter::all:
        break;
    }
    return QStringLiteral("kds_stock_86_filter_all");
}

// The "all" filter leaves the switch and accepts the product whatever its flag.
bool passesFilter(const Product& product, KdsStock86Filter filter) {
    switch (filter) {
    case KdsStock86Filter::outOfStock:
        return product.is86;
    case KdsStock86Filter::available:
        return !product.is86;
    case KdsStock86Filter::all:
        break;
    }
    return true;
}

// Gives a copy that stays valid while the change runs, even if the client replaces its product
// list meanwhile. A null client or an id no longer in the catalogue gives nullopt.
std::optional<Product> productById(const VeltaSatelliteClient* client, qint64 productId) {
    if (client == nullptr) {
        return std::nullopt;
    }
    for (const Product& product : client->products()) {
        if (product.id == productId) {
            return product;
        }
    }
    return std::nullopt;
}

} // namespace

// This is a free function without a tr() of its own, so it names the model's translation context
// explicitly and its texts sit with the rest of the dialog's.
QString labelOf(KdsStock86Filter filter) {
    switch (filter) {
    case KdsStock86Filter::outOfStock:
        return QCoreApplication::translate("velta::KdsStock86DialogModel", "Épuisés (86)");
    case KdsStock86Filter::available:
        return QCoreApplication::translate("velta::KdsStock86DialogModel", "Disponibles");
    case KdsStock86Filter::all:
        break;
    }
    return QCoreApplication::translate("velta::KdsStock86DialogModel", "Tous");
}

// Keys are the field names written out by hand, so renaming or adding a field means changing this
// map as well.
QVariantMap KdsStock86DialogLayout::toVariantMap() const {
    return {
        {QStringLiteral("narrow"), narrow},
        {QStringLiteral("isShort"), isShort},
        {QStringLiteral("maxWidth"), maxWidth},
        {QStringLiteral("maxHeight"), maxHeight},
        {QStringLiteral("edgeMarginH"), edgeMarginH},
        {QStringLiteral("edgeMarginV"), edgeMarginV},
        {QStringLiteral("borderWidth"), borderWidth},
        {QStringLiteral("radius"), radius},
        {QStringLiteral("headerIconSize"), headerIconSize},
        {QStringLiteral("titleFontSize"), titleFontSize},
        {QStringLiteral("iconClose"), iconClose},
        {QStringLiteral("searchPaddingH"), searchPaddingH},
        {QStringLiteral("searchPaddingTop"), searchPaddingTop},
        {QStringLiteral("searchPaddingBottom"), searchPaddingBottom},
        {QStringLiteral("chipSpacing"), chipSpacing},
        {QStringLiteral("chipHeight"), chipHeight},
        {QStringLiteral("listMargin"), listMargin},
        {QStringLiteral("rowSpacing"), rowSpacing},
        {QStringLiteral("rowPaddingH"), rowPaddingH},
        {QStringLiteral("rowPaddingV"), rowPaddingV},
        {QStringLiteral("labelFontSize"), labelFontSize},
        {QStringLiteral("categoryFontSize"), categoryFontSize},
        {QStringLiteral("buttonGap"), buttonGap},
        {QStringLiteral("buttonWidth"), buttonWidth},
        {QStringLiteral("buttonHeight"), buttonHeight},
    };
}

KdsStock86DialogModel::KdsStock86DialogModel(VeltaSatelliteClient* client, KdsToggle86Action onToggle86,
                                             KdsSurfacePalette palette, QObject* parent)
    : KdsDialogModel(client, parent)
    , _onToggle86(std::move(onToggle86))
    , _palette(palette)
    , _rows(new KdsDialogRowModel({"id", "productId", "rowKey", "toggleKey", "label", "category", "is86",
                                   "busy", "stateLabel", "narrowStateLabel", "stateIcon", "stateFill",
                                   "stateInk", "accessibleLabel", "borderColor", "borderWidth"},
                                  this)) {
    // Must stay after the initialisers: building the chips and rows reads _palette and fills
    // _rows.
    rebuild();
}

KdsStock86DialogLayout KdsStock86DialogModel::layout(qreal screenWidth, qreal screenHeight,
                                                     qreal keyboardHeight) {
    KdsStock86DialogLayout l;
    l.narrow = screenWidth < 500;
    // An open keyboard can make a tall screen short: 800 high with a 350 keyboard leaves 450,
    // below 460. A negative keyboard height counts as 0, so it cannot add space.
    l.isShort = screenHeight - qMax<qreal>(0, keyboardHeight) < 460;
    // Margins tighten on either condition, but the button width depends on the width alone: 112
    // when narrow, otherwise 176.
    const bool tight = l.narrow || l.isShort;
    l.edgeMarginH = tight ? 12 : 24;
    l.edgeMarginV = tight ? 12 : 20;
    l.headerIconSize = l.narrow ? 21 : 24;
    l.titleFontSize = l.narrow ? 15 : 17.5;
    l.iconClose = l.narrow;
    l.searchPaddingH = l.narrow ? 12 : 16;
    l.searchPaddingTop = l.isShort ? 8 : 12;
    l.listMargin = l.narrow ? 12 : 16;
    l.rowPaddingH = l.narrow ? 12 : 14;
    l.labelFontSize = l.narrow ? 15 : 16;
    l.buttonGap = l.narrow ? 8 : 12;
    l.buttonWidth = l.narrow ? 112 : 176;
    return l;
}

QVariantMap KdsStock86DialogModel::layoutFor(qreal screenWidth, qreal screenHeight,
                                             qreal keyboardHeight) const {
    return layout(screenWidth, screenHeight, keyboardHeight).toVariantMap();
}

QList<Product> KdsStock86DialogModel::visibleProducts(const QList<Product>& products, KdsStock86Filter filter,
                                                      const QString& query) {
    // Trimming makes a query of spaces alone the same as no query, and " BUR " matches "Burger" as
    // "bur".
    const QString needle = query.trimmed().toLower();
    QList<Product> kept;
    for (const Product& product : products) {
        if (!passesFilter(product, filter)) {
            continue;
        }
        // One matching field is enough to keep the product, so a category name brings up its
        // dishes even when their labels do not contain it.
        if (!needle.isEmpty() && !product.label.toLower().contains(needle) &&
            !product.category.toLower().contains(needle) && !product.ref.toLower().contains(needle)) {
            continue;
        }
        kept.append(product);
    }
    // The sort is stable, so products with the same flag and the same lower-cased label keep the
    // order of the input list.
    std::stable_sort(kept.begin(), kept.end(), [](const Product& a, const Product& b) {
        if (a.is86 != b.is86) {
            return a.is86;
        }
        return a.label.toLower() < b.label.toLower();
    });
    return kept;
}

// Ranks the whole catalogue first, then collects what to show, then sorts by rank. Ranking must
// not depend on the filter or query: otherwise the places would follow whatever view happened to
// be open first.
QList<Product> KdsStock86DialogModel::_shownProducts(const QList<Product>& products) {
    // Products new to the catalogue since the dialog opened take the next places, in the usual order.
    for (const Product& product : visibleProducts(products, KdsStock86Filter::all, QString())) {
        if (!_rank.contains(product.id)) {
            // The size before the insertion is the next free place, so ranks run 0, 1, 2 and so
            // on. Entries are not removed, which keeps them unique and gives a product that leaves
            // the catalogue and returns its old place.
            _rank.insert(product.id, static_cast<int>(_rank.size()));
        }
    }
    const QList<Product> passing = visibleProducts(products, _filter, _query);
    QSet<qint64> passingIds;
    for (const Product& product : passing) {
        passingIds.insert(product.id);
    }
    QList<Product> shown = passing;
    // Brings back rows that were tapped in this view but no longer pass. Under "available",
    // tapping Cola marks it out and the filter drops it; it is added again here, so a second tap
    // can undo the first. Walking the current products means a deleted one does not return, and
    // the passingIds test prevents duplicates.
    for (const Product& product : products) {
        if (_tappedInView.contains(product.id) && !passingIds.contains(product.id)) {
            shown.append(product);
        }
    }
    // The ids compared here were all ranked above. That matters because QHash::value() would give
    // 0 for a missing id and place it level with the first row. Marking the product at rank 2 as
    // out therefore leaves it third, although visibleProducts() would move it up.
    std::stable_sort(shown.begin(), shown.end(), [this](const Product& a, const Product& b) {
        return _rank.value(a.id) < _rank.value(b.id);
    });
    return shown;
}

int KdsStock86DialogModel::countOutOfStock(const QList<Product>& products) {
    return static_cast<int>(
        std::count_if(products.begin(), products.end(), [](const Product& product) { return product.is86; }));
}

QString KdsStock86DialogModel::titleFor(int outOfStockCount) {
    // A catalogue gives the plural forms of its language; the French title agrees by hand.
    const QString translated = countedText(
        "velta::KdsStock86DialogModel",
        QT_TRANSLATE_N_NOOP("velta::KdsStock86DialogModel", "RUPTURE CUISINE (86) · %n ÉPUISÉ(S)"),
        outOfStockCount);
    // An empty result means there is no translated plural form, and the French text below is used
    // instead.
    if (!translated.isEmpty()) {
        return translated;
    }
    QString title = QStringLiteral("RUPTURE CUISINE (86) · ") + QString::number(outOfStockCount) +
                    QStringLiteral(" ÉPUISÉ");
    // French keeps the singular for 0 and 1, so the title reads "0 ÉPUISÉ", "1 ÉPUISÉ", then "2
    // ÉPUISÉS".
    if (outOfStockCount >= 2) {
        title += QLatin1Char('S');
    }
    return title;
}

// The label already contains 86 in brackets, so with 3 products out the chip reads "Épuisés (86)
// (3)".
QString KdsStock86DialogModel::chipLabel(KdsStock86Filter filter, int outOfStockCount) {
    if (filter == KdsStock86Filter::outOfStock) {
        return labelOf(filter) + QStringLiteral(" (") + QString::number(outOfStockCount) + QLatin1Char(')');
    }
    return labelOf(filter);
}

QString KdsStock86DialogModel::accessibleLabelFor(const Product& product) {
    return (product.is86 ? tr("Épuisé 86 — ") : tr("Disponible — ")) + product.label;
}

// The warning colour starts with the first product out; at zero the icon takes the normal ink of
// the palette.
QColor KdsStock86DialogModel::titleIconColor() const {
    return _outOfStockCount >= 1 ? kds_dialog_colors::danger() : _palette.mainInk();
}

QString KdsStock86DialogModel::emptyText() {
    return tr("Aucun article trouvé dans cette vue.");
}

QString KdsStock86DialogModel::searchHint() {
    return tr("Rechercher un plat, boisson ou catégorie…");
}

QString KdsStock86DialogModel::closeLabel() {
    return tr("Fermer");
}

// Works from a single read of the client's products, so the count, chips and rows of one pass
// agree with each other. Without a client the list is empty and the count falls to 0.
void KdsStock86DialogModel::rebuild() {
    if (!isOpen()) {
        return;
    }
    const QList<Product> products = client() != nullptr ? client()->products() : QList<Product>();
    // Counted over the whole catalogue, before filter and search, and ahead of the chips because
    // the out-of-stock chip prints it.
    _outOfStockCount = countOutOfStock(products);

    // The chips are remade in full, since both the selection and the count in a label may have
    // changed. Clearing first keeps them from piling up with each rebuild.
    _filterChips.clear();
    for (KdsStock86Filter chip : kFilters) {
        const bool selected = chip == _filter;
        const QColor selectedFill = chip == KdsStock86Filter::outOfStock ? kds_dialog_colors::danger()
                                                                         : kds_dialog_colors::chipTeal();
        _filterChips.append(QVariantMap{
            {QStringLiteral("key"), filterKey(chip)},
            {QStringLiteral("filter"), static_cast<int>(chip)},
            {QStringLiteral("label"), chipLabel(chip, _outOfStockCount)},
            {QStringLiteral("selected"), selected},
            {QStringLiteral("fill"), selected ? selectedFill : _palette.idleButtonFill()},
            {QStringLiteral("ink"), selected ? kds_dialog_colors::onFill() : _palette.mainInk()},
        });
    }

    QList<QVariantMap> rows;
    for (const Product& product : _shownProducts(products)) {
        // The id travels to QML as text, and toggle(const QString&) parses it back to 64 bits.
        const QString id = QString::number(product.id);
        QColor border = product.is86 ? kds_dialog_colors::danger() : _palette.line();
        // Only the danger border is made 70 percent opaque; the palette's line colour is used as
        // it is.
        if (product.is86) {
            border.setAlphaF(0.7f);
        }
        rows.append({
            {QStringLiteral("id"), id},
            {QStringLiteral("productId"), id},
            {QStringLiteral("rowKey"), QStringLiteral("kds_86_row_") + id},
            {QStringLiteral("toggleKey"), QStringLiteral("kds_86_toggle_") + id},
            {QStringLiteral("label"), product.label},
            {QStringLiteral("category"), product.category},
            {QStringLiteral("is86"), product.is86},
            {QStringLiteral("busy"), _busyProductIds.contains(product.id)},
            {QStringLiteral("stateLabel"), product.is86 ? tr("ÉPUISÉ (86)") : tr("DISPONIBLE")},
            {QStringLiteral("narrowStateLabel"), product.is86 ? QStringLiteral("86") : tr("Dispo")},
            {QStringLiteral("stateIcon"), product.is86 ? QStringLiteral("block") : QStringLiteral("check")},
            {QStringLiteral("stateFill"),
             product.is86 ? kds_dialog_colors::danger() : kds_dialog_colors::available()},
            {QStringLiteral("stateInk"), kds_dialog_colors::onFill()},
            {QStringLiteral("accessibleLabel"), accessibleLabelFor(product)},
            {QStringLiteral("borderColor"), border},
            {QStringLiteral("borderWidth"), product.is86 ? 1.5 : 1.0},
        });
    }
    // The rows are replaced before listeners are notified, because isEmpty() reads the row count
    // directly from _rows.
    _rows->setRows(rows);
    _safeNotifyListeners();
}

// The text is stored untrimmed, so the search field gets back exactly what was typed. Forgetting
// the tapped rows before the rebuild lets those that fail the new search disappear; _rank is kept,
// so the remaining rows hold their relative order.
void KdsStock86DialogModel::setQuery(const QString& text) {
    if (!isOpen() || text == _query) {
        return;
    }
    _query = text;
    _tappedInView.clear();
    rebuild();
}

void KdsStock86DialogModel::clearQuery() {
    setQuery(QString());
}

void KdsStock86DialogModel::setFilter(int filter) {
    // An index outside the table is ignored, leaving the current filter in place. The table yields
    // a scoped enum, which does not convert to int, so the call below reaches the other overload
    // and not this one again.
    if (filter >= 0 && filter < static_cast<int>(kFilters.size())) {
        setFilter(kFilters.at(static_cast<std::size_t>(filter)));
    }
}

void KdsStock86DialogModel::setFilter(KdsStock86Filter filter) {
    if (!isOpen() || filter == _filter) {
        return;
    }
    // As with a new query, the tapped rows are dropped before rebuilding: a product marked out
    // under "available" leaves that view once the user picks another filter and comes back.
    _filter = filter;
    _tappedInView.clear();
    rebuild();
}

void KdsStock86DialogModel::toggle(const QString& productId) {
    bool valid = false;
    // Text that is not a whole number, or does not fit 64 bits, leaves valid false and the tap has
    // no effect.
    const qint64 id = productId.trimmed().toLongLong(&valid);
    if (valid) {
        toggle(id);
    }
}

// Looks the product up again by id, so the switch starts from the client's present flag and not
// from what the row displayed.
void KdsStock86DialogModel::toggle(qint64 productId) {
    if (!isOpen() || _busyProductIds.contains(productId)) {
        return;
    }
    if (std::optional<Product> product = productById(client(), productId)) {
        // Recorded before the change starts, so that a rebuild triggered while it runs already
        // knows to keep this row in view.
        _tappedInView.insert(productId);
        _toggle(std::move(*product));
    }
}

QCoro::Task<void> KdsStock86DialogModel::_toggle(Product product) {
    // Repeats the checks of toggle() because this method is public and can be called directly with
    // a product.
    if (!isOpen() || _busyProductIds.contains(product.id)) {
        co_return;
    }
    const qint64 id = product.id;
    // Id and target are taken before the product is moved away. The handler receives the wanted
    // value itself, not a request to flip: a product with is86 false is sent with true.
    const bool target = !product.is86;
    QCoro::Task<void> running = _runMarkedBusy(&_busyProductIds, id, _onToggle86, std::move(product), target);
    co_await std::move(running);
}

QCoro::Task<void> showKdsStock86Modal(VeltaSatelliteClient* client, QQuickItem* context,
                                      KdsToggle86Action onToggle86, KdsLivePalette* palette) {
    // Without a live palette the dialog uses the dark colours. The model stores the surface
    // colours it gets here, while the live palette itself goes on to the dialog host.
    const KdsSurfacePalette surface = palette != nullptr ? palette->palette() : KdsSurfacePalette::dark();
    auto* model = new KdsStock86DialogModel(client, std::move(onToggle86), surface);
    QCoro::Task<void> shown = runKdsDialog(context, QStringLiteral("KdsStock86Dialog"), model, palette);
    co_await std::move(shown);
}

} // namespace velta
