#pragma once

#include <QString>

#include <optional>

namespace velta {

// The kind of satellite of a master register. This display is always kds; the other kinds exist
// because leases and announcements name them.
enum class SatelliteAppType { kds, kiosk, tv, tvBrowser, waiter };

// Trimmed and lower-cased; several spellings per kind; anything else (and none) is kds.
SatelliteAppType satelliteAppTypeFromCode(const std::optional<QString>& text);
// The code sent on the wire ("kds", "tv_browser").
QString code(SatelliteAppType type);
// The member's name ("tvBrowser").
QString name(SatelliteAppType type);
// "SatelliteAppType.tvBrowser".
QString diagnosticText(SatelliteAppType type);

} // namespace velta
