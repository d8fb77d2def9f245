/*
 * Reads one manifest entry from its JSON object and writes it back under the same five keys. The
 * size has its own reader, since it may arrive as a signed integer, an unsigned integer or a text.
 */
#include "core/models/media_asset_ref.h"

#include "core/models/json_readers.h"

#include <limits>

namespace velta {

namespace bj = boost::json;
namespace jr = json_readers;

namespace {

// Integers are taken directly, without a detour through text; other values are tried as decimal
// text at the end.
qint64 readSize(const bj::object& map) {
    const bj::value* value = jr::find(map, "size_bytes");
    if (jr::isAbsent(value)) {
        return 0;
    }
    if (value->is_int64()) {
        return value->get_int64();
    }
    if (value->is_uint64()) {
        // Beyond every real file size: saturate rather than wrap to a negative "not given".
        const std::uint64_t big = value->get_uint64();
        return big > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())
                   ? std::numeric_limits<qint64>::max()
                   : static_cast<qint64>(big);
    }
    // A text "2048" gives 2048; whatever does not parse as a decimal integer gives 0, the same as
    // a missing size.
    return jr::parseDecimalInteger(jr::textForm(*value)).value_or(0);
}

} // namespace

MediaAssetRef MediaAssetRef::fromJson(const bj::object& map) {
    MediaAssetRef ref;
    ref.filename = jr::readText(map, "filename");
    ref.sha256 = jr::readText(map, "sha256");
    ref.sizeBytes = readSize(map);
    ref.relativeUrl = jr::readText(map, "relative_url");
    ref.originalPath = jr::readText(map, "original_path");
    return ref;
}

bj::object MediaAssetRef::toJson() const {
    bj::object map;
    map["filename"] = jr::toJsonString(filename);
    map["sha256"] = jr::toJsonString(sha256);
    map["size_bytes"] = sizeBytes;
    map["relative_url"] = jr::toJsonString(relativeUrl);
    map["original_path"] = jr::toJsonString(originalPath);
    return map;
}

} // namespace velta
