#include "rules/kds_board_logic.h"

#include "rules/kds_station_tab.h"

#include <QCoreApplication>
#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace velta {

namespace {

constexpr qint64 kMsecsPerDay = 24LL * 60 * 60 * 1000;

QString twoDigits(qint64 value) {
    return QString::number(value).rightJustified(2, u'0');
}

// Rank of a course in the order the dishes go out, which is not the enumeration's order.
constexpr std::size_t serviceRank(CourseType course) {
    switch (course) {
    case CourseType::drinks:
        return 0;
    case CourseType::starter:
        return 1;
    case CourseType::main:
        return 2;
    case CourseType::side:
        return 3;
    case CourseType::dessert:
        return 4;
    }
    return 2;
}

constexpr std::array<CourseType, 5> kServiceOrder{CourseType::drinks, CourseType::starter, CourseType::main,
                                                  CourseType::side, CourseType::dessert};

bool isDone(KitchenStatus status) {
    return status == KitchenStatus::served || status == KitchenStatus::cancelled;
}

bool isTicked(KitchenStatus status) {
    return status == KitchenStatus::ready || status == KitchenStatus::served;
}

bool lineStillToProduce(const KitchenOrderItem& item) {
    return item.status != KitchenStatus::ready && item.status != KitchenStatus::served &&
           item.status != KitchenStatus::cancelled;
}

bool orderStillToProduce(const KitchenOrder& order) {
    return !order.isVoidNotice && order.status != KitchenStatus::served &&
           order.status != KitchenStatus::cancelled;
}

struct Channel {
    const char16_t* words[2];
    const char* label; // catalogue key, in French
    const char16_t* icon;
};

constexpr char kTextContext[] = "velta::KdsBoardLogic";

QString text(const char* source) {
    return QCoreApplication::translate(kTextContext, source);
}

constexpr Channel kDineIn{
    {u"dinein", u"table"}, QT_TRANSLATE_NOOP("velta::KdsBoardLogic", "Sur Place"), u"restaurant"};
constexpr Channel kChannels[] = {
    kDineIn,
    {{u"takeaway", u"emporter"}, QT_TRANSLATE_NOOP("velta::KdsBoardLogic", "À Emporter"), u"shopping_bag"},
    {{u"delivery", u"livraison"}, QT_TRANSLATE_NOOP("velta::KdsBoardLogic", "Livraison"), u"delivery_dining"},
    {{u"kiosk", u"borne"}, QT_TRANSLATE_NOOP("velta::KdsBoardLogic", "Borne"), u"touch_app"},
    {{u"counter", u"comptoir"}, QT_TRANSLATE_NOOP("velta::KdsBoardLogic", "Comptoir"), u"storefront"},
};

const Channel& channelOf(const QString& orderType) {
    const QString key = orderType.trimmed().toLower();
    for (const Channel& channel : kChannels) {
        if (key == QStringView(channel.words[0]) || key == QStringView(channel.words[1])) {
            return channel;
        }
    }
    return kDineIn;
}

// The running sums of the all-day view, keyed by the case-blind trimmed label.
class AllDayTotals {
public:
    void add(const KitchenOrderItem& item) {
        // Most lines repeat a label already seen verbatim: look that up first, so the trimmed and
        // lower-cased key is only built once per distinct label text.
        const auto known = _byRawLabel.constFind(item.productLabel);
        if (known != _byRawLabel.cend()) {
            if (known.value() >= 0) {
                _entries[known.value()].total += item.quantity;
            }
            return;
        }
        const int index = _indexForNewText(item.productLabel);
        _byRawLabel.insert(item.productLabel, index);
        if (index >= 0) {
            _entries[index].total += item.quantity;
        }
    }

    QList<AllDayProductionItem> sortedPositive() {
        std::vector<const Entry*> kept;
        kept.reserve(_entries.size());
        for (const Entry& entry : _entries) {
            if (entry.total > 0) { // also drops a NaN total, which could not be sorted
                kept.push_back(&entry);
            }
        }
        std::sort(kept.begin(), kept.end(), [](const Entry* a, const Entry* b) {
            if (a->total != b->total) {
                return a->total > b->total;
            }
            return a->key < b->key;
        });
        QList<AllDayProductionItem> result;
        result.reserve(static_cast<qsizetype>(kept.size()));
        for (const Entry* entry : kept) {
            result.append({entry->label, entry->total});
        }
        return result;
    }

private:
    struct Entry {
        QString key;
        QString label;
        double total = 0;
    };

