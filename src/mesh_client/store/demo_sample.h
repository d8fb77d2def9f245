#pragma once

// The sample restaurant of demo mode: a small bistro with a terrace, its menu, its dining room at the
// height of a service and four tickets in the kitchen. Times are relative to the `now` given, so the
// board shows the same waiting times whenever demo mode is entered.

#include "core/models/cart_item.h"
#include "core/models/catalogue_category.h"
#include "core/models/catalogue_product.h"
#include "core/models/floor_table.h"
#include "core/models/kiosk_promo_banner.h"
#include "core/models/kitchen_order.h"

#include <boost/json.hpp>

#include <QDateTime>
#include <QList>
#include <QString>

namespace velta::demo_sample {

// The demo's master address: a name of the reserved ".invalid" domain, which never resolves, so no
// real master register can ever answer under it.
inline constexpr char kMasterHost[] = "demo.velta-kds.invalid";
inline constexpr char kStoreName[] = "Bistro Velta Démo";
inline constexpr char kCurrencySymbol[] = "DH";

struct OpenTab {
    QString tableId;
    boost::json::object header;
    QList<CartItem> lines;
};

QList<PosCategory> categories();
QList<Product> products();
QList<RestaurantTable> tables(const QDateTime& now);
// The lines refer to `products` by reference.
QList<OpenTab> openTabs(const QList<Product>& products);
QList<KitchenOrder> kitchenOrders(const QDateTime& now);
// The price texts use the currency formatter's current symbol.
QList<KioskPromoBanner> promoBanners();

} // namespace velta::demo_sample
