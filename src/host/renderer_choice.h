#pragma once

// Which Qt Quick scene graph backend the window gets. Without a choice Qt takes its hardware path even
// where the only OpenGL driver is a software rasteriser (Mesa's llvmpipe on a kitchen PC without a GPU
// driver, a virtual machine, a remote session): every frame is then drawn whole on the CPU, through a
// shader compiler, which costs a second at start, many times the idle CPU and over 100 MB. Qt Quick's
// own software backend repaints only what changed, so it is the one to use there.
//
// Qt-only and free of the application module: the host decides before it creates its window, since the
// backend of a process is fixed by its first Qt Quick window.

#include <QString>

#include <functional>
#include <optional>

namespace velta::host {

// Environment variable and preference that override the choice: "software", "hardware" or "auto".
inline constexpr char kRendererVariable[] = "VELTA_KDS_RENDERER";
inline constexpr char kRendererSettingKey[] = "velta_kds_renderer";

enum class QuickBackend { software, hardware };

// What the choice rests on. The OpenGL probe is asked only when nothing overrides the choice: making a
// context loads the driver, which is the cost a software choice is there to avoid.
struct RendererFacts {
    QString overrideVariable;  // VELTA_KDS_RENDERER
    QString qtBackendVariable; // QT_QUICK_BACKEND: Qt's own switch, honoured as it is
    QString setting;           // the stored velta_kds_renderer
    // Whether the system has a GPU device at all (Linux: a DRM render node or an NVIDIA device); none
    // where that cannot be told cheaply. Without one, OpenGL can only be a CPU rasteriser, and probing
    // it would load that driver (over 50 MB and a fifth of a second with llvmpipe) for nothing.
    std::optional<bool> gpuDevicePresent;
    // The OpenGL driver's GL_RENDERER text, or none when no OpenGL context can be made.
    std::function<std::optional<QString>()> probeGlRenderer;
};

struct RendererChoice {
    QuickBackend backend = QuickBackend::hardware;
    QString reason; // why, for the log line

    friend bool operator==(const RendererChoice&, const RendererChoice&) = default;
};

// "software" / "hardware" (any case, blanks around ignored); "auto", empty and anything else: none.
std::optional<QuickBackend> parseRendererOverride(const QString& text);

// Whether the GL_RENDERER text names a driver that rasterises on the CPU.
bool isSoftwareRasteriser(const QString& glRenderer);

// First that applies: VELTA_KDS_RENDERER, QT_QUICK_BACKEND, the setting, no GPU device, then the OpenGL
// driver.
RendererChoice chooseRenderer(const RendererFacts& facts);

QString backendName(QuickBackend backend);

} // namespace velta::host