    // -1 for a label that is blank once trimmed.
    int _indexForNewText(const QString& rawLabel) {
        const QString label = rawLabel.trimmed();
        if (label.isEmpty()) {
            return -1;
        }
        QString key = label.toLower();
        const auto existing = _byKey.constFind(key);
        if (existing != _byKey.cend()) {
            return existing.value();
        }
        const int index = static_cast<int>(_entries.size());
        _byKey.insert(key, index);
        _entries.push_back({std::move(key), label, 0});
        return index;
    }

    std::vector<Entry> _entries;
    QHash<QString, int> _byKey;
    QHash<QString, int> _byRawLabel;
};

} // namespace

// ---- Stations ---------------------------------------------------------------------------------------

bool KdsBoardLogic::orderMatchesStation(const KitchenOrder& order, KitchenStation station) {
    if (station == KitchenStation::all) {
        return true;
    }
    if (!order.items.isEmpty()) {
        return std::any_of(order.items.cbegin(), order.items.cend(),
                           [station](const KitchenOrderItem& item) { return item.station == station; });
    }
    // A cancellation notice without lines that names no particular station concerns every station;
    // one addressed to "all" says so outright and must not end up on no station's board at all.
    if (order.isVoidNotice && (!order.station || *order.station == KitchenStation::all)) {
        return true;
    }
    return order.resolvedStation() == station;
}

QList<KitchenOrder> KdsBoardLogic::filterOrdersForStation(const QList<KitchenOrder>& orders,
                                                          KitchenStation station) {
    // Sort pointers rather than the tickets themselves. QDateTime's own ordering compares two local
    // times without converting them to UTC, which would cost a time-zone look-up per comparison.
    std::vector<const KitchenOrder*> kept;
    kept.reserve(static_cast<std::size_t>(orders.size()));
    for (const KitchenOrder& order : orders) {
        if (orderMatchesStation(order, station)) {
            kept.push_back(&order);
        }
    }
    std::stable_sort(kept.begin(), kept.end(), [](const KitchenOrder* a, const KitchenOrder* b) {
        if (a->isVoidNotice != b->isVoidNotice) {
            return a->isVoidNotice;
        }
        return a->createdAt < b->createdAt;
    });
    QList<KitchenOrder> result;
    result.reserve(static_cast<qsizetype>(kept.size()));
    for (const KitchenOrder* order : kept) {
        result.append(*order);
    }
    return result;
}

QList<KitchenOrderItem> KdsBoardLogic::filterItemsForStation(const KitchenOrder& order,
                                                             KitchenStation station) {
    if (station == KitchenStation::all) {
        return order.items;
    }
    QList<KitchenOrderItem> matching;
    for (const KitchenOrderItem& item : order.items) {
        if (item.station == station) {
            matching.append(item);
        }
    }
    return matching.isEmpty() ? order.items : matching;
}

QList<CourseItemGroup> KdsBoardLogic::groupItemsByCourse(const QList<KitchenOrderItem>& items) {
    if (items.isEmpty()) {
        return {};
    }
    std::array<qsizetype, kServiceOrder.size()> counts{};
    for (const KitchenOrderItem& item : items) {
        ++counts[serviceRank(item.course)];
    }
    QList<CourseItemGroup> groups;
    groups.reserve(static_cast<qsizetype>(
        std::count_if(counts.cbegin(), counts.cend(), [](qsizetype n) { return n > 0; })));
    for (std::size_t rank = 0; rank < kServiceOrder.size(); ++rank) {
        if (counts[rank] == items.size()) {
            groups.append({kServiceOrder[rank], items}); // a single course shares the caller's list
            return groups;
        }
        if (counts[rank] > 0) {
            CourseItemGroup group{kServiceOrder[rank], {}};
            group.items.reserve(counts[rank]);
            for (const KitchenOrderItem& item : items) {
                if (serviceRank(item.course) == rank) {
                    group.items.append(item);
                }
            }
            groups.append(std::move(group));
        }
    }
    return groups;
}

bool KdsBoardLogic::isOrderActiveForStation(const KitchenOrder& order, KitchenStation station) {
    if (!orderMatchesStation(order, station)) {
        return false;
    }
    if (station == KitchenStation::all || order.isVoidNotice) {
        return true;
    }
    bool hasStationLine = false;
    for (const KitchenOrderItem& line : order.items) {
        if (line.station != station) {
            continue;
        }
        hasStationLine = true;
        if (!isDone(line.status)) {
            return true;
        }
    }
    if (hasStationLine) {
        return false;
    }
    return !isDone(order.status);
}

