/*
 * Turns recorded service rows into the cards, lists and chart geometry of the statistics screen,
 * and exports them as CSV. `refresh()` asks the writer for seven days of rows, and the answer
 * arrives later in a callback that stores them and recomputes the figures. Changing period or
 * station only recomputes from the rows already held. The list and text getters build their result
 * from those figures at each call, so `changed` is what tells a view to read them again.
 */
#include "screens/stats/kds_stats_screen.h"

#include "core/utils/counted_text.h"
#include "platform/app_folders.h"
#include "rules/kds_board_logic.h"
#include "rules/kds_station_tab.h"
#include "stats/service_csv.h"
#include "stats/service_history_writer.h"
#include "stats/service_recorder.h"
#include "ui/velta_language.h"

#include <QCoreApplication>
#include <QVariantMap>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace velta {

namespace {

// Has to equal the context that `tr()` uses in the class, which is its qualified name. The free
// functions here have no `tr()` and spell the same context out, because the extraction tool needs
// a literal.
constexpr char kTextContext[] = "velta::KdsStatsScreen";

const QString kNoValue = QStringLiteral("—");

// Rounds to whole milliseconds before formatting: 75.2504 s becomes 75250 ms. An absent value
// shows a dash, so it cannot be mistaken for a duration of zero.
QString durationText(const std::optional<double>& seconds) {
    if (!seconds) {
        return kNoValue;
    }
    return KdsBoardLogic::formatElapsedDuration(std::chrono::milliseconds(std::llround(*seconds * 1000)));
}

// Takes a share from 0 to 1 and rounds halves away from zero: 0.125 gives 13. The no-break space
// keeps the sign on the same line as the number.
QString percentText(double share) {
    return QString::number(std::lround(share * 100)) + QStringLiteral("\u00a0%");
}

// "all" is tested before the tabs, so it gets this wording whatever `tabs()` holds. A code that
// matches no tab is shown as it is, which keeps its rows identifiable.
QString stationLabel(const QString& code) {
    if (code == QLatin1String("all")) {
        // A ticket's stations counted as one.
        return QCoreApplication::translate("velta::KdsStatsScreen", "Plusieurs postes");
    }
    for (const KdsStationTab& tab : KdsStationTab::tabs()) {
        if (KdsStationTab::codeFor(tab.station) == code) {
            return tab.label;
        }
    }
    return code;
}

QVariantMap card(const QString& key, const QString& label, const QString& value, const QString& detail,
                 const QString& tone) {
    return {{QStringLiteral("key"), key},
            {QStringLiteral("label"), label},
            {QStringLiteral("value"), value},
            {QStringLiteral("detail"), detail},
            {QStringLiteral("tone"), tone}};
}

// Without a 90th percentile the whole detail line is left empty. The bare percent sign in the
// sentence is no place marker for `arg()`, which replaces only the `%1`.
QString percentileDetail(const std::optional<double>& p90) {
    return p90 ? QCoreApplication::translate("velta::KdsStatsScreen",
                                             "Médiane · 90 % en moins de %1") // no-break space before %
                     .arg(durationText(p90))
               : QString();
}

// Gives the top of the median scale in seconds, rounded up to a minute: 150 gives 180, and 60
// stays 60. Buckets without a median count as 0, and the floor of 60 keeps `medianLine()` from
// dividing by zero.
double maxMedian(const QList<ServiceBucket>& buckets) {
    double top = 0;
    for (const ServiceBucket& bucket : buckets) {
        top = std::max(top, bucket.medianToReadySeconds.value_or(0));
    }
    // Whole minutes, so the scale reads as a round time.
    return std::max(60.0, std::ceil(top / 60.0) * 60.0);
}

// Starts at 1 so that `chartBars()` can divide by it even when all buckets are empty.
int maxCount(const QList<ServiceBucket>& buckets) {
    int top = 1;
    for (const ServiceBucket& bucket : buckets) {
        top = std::max(top, bucket.tickets);
    }
    return top;
}

} // namespace

KdsStatsScreen::KdsStatsScreen(ServiceHistoryWriter* writer, ServiceRecorder* recorder,
                               std::shared_ptr<AppFolders> folders, Clock clock, QObject* parent)
    : QObject(parent)
    , _writer(writer)
    , _recorder(recorder)
    , _folders(std::move(folders))
    , _clock(std::move(clock)) {
    // The texts are translated inside the getters, so passing the signal on is enough to renew
    // them; the figures do not depend on the language.
    connect(VeltaLanguage::instance(), &VeltaLanguage::changed, this, &KdsStatsScreen::changed);
}

// Day limits come from the injected clock, not directly from the system time. `startOfDay()` gives
// the first valid moment of the date, which a clock change can place after midnight.
QDateTime KdsStatsScreen::_startOfToday() const {
    return _clock().date().startOfDay();
}

