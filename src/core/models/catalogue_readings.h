#pragma once

// Two readings shared by the catalogue and floor records that the common JSON readers leave out.

#include <boost/json.hpp>

#include <QtGlobal>

#include <string_view>

namespace velta::catalogue_readings {

// An on/off switch the register writes as an integer: false only for 0; absent or null gives true.
// Any other kind of value (a boolean, a real, a text) fails the record with RecordParseError.
bool readIntegerFlag(const boost::json::object& map, std::string_view key);

// A JSON number (integer or real) truncated toward zero, with the common readers' clamping.
qint64 truncatedNumber(const boost::json::value& number);

} // namespace velta::catalogue_readings