QMap<KitchenStation, int>
KdsBoardLogic::countActiveTicketsPerStation(const QList<KitchenOrder>& activeOrders) {
    QMap<KitchenStation, int> counts;
    for (const KdsStationTab& tab : KdsStationTab::tabs()) {
        if (tab.station == KitchenStation::all) {
            counts.insert(tab.station, static_cast<int>(activeOrders.size()));
            continue;
        }
        int count = 0;
        for (const KitchenOrder& order : activeOrders) {
            if (isOrderActiveForStation(order, tab.station)) {
                ++count;
            }
        }
        counts.insert(tab.station, count);
    }
    return counts;
}

KitchenOrder KdsBoardLogic::projectOrderForStation(const KitchenOrder& order, KitchenStation station,
                                                   const QList<KitchenOrderItem>& stationLines) {
    if (station == KitchenStation::all || order.isVoidNotice || order.status == KitchenStatus::held) {
        return order;
    }
    bool anyLive = false;
    bool allLiveTicked = true;
    bool anyStarted = false;
    for (const KitchenOrderItem& line : stationLines) {
        if (line.status == KitchenStatus::cancelled) {
            continue;
        }
        anyLive = true;
        allLiveTicked = allLiveTicked && isTicked(line.status);
        anyStarted = anyStarted || line.status == KitchenStatus::preparing || isTicked(line.status);
    }
    if (!anyLive) {
        return order;
    }
    KitchenStatus status = KitchenStatus::pending;
    if (allLiveTicked) {
        status = KitchenStatus::ready;
    } else if (anyStarted) {
        status = KitchenStatus::preparing;
    }
    if (status == order.status) {
        return order;
    }
    return order.copyWith(status);
}

std::optional<QString> KdsBoardLogic::stationRpcCode(KitchenStation station) {
    if (station == KitchenStation::all) {
        return std::nullopt;
    }
    return KdsStationTab::codeFor(station);
}

QList<AllDayProductionItem> KdsBoardLogic::aggregateAllDayProduction(const QList<KitchenOrder>& orders,
                                                                     KitchenStation station) {
    AllDayTotals totals;
    for (const KitchenOrder& order : orders) {
        if (!orderStillToProduce(order)) {
            continue;
        }
        // Held as const: iterating the temporary directly would detach a list shared with the order.
        const QList<KitchenOrderItem> lines = filterItemsForStation(order, station);
        for (const KitchenOrderItem& item : lines) {
            if (lineStillToProduce(item)) {
                totals.add(item);
            }
        }
    }
    return totals.sortedPositive();
}

// ---- Texts ------------------------------------------------------------------------------------------

QString KdsBoardLogic::formatQuantity(double quantity) {
    if (!std::isfinite(quantity) || quantity <= 0) {
        quantity = 1;
    }
    const QString times = QStringLiteral("×");
    const double whole = std::round(quantity); // halves away from zero
    if (std::abs(quantity - whole) < 0.005) {
        // An integral real is printed exactly by 'f' without decimals, however large.
        return QString::number(whole, 'f', 0) + times;
    }
    // Away from an integer the quantity is below 2^52, so its tenths fit an integer. Rounding them
    // here keeps ties going up (0.25 gives 0,3), where printf's ties-to-even would give 0,2.
    const auto tenths = static_cast<qint64>(std::floor(quantity * 10 + 0.5));
    return QString::number(tenths / 10) + u',' + QString::number(tenths % 10) + times;
}

namespace {

// The board measures every card against the same clock reading, over and over until the next tick. A
// local time's instant costs a time-zone look-up (the C library stats /etc/localtime each time): the
// last one is kept, keyed by the wall time and its daylight-saving side, so that the repeated hour when
// clocks go back is told apart.
qint64 epochMsecs(const QDateTime& time) {
    if (time.timeSpec() != Qt::LocalTime) {
        return time.toMSecsSinceEpoch();
    }
    thread_local QDate cachedDate;
    thread_local QTime cachedTime;
    thread_local bool cachedDaylight = false;
    thread_local qint64 cachedMsecs = 0;
    const QDate date = time.date();
    const QTime wall = time.time();
    const bool daylight = time.isDaylightTime();
    if (!cachedDate.isValid() || date != cachedDate || wall != cachedTime || daylight != cachedDaylight) {
        cachedMsecs = time.toMSecsSinceEpoch();
        cachedDate = date;
        cachedTime = wall;
        cachedDaylight = daylight;
    }
    return cachedMsecs;
}

} // namespace

