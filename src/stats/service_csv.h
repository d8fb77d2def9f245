#pragma once

// The history as a spreadsheet file: one line per ticket and station, ';'-separated (what spreadsheets
// expect in French), UTF-8 with a byte-order mark so accents open right.

#include "stats/service_record.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <optional>

namespace velta {

// One text field: quoted when it holds the separator, a quote or a line break, and a leading
// = + - @ defused with an apostrophe so a spreadsheet never takes a dish or table name as a formula.
QString csvTextField(const QString& text);

QByteArray serviceHistoryCsv(const ServiceRecords& rows);

// "velta-service-2026-12-21.csv", or "velta-service-2026-12-15_2026-12-21.csv" for several days: only
// dates, nothing that came from the register.
QString serviceCsvFileName(const QDate& first, const QDate& last);

struct CsvWriteResult {
    std::optional<QString> path;
    QString error;
};

// Writes atomically into `folder` (created when missing).
CsvWriteResult writeServiceCsv(const QString& folder, const QString& fileName, const QByteArray& content);

} // namespace velta
