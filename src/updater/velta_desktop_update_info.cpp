/*
 * Reads a parsed JSON update manifest into one VeltaDesktopUpdateInfo for the requested
 * application and platform. fromManifest() takes the general fields from the top level, then goes
 * through "suite" to the application's entry for the link and hash. A suite or entry that is not
 * an object, or a changelog that is not a list, raises RecordParseError, while an unusable link or
 * hash is merely left empty.
 */
#include "updater/velta_desktop_update_info.h"

#include "core/models/json_readers.h"
#include "core/models/record_parse_error.h"

#include <cstdint>
#include <limits>

namespace velta {

namespace bj = boost::json;
namespace jr = json_readers;

namespace {

// An absent or null member reads as an empty object; any other non-object makes the manifest unusable.
const bj::object& objectMember(const bj::object& map, std::string_view key, const char* what) {
    // Static because a reference to it is returned; an object local to the call would dangle.
    static const bj::object empty;
    const bj::value* value = jr::find(map, key);
    if (jr::isAbsent(value)) {
        return empty;
    }
    if (!value->is_object()) {
        throw RecordParseError(std::string("update manifest: ") + what + " is not an object");
    }
    return value->as_object();
}

qint64 readBuildNumber(const bj::object& map) {
    const bj::value* value = jr::findFirstPresent(map, {"buildNumber", "build_number"});
    if (value == nullptr) {
        return 1;
    }
    if (value->is_int64()) {
        return value->as_int64();
    }
    if (value->is_uint64()) {
        const std::uint64_t n = value->as_uint64();
        // A value above 9223372036854775807 does not fit qint64 and would turn negative in the
        // cast, so it reads as 1 like other unusable numbers.
        return n <= std::uint64_t(std::numeric_limits<qint64>::max()) ? qint64(n) : 1;
    }
    if (value->is_string()) {
        return jr::parseDecimalInteger(jr::toQString(value->as_string())).value_or(1);
    }
    // Other kinds end here, a double such as 7.0 included, so the manifest must write the number
    // without a decimal point.
    return 1;
}

QStringList readChangelog(const bj::object& map) {
    const bj::value* value = jr::find(map, "changelog");
    if (jr::isAbsent(value)) {
        return {};
    }
    if (!value->is_array()) {
        throw RecordParseError("update manifest: changelog is not a list");
    }
    QStringList lines;
    for (const bj::value& element : value->as_array()) {
        const QString line = jr::textForm(element);
        // Trimming serves only the test for blank lines; a line that is kept retains its own
        // spacing.
        if (!line.trimmed().isEmpty()) {
            lines.append(line);
        }
    }
    return lines;
}

struct Download {
    std::optional<QString> url;
    std::optional<QString> sha256;
};

Download windowsDownload(const bj::object& entry) {
    Download download;
    const bj::value* windows = jr::find(entry, "windows");
    // Once "windows" is an object, it alone decides: the flat keys below are not consulted, even
    // if it yields no link.
    if (windows != nullptr && windows->is_object()) {
        const bj::object& shape = windows->as_object();
        // The first key that is there decides, even when it holds no usable link.
        download.url = VeltaDesktopUpdateInfo::cleanUrl(
            jr::findFirstPresent(shape, {"exeUrl", "setupUrl", "url", "zipUrl"}));
        download.sha256 = VeltaDesktopUpdateInfo::cleanHex(jr::find(shape, "sha256"));
        return download;
    }
    // In the flat form a key without a usable link passes the turn to the next one, so an empty
    // "windowsExe" still lets "windows" supply the link.
    for (const char* key : {"windowsExe", "windowsSetup", "windows"}) {
        download.url = VeltaDesktopUpdateInfo::cleanUrl(jr::find(entry, key));
        if (download.url) {
            break;
        }
    }
    download.sha256 =
        VeltaDesktopUpdateInfo::cleanHex(jr::findFirstPresent(entry, {"windowsSha256", "windows_sha256"}));
    return download;
}

Download linuxDownload(const bj::object& entry) {
    Download download;
    const bj::value* shape = jr::find(entry, "linux");
    // Linux has only the object form; a plain string under "linux" leaves both link and hash
    // empty.
    if (shape != nullptr && shape->is_object()) {
        download.url = VeltaDesktopUpdateInfo::cleanUrl(jr::find(shape->as_object(), "url"));
        download.sha256 = VeltaDesktopUpdateInfo::cleanHex(jr::find(shape->as_object(), "sha256"));
    }
    return download;
}

} // namespace

UpdatePlatform currentUpdatePlatform() {
#ifdef Q_OS_WIN
    return UpdatePlatform::windows;
#else
    return UpdatePlatform::linuxDesktop;
#endif
}

std::optional<QString> VeltaDesktopUpdateInfo::cleanUrl(const bj::value* value) {
    if (jr::isAbsent(value)) {
        return std::nullopt;
    }
    const QString text = jr::textForm(*value).trimmed();
    // The prefix is matched in lower case, after trimming; a relative path or another scheme gives
    // no link.
    if (text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://"))) {
        return text;
    }
    return std::nullopt;
}

std::optional<QString> VeltaDesktopUpdateInfo::cleanHex(const bj::value* value) {
    if (jr::isAbsent(value)) {
        return std::nullopt;
    }
    // One spelling for later comparison: " AB12 " becomes "ab12". A blank text counts as no hash.
    const QString text = jr::textForm(*value).trimmed().toLower();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return text;
}

VeltaDesktopUpdateInfo VeltaDesktopUpdateInfo::fromManifest(const bj::object& map, VeltaDesktopAppId app,
                                                            UpdatePlatform platform) {
    VeltaDesktopUpdateInfo info;
    if (!jr::isAbsent(map, "version")) {
        info.version = jr::readText(map, "version").trimmed();
    }
    info.buildNumber = readBuildNumber(map);
    const QString title = jr::readText(map, "title").trimmed();
    if (!title.isEmpty()) {
        info.title = title;
    }
    info.changelog = readChangelog(map);
    const bj::value* mandatory = jr::find(map, "mandatory");
    // Only a JSON true counts; the text "true" or the number 1 reads as false.
    info.mandatory = mandatory != nullptr && mandatory->is_bool() && mandatory->as_bool();

    const bj::object& suite = objectMember(map, "suite", "suite");
    const std::string appKey = desktop_app::id(app).toStdString();
    // A missing suite or entry comes back as the empty object, so the result simply has no link or
    // hash instead of an error.
    const bj::object& entry = objectMember(suite, appKey, "the application's entry");
    const Download download =
        platform == UpdatePlatform::windows ? windowsDownload(entry) : linuxDownload(entry);
    info.downloadUrl = download.url;
    info.sha256 = download.sha256;
    return info;
}

} // namespace velta
