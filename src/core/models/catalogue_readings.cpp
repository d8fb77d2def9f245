/*
 * Two number readings built on the common JSON readers, one strict about the kind of value and one
 * that truncates.
 */
#include "core/models/catalogue_readings.h"

#include "core/models/json_readers.h"
#include "core/models/record_parse_error.h"

#include <string>

namespace velta::catalogue_readings {

namespace jr = json_readers;
namespace bj = boost::json;

bool readIntegerFlag(const bj::object& map, std::string_view key) {
    const bj::value* v = jr::find(map, key);
    if (jr::isAbsent(v)) {
        return true;
    }
    // Boost.JSON parses integers too large for int64 as uint64, so both kinds are tested. A real
    // such as 1.0 matches neither and reaches the throw.
    if (v->is_int64()) {
        return v->get_int64() != 0;
    }
    if (v->is_uint64()) {
        return v->get_uint64() != 0;
    }
    throw RecordParseError("value of \"" + std::string(key) + "\" is not an integer");
}

qint64 truncatedNumber(const bj::value& number) {
    // Goes through the strict number reading so that truncation and clamping stay defined once.
    const bj::object holder{{"n", number}};
    return jr::readIntegerNumber(holder, "n", 0);
}

} // namespace velta::catalogue_readings
