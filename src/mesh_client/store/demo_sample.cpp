/*
 * Builds a fixed sample restaurant out of constant rows: each public function turns rows into
 * model objects and returns a fresh list, and nothing is kept between calls. Tables and tickets
 * take their times from the moment passed in, by subtracting a number of seconds. Products come
 * first in the flow, because the open tabs copy their articles out of the product list handed to
 * them, while kitchen tickets look up the same constant rows directly. The pieces are tied
 * together only by matching texts, such as table ids, order ids, article references and category
 * names, so a change to one of these must be repeated wherever it appears.
 */
#include "mesh_client/store/demo_sample.h"

#include "core/utils/velta_currency.h"

#include <optional>

namespace velta::demo_sample {

namespace bj = boost::json;

namespace {

constexpr char kSalle[] = "demo_floor_salle";
constexpr char kTerrasse[] = "demo_floor_terrasse";

// One article of the menu. Products and kitchen ticket lines both read these rows, so a ticket
// line carries the same id, reference and label as the catalogue entry.
struct ProductRow {
    qint64 id;
    const char* ref;
    const char* label;
    double priceTtc;
    // Written out rather than computed: the tax-inclusive price divided by 1.10, rounded to two
    // decimals, in line with the rate of 10 set in products(). For ENT-01, 65 / 1.10 gives 59.09.
    // Changing one price means changing the other.
    double priceHt;
    double stock;
    // Has to equal a name in categories() letter for letter, accents included, since the text is
    // the only link between the two.
    const char* category;
    const char* station;
    const char* course;
};

const ProductRow kProducts[] = {
    {1001, "ENT-01", "Salade César Poulet Grillé", 65, 59.09, 40, "Entrées", "coldKitchen", "starter"},
    {1002, "ENT-02", "Burrata Crémeuse & Tomates Confites", 72, 65.45, 30, "Entrées", "coldKitchen",
     "starter"},
    {1003, "BRG-01", "Classic Smash Burger Double", 85, 77.27, 50, "Burgers & Grill", "grill", "main"},
    {1004, "BRG-02", "Entrecôte Grillée 300g & Frites Maison", 145, 131.82, 25, "Burgers & Grill", "grill",
     "main"},
    {1005, "BRG-03", "Suprême de Volaille Sauce Champignons", 98, 89.09, 35, "Burgers & Grill", "hotKitchen",
     "main"},
    {1006, "DRK-01", "Citronnade Menthe Fraîche Maison", 28, 25.45, 80, "Boissons", "bar", "drinks"},
    {1007, "DRK-02", "Jus d'Orange Pressé Minute", 25, 22.73, 80, "Boissons", "bar", "drinks"},
    {1008, "DRK-03", "Espresso Arabica Intense", 18, 16.36, 120, "Boissons", "bar", "drinks"},
    {1009, "DES-01", "Fondant au Chocolat Noir & Glace Vanille", 48, 43.64, 28, "Desserts", "dessert",
     "dessert"},
    {1010, "DES-02", "Tiramisu Artisanal au Café", 45, 40.91, 30, "Desserts", "dessert", "dessert"},
};

// Finds a row by the content of its reference, not by pointer. The returned reference points into
// a constant array of static storage, so it stays valid after the call.
const ProductRow& productRow(const char* ref) {
    for (const ProductRow& row : kProducts) {
        if (qstrcmp(row.ref, ref) == 0) {
            return row;
        }
    }
    // Tells the compiler this point is not reached, so a reference absent from kProducts is
    // undefined behaviour rather than a reported error. Add the product row before using its
    // reference in a ticket line.
    Q_UNREACHABLE();
}

// One table of the floor plan. Null texts mean that the table has no such value, and
// optionalText() turns them into empty optionals.
struct TableRow {
    const char* id;
    const char* floor;
    const char* name;
    TableShape shape;
    qint64 seats;
    // Positions are relative to the table's own floor: T1 and T5 both stand at 80, 80 because they
    // are on different floors.
    double x;
    double y;
    double width;
    TableStatus status;
    // When set, it must be the id of a ticket from kitchenOrders(), and the number next to it must
    // be that ticket's number: T2 names demo_ko_1 and #101, which the first ticket there carries.
    const char* activeOrderId;
    const char* activeOrderNumber;
    const char* waiter;
    qint64 seatedSecondsAgo; // 0: nobody seated
    // A literal, not a sum over the tab's lines, so it does not follow a change of price or
    // quantity. For T1 the lines give 2 x 85 + 1 x 28 = 198.
    double total;
    qint64 guests;
    TableKind kind;
    double hourlyRate;
};

const TableRow kTables[] = {
    {"demo_t1", kSalle, "T1", TableShape::square, 4, 80, 80, 110, TableStatus::occupied, nullptr, nullptr,
     "Anouar", 840, 198, 2, TableKind::dining, 60},
    {"demo_t2", kSalle, "T2", TableShape::square, 4, 250, 80, 110, TableStatus::kitchenSent, "demo_ko_1",
     "#101", "Rania", 1320, 318, 3, TableKind::dining, 60},
    {"demo_t3", kSalle, "T3", TableShape::rectangle, 6, 430, 80, 150, TableStatus::billRequested, nullptr,
     "#102", "Anouar", 2880, 422, 4, TableKind::dining, 60},
    {"demo_t4", kSalle, "T4", TableShape::round, 2, 80, 250, 110, TableStatus::free, nullptr, nullptr,
     nullptr, 0, 0, 0, TableKind::dining, 60},
    {"demo_b1", kSalle, "B1", TableShape::rectangle, 4, 270, 250, 180, TableStatus::occupied, nullptr,
     nullptr, "Walid", 2100, 0, 2, TableKind::billiardPool, 70},
    {"demo_t5", kTerrasse, "T5", TableShape::square, 4, 80, 80, 110, TableStatus::occupied, nullptr, nullptr,
     "Walid", 600, 141, 2, TableKind::dining, 60},
    {"demo_t6", kTerrasse, "T6", TableShape::square, 4, 250, 80, 110, TableStatus::free, nullptr, nullptr,
     nullptr, 0, 0, 0, TableKind::dining, 60},
    {"demo_t7", kTerrasse, "T7", TableShape::booth, 6, 430, 80, 150, TableStatus::kitchenSent, nullptr,
     "#103", "Rania", 1080, 368, 4, TableKind::dining, 60},
};

// Keeps null apart from an empty string: null gives no value at all, as for the waiter of the free
// table T4, whereas "" would give a value that is present but empty.
std::optional<QString> optionalText(const char* text) {
    return text != nullptr ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
}

// One line of an open tab. The article is named by reference only; openTabs() fetches its label
// and prices from the product list.
struct TabLine {
    const char* ref;
    double quantity;
    CourseType course;
    // How much of the quantity has already gone to the kitchen. On T2, 1 of 1 BRG-02 and 2 of 2
    // ENT-01 are sent, and ticket demo_ko_1 holds just those two; the held dessert stays at 0 and
    // is not on the ticket.
    double sent;
    bool held;
};

struct TabRow {
    const char* tableId;
    const char* tableName;
    qint64 guests;
    const char* waiter;
    QList<TabLine> lines;
};

// Builds the rows anew on each call. The table id, name, guest count and waiter repeat those in
// kTables, so both places need the same edit.
QList<TabRow> tabRows() {
    return {
        {"demo_t1",
         "T1",
         2,
         "Anouar",
         {{"BRG-01", 2, CourseType::main, 0, false}, {"DRK-01", 1, CourseType::drinks, 0, false}}},
        {"demo_t2",
         "T2",
         3,
         "Rania",
         {{"BRG-02", 1, CourseType::main, 1, false},
          {"ENT-01", 2, CourseType::starter, 2, false},
          {"DES-01", 1, CourseType::dessert, 0, true}}},
        {"demo_t3",
         "T3",
         4,
         "Anouar",
         {{"BRG-03", 3, CourseType::main, 3, false},
          {"DES-02", 2, CourseType::dessert, 2, false},
          {"DRK-03", 2, CourseType::drinks, 2, false}}},
        {"demo_t5",
         "T5",
         2,
         "Walid",
         {{"ENT-02", 1, CourseType::starter, 0, false},
          {"DRK-02", 2, CourseType::drinks, 0, false},
          {"DRK-03", 1, CourseType::drinks, 0, false}}},
        {"demo_t7",
         "T7",
         4,
         "Rania",
         {{"BRG-01", 4, CourseType::main, 4, false}, {"DRK-01", 1, CourseType::drinks, 1, false}}},
    };
}

// Makes one ticket line, taking the article's id, reference and label from the product row. Course
// and station come from the caller and are not checked against the texts in that row, so they have
// to be kept in step by hand. Without a last argument the line has no preparation time.
KitchenOrderItem line(const char* id, const char* orderId, const char* ref, double quantity,
                      CourseType course, KitchenStatus status, QStringList modifiers, KitchenStation station,
                      std::optional<QDateTime> preparedAt = std::nullopt) {
    const ProductRow& product = productRow(ref);
    KitchenOrderItem item;
    item.id = QString::fromUtf8(id);
    item.kitchenOrderId = QString::fromUtf8(orderId);
    item.productId = product.id;
    item.productRef = QString::fromUtf8(product.ref);
    item.productLabel = QString::fromUtf8(product.label);
    item.quantity = quantity;
    item.course = course;
    item.status = status;
    item.modifiers = std::move(modifiers);
    item.station = station;
    item.preparedAt = std::move(preparedAt);
    return item;
}

// Fills what the sample tickets have in common. Table, floor, guest count and tent number are left
// at their defaults, and kitchenOrders() sets them afterwards on the tickets that need them. The
// items must already carry this ticket's id, as it is not copied into them here.
KitchenOrder ticket(const char* id, const char* number, const char* type, const char* server,
                    const QDateTime& createdAt, KitchenStatus status, QList<KitchenOrderItem> items) {
    KitchenOrder order;
    order.id = QString::fromUtf8(id);
    order.orderNumber = QString::fromUtf8(number);
    order.orderType = QString::fromUtf8(type);
    order.serverName = QString::fromUtf8(server);
    order.createdAt = createdAt;
    order.status = status;
    order.items = std::move(items);
    return order;
}

KioskPromoBanner banner(const char* id, const char* title, const char* subtitle, const char* badge,
                        double price, const char* gradientStart, const char* gradientEnd,
                        const char* category) {
    KioskPromoBanner b;
    b.id = QString::fromUtf8(id);
    b.title = QString::fromUtf8(title);
    b.subtitle = QString::fromUtf8(subtitle);
    b.badgeText = QString::fromUtf8(badge);
    // The price becomes text at this point, so the currency symbol has to be set before the
    // banners are built.
    b.priceText = VeltaCurrency::format(price);
    b.gradientStartHex = QString::fromUtf8(gradientStart);
    b.gradientEndHex = QString::fromUtf8(gradientEnd);
    // Must match a name in categories() exactly.
    b.linkedCategory = QString::fromUtf8(category);
    b.isActive = true;
    b.mediaType = QStringLiteral("auto");
    b.transitionStyle = QStringLiteral("kenBurns");
    b.titleAnimation = QStringLiteral("slideUp");
    b.durationSeconds = 6;
    b.overlayDarkness = 0.48;
    b.mediaFit = QStringLiteral("cover");
    b.mediaAlignment = QStringLiteral("center");
    b.badgeIcon = QStringLiteral("auto");
    b.priceIcon = QStringLiteral("none");
    return b;
}

} // namespace

QList<PosCategory> categories() {
    return {{QStringLiteral("Entrées"), 0},
            {QStringLiteral("Burgers & Grill"), 1},
            {QStringLiteral("Boissons"), 2},
            {QStringLiteral("Desserts"), 3}};
}

QList<Product> products() {
    QList<Product> list;
    for (const ProductRow& row : kProducts) {
        Product p;
        p.id = row.id;
        p.ref = QString::fromUtf8(row.ref);
        // The labels hold accented letters, so they are decoded as UTF-8; read as Latin-1, each
        // "é" would become two characters.
        p.label = QString::fromUtf8(row.label);
        p.priceTtc = row.priceTtc;
        p.priceHt = row.priceHt;
        p.vatRate = 10;
        p.costPriceHt = 0;
        p.stockReel = row.stock;
        p.isService = 0;
        p.category = QString::fromUtf8(row.category);
        p.kitchenStation = QString::fromUtf8(row.station);
        p.defaultCourse = QString::fromUtf8(row.course);
        p.is86 = false;
        list.append(std::move(p));
    }
    return list;
}

QList<RestaurantTable> tables(const QDateTime& now) {
    QList<RestaurantTable> list;
    for (const TableRow& row : kTables) {
        RestaurantTable t;
        t.id = QString::fromUtf8(row.id);
        t.floorId = QString::fromUtf8(row.floor);
        t.numberOrName = QString::fromUtf8(row.name);
        t.seats = row.seats;
        t.shape = row.shape;
        t.posX = row.x;
        t.posY = row.y;
        t.width = row.width;
        t.height = 110;
        t.status = row.status;
        t.activeOrderId = optionalText(row.activeOrderId);
        t.activeOrderNumber = optionalText(row.activeOrderNumber);
        t.waiterName = optionalText(row.waiter);
        // Zero leaves the seating time unset, so a free table does not look as if somebody had
        // just sat down. For T1, 840 seconds puts it 14 minutes before now.
        if (row.seatedSecondsAgo > 0) {
            t.seatedAt = now.addSecs(-row.seatedSecondsAgo);
        }
        t.totalAmount = row.total;
        t.guestCount = row.guests;
        t.tableKind = row.kind;
        // The game-table settings from here on are given to dining tables too; the table kind set
        // above is what tells B1 apart.
        t.billiardBillingMode = BilliardBillingMode::hourly;
        t.hourlyRate = row.hourlyRate;
        t.nightHourlyRate = 0;
        t.perGameRate = 10;
        t.relayType = BilliardRelayType::none;
        t.relayChannel = 1;
        t.relayTriggerMode = BilliardRelayTriggerMode::lampOnOff;
        list.append(std::move(t));
    }
    return list;
}

QList<OpenTab> openTabs(const QList<Product>& products) {
    // Searches the caller's list, not kProducts, and returns a copy of the product. The list must
    // contain every reference used in tabRows(), as the one from products() does; an empty or
    // filtered list would run into the unreachable mark below.
    const auto productByRef = [&products](const char* ref) {
        const QString wanted = QString::fromUtf8(ref);
        for (const Product& p : products) {
            if (p.ref == wanted) {
                return p;
            }
        }
        Q_UNREACHABLE();
    };
    QList<OpenTab> tabs;
    for (const TabRow& row : tabRows()) {
        OpenTab tab;
        tab.tableId = QString::fromUtf8(row.tableId);
        // The header carries the tab's descriptive fields only; the lines are kept apart in their
        // own list.
        tab.header = bj::object{{"table_id", row.tableId},
                                {"table_name", row.tableName},
                                {"guest_count", row.guests},
                                {"waiter_name", row.waiter}};
        for (const TabLine& l : row.lines) {
            CartItemOptions options;
            options.sentToKitchenQty = l.sent;
            options.isHeld = l.held;
            tab.lines.append(CartItem(productByRef(l.ref), l.quantity, l.course, options));
        }
        tabs.append(std::move(tab));
    }
    return tabs;
}

QList<KitchenOrder> kitchenOrders(const QDateTime& now) {
    using S = KitchenStatus;
    using C = CourseType;
    using St = KitchenStation;

    // The ticket of table T2: its id and number are the ones that table's row names, and its guest
    // count and server repeat that row.
    KitchenOrder first =
        ticket("demo_ko_1", "#101", "dineIn", "Rania", now.addSecs(-180), S::pending,
               {line("demo_koi_1", "demo_ko_1", "BRG-02", 1, C::main, S::pending,
                     {QStringLiteral("Saignant"), QStringLiteral("Sauce Poivre Vert")}, St::grill),
                line("demo_koi_2", "demo_ko_1", "ENT-01", 2, C::starter, S::pending, {}, St::coldKitchen)});
    first.tableId = QStringLiteral("demo_t2");
    first.tableName = QStringLiteral("T2");
    first.floorName = QStringLiteral("Salle Principale");
    first.guestCount = 3;

    KitchenOrder second =
        ticket("demo_ko_2", "#104", "kiosk", "Borne 1", now.addSecs(-300), S::preparing,
               {line("demo_koi_3", "demo_ko_2", "BRG-01", 2, C::main, S::preparing,
                     {QStringLiteral("À point"), QStringLiteral("+ Double Cheddar")}, St::grill),
                line("demo_koi_4", "demo_ko_2", "DRK-01", 2, C::drinks, S::ready, {}, St::bar)});
    second.tentNumber = QStringLiteral("14");

    KitchenOrder third =
        ticket("demo_ko_3", "#105", "takeaway", "Comptoir", now.addSecs(-480), S::preparing,
               {line("demo_koi_5", "demo_ko_3", "BRG-03", 1, C::main, S::preparing,
                     {QStringLiteral("Sauce Champignons")}, St::hotKitchen),
                line("demo_koi_6", "demo_ko_3", "DES-01", 1, C::dessert, S::pending, {}, St::dessert)});

    KitchenOrder fourth =
        ticket("demo_ko_4", "#106", "kiosk", "Borne 1", now.addSecs(-120), S::ready,
               {line("demo_koi_7", "demo_ko_4", "BRG-01", 1, C::main, S::ready,
                     {QStringLiteral("Bien cuit"), QStringLiteral("Sauce Barbecue Maison")}, St::grill, now),
                line("demo_koi_8", "demo_ko_4", "DRK-02", 1, C::drinks, S::ready, {}, St::bar, now)});

    // Listed by ticket number, not by age: the third ticket, 480 seconds old, is the oldest, and
    // the fourth, at 120 seconds, the newest.
    return {first, second, third, fourth};
}

QList<KioskPromoBanner> promoBanners() {
    return {
        banner("demo_banner_1", "MENU SMASH SIGNATURE",
               "Double Smash Burger, frites maison croustillantes et citronnade menthe fraîche",
               "BEST-SELLER", 109, "#B91C1C", "#7F1D1D", "Burgers & Grill"),
        banner("demo_banner_2", "PAUSE CAFÉ & GOURMANDISE",
               "Fondant au chocolat noir ou Tiramisu artisanal accompagné d'un Espresso Arabica", "NOUVEAUTÉ",
               59, "#047857", "#064E3B", "Desserts"),
    };
}

} // namespace velta::demo_sample
