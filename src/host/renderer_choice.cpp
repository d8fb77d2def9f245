/*
 * Turns facts gathered by the caller into one backend and a reason text, through a chain of early
 * returns in which the first source able to decide wins. Texts are trimmed and lowered before they
 * are compared, while the reason quotes the trimmed original spelling. The probe is called at the
 * very end, and its answer is then matched against known names of CPU drivers. The functions keep
 * no state between calls apart from that constant list.
 */
#include "host/renderer_choice.h"

#include <QStringList>

namespace velta::host {

std::optional<QuickBackend> parseRendererOverride(const QString& text) {
    const QString word = text.trimmed().toLower();
    if (word == QLatin1String("software")) {
        return QuickBackend::software;
    }
    if (word == QLatin1String("hardware")) {
        return QuickBackend::hardware;
    }
    // A misspelt word ends here just like "auto", so chooseRenderer goes on to its next source
    // instead of stopping.
    return std::nullopt;
}

bool isSoftwareRasteriser(const QString& glRenderer) {
    // Mesa's CPU drivers, the Windows fallbacks (no vendor OpenGL driver, or the basic display adapter
    // behind Microsoft's OpenGL mapping layer) and Google's CPU implementation.
    static const QStringList markers = {
        QStringLiteral("llvmpipe"),    QStringLiteral("softpipe"),
        QStringLiteral("swrast"),      QStringLiteral("software rasterizer"),
        QStringLiteral("gdi generic"), QStringLiteral("microsoft basic render"),
        QStringLiteral("swiftshader"),
    };
    // The markers are written in lower case, so the text must be lowered first. A part of the text
    // is enough, as in "llvmpipe (LLVM 15.0.7, 256 bits)".
    const QString text = glRenderer.toLower();
    for (const QString& marker : markers) {
        if (text.contains(marker)) {
            return true;
        }
    }
    return false;
}

QString backendName(QuickBackend backend) {
    return backend == QuickBackend::software ? QStringLiteral("software") : QStringLiteral("hardware");
}

RendererChoice chooseRenderer(const RendererFacts& facts) {
    if (const auto chosen = parseRendererOverride(facts.overrideVariable)) {
        return {*chosen, QStringLiteral("%1=%2").arg(QLatin1String(kRendererVariable),
                                                     facts.overrideVariable.trimmed())};
    }
    if (const QString qt = facts.qtBackendVariable.trimmed(); !qt.isEmpty()) {
        // Any value but "software" counts as hardware, for example "rhi", and the setting is then
        // not looked at.
        const QuickBackend backend =
            qt.toLower() == QLatin1String("software") ? QuickBackend::software : QuickBackend::hardware;
        return {backend, QStringLiteral("QT_QUICK_BACKEND=") + qt};
    }
    if (const auto chosen = parseRendererOverride(facts.setting)) {
        return {
            *chosen,
            QStringLiteral("setting %1=%2").arg(QLatin1String(kRendererSettingKey), facts.setting.trimmed())};
    }
    // An empty optional does not equal false, so an unknown GPU state goes on to the probe.
    // Testing with ! instead would take unknown for absent.
    if (facts.gpuDevicePresent == false) {
        return {QuickBackend::software, QStringLiteral("no GPU device")};
    }
    // Calling an empty std::function throws, so a probe that was not set is treated like one that
    // found no driver.
    const std::optional<QString> renderer =
        facts.probeGlRenderer ? facts.probeGlRenderer() : std::optional<QString>();
    if (!renderer.has_value()) {
        return {QuickBackend::software, QStringLiteral("no OpenGL driver")};
    }
    if (renderer->trimmed().isEmpty()) {
        return {QuickBackend::software, QStringLiteral("the OpenGL driver does not name its renderer")};
    }
    if (isSoftwareRasteriser(*renderer)) {
        return {QuickBackend::software,
                QStringLiteral("the OpenGL driver is a software rasteriser: ") + renderer->trimmed()};
    }
    return {QuickBackend::hardware, QStringLiteral("OpenGL renderer: ") + renderer->trimmed()};
}

} // namespace velta::host
