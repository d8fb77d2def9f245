#pragma once

// Where the window opens. A kiosk PC runs the board full screen (a command-line flag or a stored
// setting); a desktop gets back the size and place it had when it was last closed, moved onto a
// screen that is there now (a monitor unplugged since must not leave the window out of sight).
//
// Qt-only, no application module: the host places its window before it shows it.

#include <QList>
#include <QRect>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace velta::host {

inline constexpr char kFullScreenArgument[] = "--fullscreen";
inline constexpr char kFullScreenSettingKey[] = "velta_kds_fullscreen";
// "x,y,width,height" of the window's content in logical pixels.
inline constexpr char kWindowGeometrySettingKey[] = "velta_kds_window_geometry";

inline constexpr int kMinimumWidth = 640;
inline constexpr int kMinimumHeight = 360;

struct PlacementFacts {
    std::vector<std::string> arguments; // the command line without the program name
    QString fullScreenSetting;          // the stored velta_kds_fullscreen, as text
    QString geometrySetting;            // the stored velta_kds_window_geometry
    QList<QRect> availableScreens;      // available geometry of each screen, the primary first
    QRect defaultGeometry;              // where the window goes when nothing is remembered
};

struct WindowPlacement {
    bool fullScreen = false;
    QRect geometry; // also the windowed place a full-screen window leaves to
};

std::optional<QRect> parseGeometry(const QString& text);
QString formatGeometry(const QRect& geometry);

// `rect` resized to fit the screen it overlaps most (the primary when it overlaps none), then moved
// wholly onto it. No screens: `rect` as it is.
QRect clampToScreens(const QRect& rect, const QList<QRect>& screens);

WindowPlacement choosePlacement(const PlacementFacts& facts);

} // namespace velta::host
