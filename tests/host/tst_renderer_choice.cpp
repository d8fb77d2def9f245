// The host's choice of Qt Quick backend: from the overrides and the OpenGL driver's renderer text to the
// backend the window gets.

#include "host/renderer_choice.h"

#include <QTest>

using velta::host::chooseRenderer;
using velta::host::QuickBackend;
using velta::host::RendererFacts;

// The test tables keep the backend in a QVariant column and QFETCH takes it out again, and both
// need the enum known as a metatype. The macro has to stand outside any namespace and before the
// first addColumn<QuickBackend>.
Q_DECLARE_METATYPE(velta::host::QuickBackend)

namespace {

// `renderer` null: no OpenGL context can be made.
RendererFacts driverFacts(const char* renderer, int* probes = nullptr) {
    RendererFacts facts;
    // The lambda copies the two pointers, not what they point to. The text and the counter must
    // therefore outlive the returned facts, which is why both tests keep them in named locals.
    facts.probeGlRenderer = [renderer, probes]() -> std::optional<QString> {
        // Counted before the null check, so a probe that finds no OpenGL is counted as well.
        if (probes != nullptr) {
            ++*probes;
        }
        if (renderer == nullptr) {
            // No value means that no context could be made. A driver that gives a blank name is a
            // different case and comes back as a string.
            return std::nullopt;
        }
        return QString::fromLatin1(renderer);
    };
    return facts;
}

} // namespace

// Two table-driven tests of one function. The first leaves the overrides at their defaults and
// varies the driver's text; the second varies the overrides and the device, and counts the probes
// to show when the driver was asked.
class TestRendererChoice : public QObject {
    Q_OBJECT

private slots:
    void fromTheDriver_data();
    void fromTheDriver();
    void overrides_data();
    void overrides();
};

void TestRendererChoice::fromTheDriver_data() {
    QTest::addColumn<QString>("renderer"); // "<none>": no OpenGL at all
    QTest::addColumn<QuickBackend>("backend");

    const auto sw = QuickBackend::software;
    const auto hw = QuickBackend::hardware;
    QTest::newRow("Mesa llvmpipe") << "llvmpipe (LLVM 15.0.6, 256 bits)" << sw;
    QTest::newRow("Mesa softpipe") << "softpipe" << sw;
    QTest::newRow("Mesa classic swrast") << "Mesa X11 (swrast)" << sw;
    // The software name stands in the middle of this text, so comparing only the beginning would
    // miss it.
    QTest::newRow("Gallium on a software rasteriser") << "Gallium 0.4 on llvmpipe (LLVM 3.4, 128 bits)" << sw;
    QTest::newRow("software rasterizer, by name") << "Software Rasterizer" << sw;
    QTest::newRow("Windows without a vendor driver") << "GDI Generic" << sw;
    QTest::newRow("Windows basic display adapter") << "D3D12 (Microsoft Basic Render Driver)" << sw;
    QTest::newRow("SwiftShader") << "Google SwiftShader" << sw;
    // The same name in capitals has to match, so the comparison must ignore case.
    QTest::newRow("upper case") << "LLVMPIPE (LLVM 14.0.0, 256 BITS)" << sw;
    QTest::newRow("no OpenGL") << "<none>" << sw;
    // A context exists but its name is two blanks. Such a driver is treated like a missing one and
    // gets software.
    QTest::newRow("unnamed renderer") << "  " << sw;

    // "Mesa" also occurs in the swrast row above, which expects software, so that word alone must
    // not decide.
    QTest::newRow("Intel") << "Mesa Intel(R) UHD Graphics 620 (KBL GT2)" << hw;
    // This hardware name contains "LLVM 15.0.6". A search for "llvm" instead of "llvmpipe" would
    // send a real GPU to the software backend.
    QTest::newRow("AMD") << "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)" << hw;
    QTest::newRow("NVIDIA") << "NVIDIA GeForce GTX 1650/PCIe/SSE2" << hw;
    QTest::newRow("Raspberry Pi") << "V3D 4.2" << hw;
    // A virtual GPU counts as hardware here.
    QTest::newRow("virtual GPU") << "virgl (Intel(R) Iris(R) Xe Graphics)" << hw;
    QTest::newRow("Windows Intel") << "Intel(R) HD Graphics 530" << hw;
}

void TestRendererChoice::fromTheDriver() {
    QFETCH(QString, renderer);
    QFETCH(QuickBackend, backend);
    // Must be a named local: the probe keeps a pointer into this buffer and reads it later, inside
    // chooseRenderer.
    const QByteArray text = renderer.toLatin1();
    const RendererFacts facts = driverFacts(renderer == QLatin1String("<none>") ? nullptr : text.constData());
    const velta::host::RendererChoice choice = chooseRenderer(facts);
    QCOMPARE(choice.backend, backend);
    // The log line says why, naming the driver when there is one.
    QVERIFY(!choice.reason.isEmpty());
    // Rows without a usable name are left out. A search for an empty string succeeds in any text,
    // so the check would prove nothing for the blank row.
    if (!renderer.trimmed().isEmpty() && renderer != QLatin1String("<none>")) {
        QVERIFY2(choice.reason.contains(renderer.trimmed()), qPrintable(choice.reason));
    }
}