// Six days back plus today makes seven calendar days: on the 10th the period starts on the 4th.
// `addDays()` moves by dates and not by blocks of 24 hours, so a clock change does not shift the
// limit.
QDateTime KdsStatsScreen::_periodStart() const {
    return _period == Period::today ? _startOfToday() : _startOfToday().addDays(-6);
}

void KdsStatsScreen::refresh() {
    // Without a writer there is nothing to read, so the figures are computed again from the rows
    // already held.
    if (!_writer) {
        _recompute();
        return;
    }
    if (_recorder) {
        // The rows of the last second are read with the rest: the writer keeps the order.
        _recorder->flushNow();
    }
    // Numbers this read so that its answer can be recognised. If a second refresh starts before
    // the first answer arrives, that answer carries 1 while `_request` is 2, and it is dropped.
    const int request = ++_request;
    _loading = true;
    _readFailed = false;
    emit changed();
    // The full seven days are loaded whatever the selected period, which lets `selectPeriod()`
    // switch without another read.
    const QDateTime from = _startOfToday().addDays(-6);
    const QDateTime to = _startOfToday().addDays(1);
    _writer->load(from, to, this, [this, request](std::optional<ServiceRecords> rows) {
        if (request != _request) {
            // Leaves `_loading` untouched, since either a newer read is still to clear it or
            // `setRows()` already has.
            return;
        }
        _loading = false;
        _readFailed = !rows.has_value();
        // A failed read empties the rows, so old figures do not remain under the failure message.
        _rows = rows.value_or(ServiceRecords{});
        _recompute();
    });
}

void KdsStatsScreen::setRows(ServiceRecords rows) {
    // Raising the number makes a read still under way count as outdated; otherwise its answer
    // would overwrite the rows given here.
    ++_request;
    _loading = false;
    _readFailed = false;
    _rows = std::move(rows);
    _recompute();
}

void KdsStatsScreen::selectPeriod(int index) {
    // Index 1 selects the seven days and any other value means today, so an unexpected index does
    // no harm.
    const Period period = index == 1 ? Period::lastSevenDays : Period::today;
    if (period != _period) {
        _period = period;
        // The message speaks of an export of the previous period, so it goes when the period
        // changes.
        _exportMessage.clear();
        _recompute();
    }
}

// Only codes found among the tabs are accepted; an unknown one leaves the current selection and
// figures as they are. Choosing the same station again emits nothing.
void KdsStatsScreen::selectStation(const QString& code) {
    bool known = false;
    for (const KdsStationTab& tab : KdsStationTab::tabs()) {
        known = known || KdsStationTab::codeFor(tab.station) == code;
    }
    if (known && code != _station) {
        _station = code;
        _recompute();
    }
}

void KdsStatsScreen::_recompute() {
    ServiceFiguresQuery query;
    query.from = _periodStart();
    query.to = _startOfToday().addDays(1);
    query.station = _station;
    // Stays at the start of today even when seven days are selected, so the slowest tickets are
    // asked for from today only.
    query.slowestFrom = _startOfToday();
    _figures = computeServiceFigures(_rows, query);
    emit changed();
}

QVariantList KdsStatsScreen::periodTabs() const {
    const QStringList labels = {tr("Aujourd'hui"), tr("7 derniers jours")};
    QVariantList tabs;
    for (int i = 0; i < labels.size(); ++i) {
        // True when both sides agree: with today selected, tab 0 compares false with false and is
        // selected, while tab 1 compares true with false and is not.
        const bool selected = (i == 1) == (_period == Period::lastSevenDays);
        tabs.append(QVariantMap{{QStringLiteral("key"), QStringLiteral("kds_stats_period_%1").arg(i)},
                                {QStringLiteral("index"), i},
                                {QStringLiteral("label"), labels.at(i)},
                                {QStringLiteral("selected"), selected}});
    }
    return tabs;
}

QVariantList KdsStatsScreen::stationTabs() const {
    QVariantList tabs;
    for (const KdsStationTab& tab : KdsStationTab::tabs()) {
        const QString code = KdsStationTab::codeFor(tab.station);
        // The code comes from the same `tabs()` that `selectStation()` searches, so each entry's
        // code is one it accepts.
        tabs.append(QVariantMap{{QStringLiteral("key"), QStringLiteral("kds_stats_station_") + code},
                                {QStringLiteral("code"), code},
                                {QStringLiteral("label"), tab.label},
                                {QStringLiteral("icon"), tab.icon},
                                {QStringLiteral("selected"), code == _station}});
    }
    return tabs;
}

// The order of the tests matters. A failed read also leaves no rows, so testing the ticket count
// first would report an empty period instead of the failure.
QString KdsStatsScreen::statusText() const {
    if (_loading) {
        return tr("Chargement…");
    }
    if (_readFailed) {
        return tr("Historique indisponible");
    }
    if (_figures.ticketsDone == 0) {
        return tr("Aucun ticket terminé sur la période");
    }
    return {};
}

