/*
 * Holds the table of icons a banner can name and answers lookups in it. The list is built once, on
 * first use, and then shared by all callers. The key check and the icon lookup go through one
 * finder, so they agree on which keys exist. The banner reader keeps a stored icon key only if
 * that check accepts it, so removing a row here makes banners that store its key take their
 * fallback when next read.
 */
#include "core/models/kiosk_promo_banner_icons.h"

namespace velta {

namespace {

// The four texts follow the field order of KioskPromoIconOption, since the braces fill the struct
// by position. They are decoded as UTF-8 because labels and groups carry accents.
KioskPromoIconOption option(const char* key, const char* label, const char* group, const char* icon) {
    return {QString::fromUtf8(key), QString::fromUtf8(label), QString::fromUtf8(group),
            QString::fromUtf8(icon)};
}

// The row order is the order callers see, so a new option belongs beside the others of its group.
// Keys should stay unique: the finder stops at the first match, and a second row with the same key
// could not be reached.
QList<KioskPromoIconOption> buildOptions() {
    return {
        option("fire", "Star / Chaud", "Promos", "local_fire_department"),
        option("star", "Étoile", "Promos", "star"),
        option("sparkles", "Nouveau", "Promos", "auto_awesome"),
        option("bolt", "Express", "Promos", "bolt"),
        option("percent", "Promo %", "Promos", "percent"),
        option("offer", "Étiquette", "Promos", "local_offer"),
        option("verified", "Certifié", "Promos", "verified"),
        option("crown", "Premium", "Promos", "workspace_premium"),
        option("gift", "Cadeau", "Promos", "card_giftcard"),
        option("trophy", "Top N°1", "Promos", "emoji_events"),
        option("burger", "Burger", "Plats", "lunch_dining"),
        option("pizza", "Pizza", "Plats", "local_pizza"),
        option("kebab", "Tacos / Grill", "Plats", "kebab_dining"),
        option("grill", "Barbecue", "Plats", "outdoor_grill"),
        option("fastfood", "Menu Duo", "Plats", "fastfood"),
        option("ramen", "Bol / Pâtes", "Plats", "ramen_dining"),
        option("rice", "Wok / Riz", "Plats", "rice_bowl"),
        option("restaurant", "Cuisine", "Plats", "restaurant"),
        option("menu", "Carte", "Plats", "restaurant_menu"),
        option("bakery", "Boulangerie", "Plats", "bakery_dining"),
        option("setmeal", "Assiette", "Plats", "set_meal"),
        option("egg", "Petit-Déj", "Plats", "egg"),
        option("coffee", "Café", "Boissons", "coffee"),
        option("espresso", "Espresso", "Boissons", "coffee_maker"),
        option("drink", "Boisson", "Boissons", "local_drink"),
        option("cocktail", "Cocktail", "Boissons", "local_bar"),
        option("smoothie", "Smoothie", "Boissons", "blender"),
        option("cake", "Pâtisserie", "Boissons", "cake"),
        option("icecream", "Glace", "Boissons", "icecream"),
        option("cookie", "Cookie", "Boissons", "cookie"),
        option("wine", "Signature", "Boissons", "wine_bar"),
        option("lounge", "Lounge", "Boissons", "weekend"),
        option("dinein", "Sur Place", "Service", "table_restaurant"),
        option("takeaway", "À Emporter", "Service", "takeout_dining"),
        option("bag", "Panier", "Service", "shopping_bag"),
        option("delivery", "Livraison", "Service", "delivery_dining"),
        option("clock", "Rapide", "Service", "schedule"),
        option("timer", "Limité", "Service", "timer"),
        option("group", "Famille", "Service", "groups"),
        option("favorite", "Cœur", "Service", "favorite"),
        option("thumbup", "Parfait", "Service", "thumb_up"),
        option("celebration", "Spécial", "Service", "celebration"),
        option("sell", "Prix", "Qualité", "sell"),
        option("payments", "Tarif", "Qualité", "payments"),
        option("savings", "Économie", "Qualité", "savings"),
        option("eco", "Frais / Bio", "Qualité", "eco"),
        option("spa", "Healthy", "Qualité", "spa"),
        option("spicy", "Épicé", "Qualité", "whatshot"),
        option("cold", "Glacé", "Qualité", "ac_unit"),
        option("sunny", "Terrasse", "Qualité", "wb_sunny"),
        option("night", "Soirée", "Qualité", "nights_stay"),
        option("diamond", "Luxe", "Qualité", "diamond"),
    };
}

// The returned pointer leads into the shared static list, which is not changed after it is built,
// so it stays valid after the call. The loop variable has to remain a reference; the address of a
// copy would dangle.
const KioskPromoIconOption* findOption(const QString& key) {
    for (const KioskPromoIconOption& o : kioskPromoIconOptions()) {
        if (o.key == key) {
            return &o;
        }
    }
    return nullptr;
}

} // namespace

const QList<KioskPromoIconOption>& kioskPromoIconOptions() {
    // A function-local static is initialised once even when several threads arrive together, and
    // it is ready for callers that run during static initialisation.
    static const QList<KioskPromoIconOption> options = buildOptions();
    return options;
}

// False for "auto" and "none", which have no row; code that accepts them tests for them itself.
bool isKioskPromoIconKey(const QString& key) {
    return findOption(key) != nullptr;
}

// Returns a copy of the ligature name, which often differs from the key: "bag" gives
// "shopping_bag". The key is not trimmed, so " bag" gives none.
std::optional<QString> resolveIconByKey(const QString& key) {
    const KioskPromoIconOption* o = findOption(key);
    return o ? std::optional<QString>(o->icon) : std::nullopt;
}

} // namespace velta