// The rows fix the order of precedence: the application's variable beats the setting, Qt's
// variable beats the setting, an override beats a missing device, and the driver is asked when
// none of these decides. The column "probed" tells whether that last step is reached.
void TestRendererChoice::overrides_data() {
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("qtVariable");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QuickBackend>("backend");
    QTest::addColumn<QString>("reasonPart");
    QTest::addColumn<bool>("probed");
    QTest::addColumn<int>("gpuDevice"); // -1 unknown, 0 none, 1 present

    const auto sw = QuickBackend::software;
    const auto hw = QuickBackend::hardware;
    const QString gpu = QStringLiteral("NVIDIA GeForce GTX 1650/PCIe/SSE2");
    const QString cpu = QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)");
    QTest::newRow("variable forces software on a GPU")
        << "software"
        << ""
        << "" << gpu << sw << "VELTA_KDS_RENDERER=software" << false << -1;
    // Blanks and capitals around the word are accepted, while the reason shows the word trimmed
    // but in the case it was written: " Hardware " gives "VELTA_KDS_RENDERER=Hardware".
    QTest::newRow("variable forces hardware on llvmpipe")
        << " Hardware "
        << ""
        << "" << cpu << hw << "VELTA_KDS_RENDERER=Hardware" << false << -1;
    QTest::newRow("variable beats the setting")
        << "hardware"
        << ""
        << "software" << cpu << hw << "VELTA_KDS_RENDERER" << false << -1;
    QTest::newRow("setting forces software")
        << ""
        << ""
        << "software" << gpu << sw << "velta_kds_renderer=software" << false << -1;
    QTest::newRow("setting forces hardware")
        << ""
        << ""
        << "HARDWARE" << cpu << hw << "velta_kds_renderer=HARDWARE" << false << -1;
    // The setting asks for the opposite, so this row also shows which of the two wins.
    QTest::newRow("Qt's own variable is honoured")
        << ""
        << "software"
        << "hardware" << gpu << sw << "QT_QUICK_BACKEND=software" << false << -1;
    // A Qt backend other than "software" counts as hardware, even though the driver is llvmpipe.
    QTest::newRow("Qt's variable naming another backend")
        << ""
        << "rhi"
        << "" << cpu << hw << "QT_QUICK_BACKEND=rhi" << false << -1;
    // "auto" in both places decides nothing, so the probe runs and its text appears in the reason.
    QTest::newRow("auto leaves it to the driver") << "auto"
                                                  << ""
                                                  << "auto" << cpu << sw << "llvmpipe" << true << -1;
    // The driver text would lead to software too. The reason and the probe count of 0 are what
    // show that the missing device decided.
    QTest::newRow("no GPU device: software without loading a driver")
        << ""
        << ""
        << "" << cpu << sw << "no GPU device" << false << 0;
    QTest::newRow("a GPU device: the driver decides") << ""
                                                      << ""
                                                      << "" << gpu << hw << "NVIDIA" << true << 1;
    // A present device is not enough for hardware; the driver's name still has the last word.
    QTest::newRow("a GPU device driven by llvmpipe") << ""
                                                     << ""
                                                     << "" << cpu << sw << "llvmpipe" << true << 1;
    QTest::newRow("an override beats the missing device")
        << "hardware"
        << ""
        << "" << cpu << hw << "VELTA_KDS_RENDERER" << false << 0;
    // "fast" and "gpu" are not known words. They are passed over like "auto" instead of forcing a
    // backend.
    QTest::newRow("unknown words leave it to the driver") << "fast"
                                                          << ""
                                                          << "gpu" << gpu << hw << "NVIDIA" << true << -1;
}

void TestRendererChoice::overrides() {
    QFETCH(QString, variable);
    QFETCH(QString, qtVariable);
    QFETCH(QString, setting);
    QFETCH(QString, driver);
    QFETCH(QuickBackend, backend);
    QFETCH(QString, reasonPart);
    QFETCH(bool, probed);
    QFETCH(int, gpuDevice);
    int probes = 0;
    const QByteArray text = driver.toLatin1();
    RendererFacts facts = driverFacts(text.constData(), &probes);
    facts.overrideVariable = variable;
    facts.qtBackendVariable = qtVariable;
    facts.setting = setting;
    // For -1 the member keeps its default, which stands for "unknown"; 0 and 1 become false and
    // true.
    if (gpuDevice >= 0) {
        facts.gpuDevicePresent = gpuDevice == 1;
    }
    const velta::host::RendererChoice choice = chooseRenderer(facts);
    QCOMPARE(choice.backend, backend);
    QVERIFY2(choice.reason.contains(reasonPart), qPrintable(choice.reason));
    // An override never loads the OpenGL driver it makes irrelevant.
    QCOMPARE(probes, probed ? 1 : 0);
}

// No application object is created: the choice depends on the facts handed in, not on a running Qt
// application.
QTEST_APPLESS_MAIN(TestRendererChoice)
#include "tst_renderer_choice.moc"