QVariantList KdsStatsScreen::figureCards() const {
    const ServiceFigures& f = _figures;
    QString cancelled;
    if (f.cancelled == 0) {
        cancelled = tr("Aucun annulé");
    } else {
        // An empty result from `countedText()` means the French wording is built below: 1 gives "1
        // annulé" and 3 gives "3 annulés". Zero has its own sentence above.
        cancelled = countedText(kTextContext, QT_TRANSLATE_N_NOOP("velta::KdsStatsScreen", "%n annulé(s)"),
                                f.cancelled);
        if (cancelled.isEmpty()) { // French agrees by hand
            cancelled = QStringLiteral("%1 annulé%2")
                            .arg(f.cancelled)
                            .arg(f.cancelled > 1 ? QStringLiteral("s") : QString());
        }
    }
    QString lateDetail;
    // With no finished ticket the detail stays empty, as a percentage of nothing would say
    // nothing.
    if (f.ticketsDone > 0) {
        QString urgent = countedText(
            kTextContext, QT_TRANSLATE_N_NOOP("velta::KdsStatsScreen", "%n critique(s)"), f.urgentCount);
        if (urgent.isEmpty()) { // French agrees by hand
            urgent = QStringLiteral("%1 critique%2")
                         .arg(f.urgentCount)
                         .arg(f.urgentCount > 1 ? QStringLiteral("s") : QString());
        }
        lateDetail = percentText(f.lateShare) + QStringLiteral(" · ") + urgent;
    }
    QString lateTone = QStringLiteral("normal");
    if (f.lateCount > 0) {
        // The limit itself counts as danger: a late share of 0.2 gives "danger" and 0.19 gives
        // "attention". With no late ticket the tone stays "normal".
        lateTone = f.lateShare >= 0.2 ? QStringLiteral("danger") : QStringLiteral("attention");
    }
    return {
        card(QStringLiteral("kds_stats_done"), tr("Tickets terminés"), QString::number(f.ticketsDone),
             cancelled, QStringLiteral("normal")),
        card(QStringLiteral("kds_stats_to_ready"), tr("Vu → prêt"), durationText(f.medianToReadySeconds),
             percentileDetail(f.p90ToReadySeconds), QStringLiteral("ready")),
        card(QStringLiteral("kds_stats_to_served"), tr("Vu → servi"), durationText(f.medianToServedSeconds),
             percentileDetail(f.p90ToServedSeconds), QStringLiteral("normal")),
        card(QStringLiteral("kds_stats_late"), tr("En retard"), QString::number(f.lateCount), lateDetail,
             lateTone),
    };
}

QVariantList KdsStatsScreen::slowest() const {
    QVariantList list;
    int rank = 0;
    for (const ServiceTicketTime& ticket : _figures.slowest) {
        // Falls back to the ticket id behind a "#" when there is no order number. Order 42 at
        // table 7 reads "42 / 7"; without a table the separator is left out too.
        QString title =
            ticket.orderNumber.isEmpty() ? QStringLiteral("#") + ticket.ticketId : ticket.orderNumber;
        if (!ticket.table.isEmpty()) {
            title += QStringLiteral(" / ") + ticket.table;
        }
        list.append(QVariantMap{
            {QStringLiteral("key"), QStringLiteral("kds_stats_slow_%1").arg(rank++)},
            {QStringLiteral("title"), title},
            {QStringLiteral("station"), stationLabel(ticket.station)},
            {QStringLiteral("seen"),
             tr("vu à ") + ticket.firstSeen.toLocalTime().toString(QStringLiteral("HH:mm"))},
            {QStringLiteral("time"), durationText(ticket.toReadySeconds)},
        });
    }
    return list;
}

QString KdsStatsScreen::chartTitle() const {
    return _period == Period::today ? tr("Rythme du service aujourd'hui")
                                    : tr("Rythme du service sur 7 jours (par heure de la journée)");
}

// Positions and sizes are fractions of the chart, so the view can scale them freely. With 4
// buckets the third has left 0.5 and width 0.25; 5 tickets against a top of 8 give a height of
// 0.625. An empty bucket keeps its place but has no count label.
QVariantList KdsStatsScreen::chartBars() const {
    const auto& buckets = _figures.buckets;
    const int top = maxCount(buckets);
    const double n = std::max<qsizetype>(1, buckets.size());
    QVariantList bars;
    for (qsizetype i = 0; i < buckets.size(); ++i) {
        bars.append(
            QVariantMap{{QStringLiteral("left"), double(i) / n},
                        {QStringLiteral("width"), 1.0 / n},
                        {QStringLiteral("height"), double(buckets.at(i).tickets) / top},
                        {QStringLiteral("count"),
                         buckets.at(i).tickets > 0 ? QString::number(buckets.at(i).tickets) : QString()}});
    }
    return bars;
}

