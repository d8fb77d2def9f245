#pragma once

// Small readers the client tests share: JSON fixtures from text, and (through record_texts.h) the texts
// of a list of records in order.

#include "core/models/json_readers.h"
#include "support/record_texts.h"

#include <boost/json.hpp>

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace velta::testing {

// A fixture's JSON; a fixture that does not parse stops the test binary (it is the test that is wrong).
inline boost::json::value json(const QString& text) {
    std::optional<boost::json::value> parsed = json_readers::parseJson(text);
    if (!parsed) {
        qFatal("bad fixture JSON: %s", qPrintable(text));
    }
    return *parsed;
}

// A fixture's JSON object; anything else stops the test binary.
inline boost::json::object object(const QString& text) {
    boost::json::value value = json(text);
    if (!value.is_object()) {
        qFatal("bad fixture JSON: %s", qPrintable(text));
    }
    return value.as_object();
}

// A body the client sent, as an object; an empty object when it is not one.
inline boost::json::object parseObject(const QByteArray& body) {
    std::optional<boost::json::value> parsed = json_readers::parseJson(QString::fromUtf8(body));
    return parsed.has_value() && parsed->is_object() ? parsed->as_object() : boost::json::object{};
}

inline QStringList sorted(const QSet<QString>& set) {
    QStringList values(set.cbegin(), set.cend());
    values.sort();
    return values;
}

} // namespace velta::testing
