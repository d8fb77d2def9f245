#pragma once

#include "updater/velta_desktop_app_id.h"

#include <boost/json.hpp>

#include <QString>
#include <QStringList>

#include <optional>

namespace velta {

// Which download of the manifest a build reads: Windows builds the "windows" entry (two shapes), Linux
// builds our own "linux" object ({"url", "sha256"}), so a Linux display never fetches the Windows archive.
enum class UpdatePlatform { windows, linuxDesktop };

UpdatePlatform currentUpdatePlatform();

// One update as the manifest describes it. Immutable.
struct VeltaDesktopUpdateInfo {
    static inline const QString defaultVersion = QStringLiteral("1.0.0");
    // A catalogue key (the update dialog shows it in the display's language).
    static inline const QString defaultTitle = QString::fromUtf8(
        QT_TRANSLATE_NOOP("velta::VeltaDesktopUpdateDialogModel", "Mise à jour Velta KDS disponible"));

    QString version = defaultVersion;
    qint64 buildNumber = 1;
    QString title = defaultTitle;
    QStringList changelog;
    std::optional<QString> downloadUrl; // http or https only
    std::optional<QString> sha256;      // lower-case hexadecimal
    bool mandatory = false;

    // Reads the decoded manifest. Throws RecordParseError when its "suite", the application's entry in it
    // or its "changelog" has the wrong type (the manifest is then unusable); every other field is lenient.
    static VeltaDesktopUpdateInfo fromManifest(const boost::json::object& map,
                                               VeltaDesktopAppId app = VeltaDesktopAppId::kds,
                                               UpdatePlatform platform = currentUpdatePlatform());

    // version + "+" + buildNumber: identifies the offer whose banner the user closed.
    QString key() const { return version + QLatin1Char('+') + QString::number(buildNumber); }

    bool operator==(const VeltaDesktopUpdateInfo&) const = default;

    // A text that is a link only when, trimmed, it begins with "http://" or "https://".
    static std::optional<QString> cleanUrl(const boost::json::value* value);
    // Trimmed, lower-cased text; none when that is empty.
    static std::optional<QString> cleanHex(const boost::json::value* value);
};

} // namespace velta