std::chrono::milliseconds KdsBoardLogic::elapsedBetween(const QDateTime& from, const QDateTime& to) {
    // Two local times on the same side of a daylight-saving change are the same offset from UTC, so
    // their wall-clock difference is the elapsed time (QDateTime's own ordering relies on the same
    // fact). Converting them to UTC instead costs a time-zone look-up each, on every card, every second.
    if (from.timeSpec() == Qt::LocalTime && to.timeSpec() == Qt::LocalTime && from.isValid() &&
        to.isValid() && from.isDaylightTime() == to.isDaylightTime()) {
        const qint64 days = from.date().daysTo(to.date());
        const qint64 msecs = to.time().msecsSinceStartOfDay() - from.time().msecsSinceStartOfDay();
        return std::chrono::milliseconds(days * kMsecsPerDay + msecs);
    }
    if (!from.isValid() || !to.isValid()) {
        return std::chrono::milliseconds(0);
    }
    return std::chrono::milliseconds(epochMsecs(to) - epochMsecs(from));
}

QString KdsBoardLogic::formatElapsedDuration(std::chrono::milliseconds duration) {
    const qint64 seconds = std::max<qint64>(0, duration.count() / 1000);
    return twoDigits(seconds / 60) + u':' + twoDigits(seconds % 60);
}

QString KdsBoardLogic::formatLiveClock(const QDateTime& time) {
    const QTime t = time.toLocalTime().time();
    if (!t.isValid()) {
        return QStringLiteral("00:00:00");
    }
    return twoDigits(t.hour()) + u':' + twoDigits(t.minute()) + u':' + twoDigits(t.second());
}

QString KdsBoardLogic::formatChannelLabel(const QString& orderType) {
    return text(channelOf(orderType).label);
}

QString KdsBoardLogic::channelIcon(const QString& orderType) {
    return QString::fromUtf16(channelOf(orderType).icon);
}

QString KdsBoardLogic::formatOrderHeaderTitle(const KitchenOrder& order) {
    const QString number = order.orderNumber.trimmed();
    const QString title = number.isEmpty() ? u'#' + order.id : number;
    const QString table = order.tableName ? order.tableName->trimmed() : QString();
    return table.isEmpty() ? title : title + QStringLiteral(" / ") + table;
}

QString KdsBoardLogic::buildDishSummary(const KitchenOrder& order) {
    if (order.items.isEmpty()) {
        if (!order.isVoidNotice) {
            return text(QT_TRANSLATE_NOOP("velta::KdsBoardLogic", "Aucun plat détaillé"));
        }
        const QString reason = order.voidReason ? order.voidReason->trimmed() : QString();
        return reason.isEmpty() ? text(QT_TRANSLATE_NOOP("velta::KdsBoardLogic", "Avis d'annulation cuisine"))
                                : reason;
    }
    QStringList parts;
    parts.reserve(order.items.size());
    for (const KitchenOrderItem& item : order.items) {
        parts.append(formatQuantity(item.quantity) + u' ' + item.productLabel);
    }
    return parts.join(QStringLiteral(" · "));
}

QString KdsBoardLogic::bumpSuccessMessage(const KitchenOrder& order, KitchenStatus status) {
    // Whole sentences, so that each language orders the ticket number and the outcome its own way.
    const char* sentence = nullptr;
    switch (status) {
    case KitchenStatus::preparing:
        sentence = QT_TRANSLATE_NOOP("velta::KdsBoardLogic", "Ticket %1 lancé en cuisine.");
        break;
    case KitchenStatus::ready:
        sentence = QT_TRANSLATE_NOOP("velta::KdsBoardLogic", "Ticket %1 prêt au passe.");
        break;
    case KitchenStatus::served:
        sentence = order.isVoidNotice ? QT_TRANSLATE_NOOP("velta::KdsBoardLogic", "Ticket %1 acquitté.")
                                      : QT_TRANSLATE_NOOP("velta::KdsBoardLogic", "Ticket %1 servi.");
        break;
    default:
        sentence = QT_TRANSLATE_NOOP("velta::KdsBoardLogic", "Ticket %1 mis à jour.");
        break;
    }
    return text(sentence).arg(order.orderNumber);
}

int KdsBoardLogic::resolveColumnCount(double width) {
    if (width >= 1680) {
        return 5;
    }
    if (width >= 1200) {
        return 4;
    }
    if (width >= 960) {
        return 3;
    }
    return width >= 560 ? 2 : 1;
}

bool KdsBoardLogic::shouldChimeForNewOrder(const KitchenOrder& order,
                                           const std::optional<QString>& stationSetting) {
    const KitchenStation station = kitchenStationFromDefaultSetting(stationSetting);
    return station == KitchenStation::all || orderMatchesStation(order, station);
}

} // namespace velta
