#pragma once

// One entry of the master register's media manifest: a logo or banner file the visual identity uses,
// with what the display needs to fetch it and to tell whether its cached copy is still good.

#include <boost/json.hpp>

#include <QString>
#include <QtGlobal>

namespace velta {

struct MediaAssetRef {
    QString filename;     // "filename": name at the master register
    QString sha256;       // "sha256": expected digest in hexadecimal, any case; empty when not given
    qint64 sizeBytes = 0; // "size_bytes": expected size; 0 or less when not given
    QString relativeUrl;  // "relative_url": where to fetch it, relative to the master register or absolute
    QString originalPath; // "original_path": the file's path on the master register's machine

    // Never fails: text fields take the text form of their value, the size a JSON integer or a decimal
    // integer text, anything else 0.
    static MediaAssetRef fromJson(const boost::json::object& map);
    // The five keys in the order above.
    boost::json::object toJson() const;

    bool operator==(const MediaAssetRef&) const = default;
};

} // namespace velta