QVariantList KdsStatsScreen::chartAxis() const {
    const auto& buckets = _figures.buckets;
    const double n = std::max<qsizetype>(1, buckets.size());
    QVariantList marks;
    for (qsizetype i = 0; i < buckets.size(); ++i) {
        // Only buckets that start on a full hour get a mark, at their left edge: one starting at
        // 12:00 reads "12h" and one at 12:30 has none.
        if (buckets.at(i).start.minute() == 0) {
            marks.append(
                QVariantMap{{QStringLiteral("left"), double(i) / n},
                            {QStringLiteral("text"), QStringLiteral("%1h").arg(buckets.at(i).start.hour())}});
        }
    }
    return marks;
}

QString KdsStatsScreen::chartScaleText() const {
    if (_figures.buckets.isEmpty()) {
        return {};
    }
    // Uses the same `maxCount()` and `maxMedian()` as the bars and the line, so the stated limits
    // match what is drawn.
    const int top = maxCount(_figures.buckets);
    const QString translated = countedText(
        kTextContext,
        QT_TRANSLATE_N_NOOP("velta::KdsStatsScreen", "Barres : 0 à %n ticket(s) · Ligne : 0 à %1"), top);
    if (!translated.isEmpty()) {
        // The count has already replaced `%n`; the `%1` left in the sentence takes the duration.
        return translated.arg(durationText(maxMedian(_figures.buckets)));
    }
    return QStringLiteral("Barres : 0 à %1 ticket%2 · Ligne : 0 à %3")
        .arg(top)
        .arg(top > 1 ? QStringLiteral("s") : QString())
        .arg(durationText(maxMedian(_figures.buckets)));
}

// Returns a list of point lists, one for each unbroken run of buckets with a median. A bucket
// without one splits the line, so no stroke is drawn across a gap in the data. A lone bucket
// between two gaps gives a list with a single point.
QVariantList KdsStatsScreen::medianLine(qreal width, qreal height) const {
    const auto& buckets = _figures.buckets;
    QVariantList segments;
    if (buckets.isEmpty() || width <= 0 || height <= 0) {
        return segments;
    }
    const double top = maxMedian(buckets);
    const double n = double(buckets.size());
    QVariantList points;
    auto endSegment = [&] {
        if (!points.isEmpty()) {
            // The QVariant wrapper keeps the run as one nested element; appending the list
            // directly would add its points one by one and lose the breaks.
            segments.append(QVariant(points));
        }
        points.clear();
    };
    for (qsizetype i = 0; i < buckets.size(); ++i) {
        if (!buckets.at(i).medianToReadySeconds) {
            endSegment();
            continue;
        }
        // Points sit at the middle of their bucket: for the second of 4 buckets at width 200, 1.5
        // / 4 * 200 gives 75.
        const double x = (double(i) + 0.5) / n * width;
        // The y axis points down, so the value is taken off the height: a median of 90 s with a
        // top of 180 and a height of 100 gives 50.
        const double y = height - *buckets.at(i).medianToReadySeconds / top * height;
        points.append(QPointF(x, y));
    }
    // Closes the last run, which no gap has ended.
    endSegment();
    return segments;
}

// Exports the rows of the selected period for all stations; the station choice is not applied. The
// filter is needed because `_rows` covers seven days even when today is selected.
void KdsStatsScreen::exportCsv() {
    const QDateTime from = _periodStart();
    const QDateTime to = _startOfToday().addDays(1);
    ServiceRecords rows;
    for (const ServiceRecord& row : std::as_const(_rows)) {
        // The start is included and the end excluded, so a ticket first seen exactly at tomorrow's
        // start is left out.
        if (row.firstSeen >= from && row.firstSeen < to) {
            rows.append(row);
        }
    }
    const QString folder = _folders ? _folders->documentsDir() : QString();
    const QString name = serviceCsvFileName(from.date(), _clock().date());
    const CsvWriteResult result = folder.isEmpty()
                                      ? CsvWriteResult{std::nullopt, tr("dossier Documents introuvable")}
                                      : writeServiceCsv(folder, name, serviceHistoryCsv(rows));
    // The presence of a path decides success. A missing folder is given the same form of result as
    // a failed write, so both reach the message below with their reason.
    _exportFailed = !result.path.has_value();
    _exportMessage =
        result.path ? tr("Fichier enregistré : ") + *result.path : tr("Échec de l'export : ") + result.error;
    emit changed();
}

void KdsStatsScreen::close() {
    // Changes nothing here: `KdsStatsHost` connects this signal to its `hide()`, which holds the
    // open state.
    emit closeRequested();
}

} // namespace velta
