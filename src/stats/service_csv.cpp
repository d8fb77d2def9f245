/*
 * Turns history rows into CSV bytes, names the file and writes it, in three functions that do not
 * call each other. Free text goes through an escaping helper, while times and numbers cannot hold
 * the separator and are joined as they are. Only the write can report a failure; its result
 * carries either a path or an error text.
 */
#include "stats/service_csv.h"

#include <QDir>
#include <QSaveFile>
#include <QStringList>

namespace velta {

namespace {

const QChar kSeparator = QLatin1Char(';');

QString timeField(const std::optional<QDateTime>& time) {
    if (!time || !time->isValid()) {
        return {};
    }
    return time->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Empty means the duration is unknown, whereas 0 is a real value: an end that lies before the
// start is clamped to 0 instead of going negative.
QString secondsField(const QDateTime& from, const std::optional<QDateTime>& to) {
    if (!to || !from.isValid()) {
        return {};
    }
    return QString::number(std::max<qint64>(0, from.secsTo(*to)));
}

} // namespace

QString csvTextField(const QString& text) {
    QString field = text;
    if (!field.isEmpty() && (field.front() == QLatin1Char('=') || field.front() == QLatin1Char('+') ||
                             field.front() == QLatin1Char('-') || field.front() == QLatin1Char('@'))) {
        // Done before the quoting test so that the apostrophe ends up inside the quotes: =A;B
        // becomes "'=A;B".
        field.prepend(QLatin1Char('\''));
    }
    const bool quote = field.contains(kSeparator) || field.contains(QLatin1Char('"')) ||
                       field.contains(QLatin1Char('\n')) || field.contains(QLatin1Char('\r')) ||
                       field.contains(QLatin1Char(','));
    if (quote) {
        // Inner quotes are doubled before the outer pair is added; the other way round, the outer
        // pair would be doubled too. 5"x7 becomes "5""x7".
        field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        field = QLatin1Char('"') + field + QLatin1Char('"');
    }
    return field;
}

QByteArray serviceHistoryCsv(const ServiceRecords& rows) {
    static const QStringList header = {
        QStringLiteral("ticket"),        QStringLiteral("numéro"),         QStringLiteral("table"),
        QStringLiteral("canal"),         QStringLiteral("poste"),          QStringLiteral("jour"),
        QStringLiteral("services"),      QStringLiteral("lignes"),         QStringLiteral("créé_caisse"),
        QStringLiteral("vu_écran"),      QStringLiteral("en_préparation"), QStringLiteral("prêt"),
        QStringLiteral("servi"),         QStringLiteral("annulé"),         QStringLiteral("rappelé"),
        QStringLiteral("vu_à_prêt_s"),   QStringLiteral("vu_à_servi_s"),   QStringLiteral("retard_alerte"),
        QStringLiteral("retard_urgent"),
    };
    QString text = QChar(0xFEFF) + header.join(kSeparator) + QStringLiteral("\r\n");
    for (const ServiceRecord& row : rows) {
        // Must keep the order of the header, 19 entries in both. The first duration falls back to
        // the served time: seen at 12:00:00, no ready time, served at 12:05:00 gives 300 in both
        // durations, while the ready column stays empty.
        const QStringList fields = {
            csvTextField(row.ticketId),
            csvTextField(row.orderNumber),
            csvTextField(row.table),
            csvTextField(row.channel),
            csvTextField(row.station),
            csvTextField(row.serviceDay),
            QString::number(row.courseCount),
            QString::number(row.lineCount),
            timeField(row.createdAt),
            timeField(row.firstSeen),
            timeField(row.preparingAt),
            timeField(row.readyAt),
            timeField(row.servedAt),
            timeField(row.cancelledAt),
            timeField(row.recalledAt),
            secondsField(row.firstSeen, row.readyAt ? row.readyAt : row.servedAt),
            secondsField(row.firstSeen, row.servedAt),
            row.pastWarning ? QStringLiteral("1") : QStringLiteral("0"),
            row.pastUrgent ? QStringLiteral("1") : QStringLiteral("0"),
        };
        text += fields.join(kSeparator) + QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

QString serviceCsvFileName(const QDate& first, const QDate& last) {
    const QString a = first.toString(Qt::ISODate);
    if (first == last) {
        return QStringLiteral("velta-service-%1.csv").arg(a);
    }
    return QStringLiteral("velta-service-%1_%2.csv").arg(a, last.toString(Qt::ISODate));
}

CsvWriteResult writeServiceCsv(const QString& folder, const QString& fileName, const QByteArray& content) {
    CsvWriteResult result;
    const QDir dir(folder);
    if (!dir.mkpath(QStringLiteral("."))) {
        result.error =
            QStringLiteral("impossible de créer le dossier %1").arg(QDir::toNativeSeparators(folder));
        return result;
    }
    const QString path = dir.filePath(fileName);
    QSaveFile file(path);
    // QSaveFile writes to a temporary file that only commit() puts in place, so a failed or short
    // write leaves an earlier file of that name as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        result.error = file.errorString();
        return result;
    }
    result.path = QDir::toNativeSeparators(path);
    return result;
}

} // namespace velta
