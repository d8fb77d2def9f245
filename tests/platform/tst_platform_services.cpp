// The real back ends as the application module creates them: folders below the user's own, and the two
// bundled cues that the sound layer plays where the platform has no system sounds.

#include "platform/platform_services.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

using namespace velta;

namespace {

// Puts the number together byte by byte, lowest first, so the result does not depend on the host's
// byte order. The quint8 casts stop a signed char from spreading its sign: bytes 44 AC 00 00 (hex)
// give 44100. The caller ensures that at + 3 lies inside the array.
quint32 le32(const QByteArray& bytes, int at) {
    return quint32(quint8(bytes[at])) | quint32(quint8(bytes[at + 1])) << 8 |
           quint32(quint8(bytes[at + 2])) << 16 | quint32(quint8(bytes[at + 3])) << 24;
}

quint16 le16(const QByteArray& bytes, int at) {
    return quint16(quint8(bytes[at]) | quint8(bytes[at + 1]) << 8);
}

} // namespace

class TstPlatformServices : public QObject {
    Q_OBJECT

private slots:
    void defaultBundleIsComplete();
    void foldersAreBelowTheUsersOwn();
    void bundledCues_data();
    void bundledCues();
    void cuesNeverBlockOrThrow();
};

// Checks that the default bundle leaves none of these four pointers null.
void TstPlatformServices::defaultBundleIsComplete() {
    const PlatformServices services = PlatformServices::createDefault();
    QVERIFY(services.preferences);
    QVERIFY(services.credentials);
    QVERIFY(services.folders);
    QVERIFY(services.sound);
}

void TstPlatformServices::foldersAreBelowTheUsersOwn() {
    const auto folders = createStandardAppFolders();
    // The expected paths are built from the same standard locations at run time, so the test holds
    // for any user and any environment setting.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QVERIFY(!data.isEmpty());
    QCOMPARE(folders->applicationSupportDir(), QDir(data).filePath(QStringLiteral("Velta/velta_kds")));
    QCOMPARE(folders->configDir(), QDir(config).filePath(QStringLiteral("Velta/velta_kds")));
    QCOMPARE(folders->temporaryDir(), QStandardPaths::writableLocation(QStandardPaths::TempLocation));
}

// The bounds are in milliseconds and inclusive; they keep the click shorter than or equal to the
// shortest permitted alert.
void TstPlatformServices::bundledCues_data() {
    QTest::addColumn<QString>("resource");
    QTest::addColumn<int>("minMs");
    QTest::addColumn<int>("maxMs");
    QTest::newRow("alert") << QStringLiteral(":/velta/sounds/alert.wav") << 150 << 800;
    QTest::newRow("click") << QStringLiteral(":/velta/sounds/click.wav") << 10 << 150;
}

// Each cue is a short 16-bit PCM mono WAV that any back end can play.
void TstPlatformServices::bundledCues() {
    QFETCH(QString, resource);
    QFETCH(int, minMs);
    QFETCH(int, maxMs);
    QFile file(resource);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(resource));
    const QByteArray wav = file.readAll();
    // The plain WAV header takes 44 bytes, so this check also covers the fixed offsets read below.
    QVERIFY(wav.size() > 44);
    QCOMPARE(wav.left(4), QByteArray("RIFF"));
    QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
    QCOMPARE(le16(wav, 20), quint16(1));  // PCM
    QCOMPARE(le16(wav, 22), quint16(1));  // mono
    QCOMPARE(le16(wav, 34), quint16(16)); // bits per sample
    const quint32 rate = le32(wav, 24);
    // The data chunk must follow directly after a 16-byte format block; an extra chunk in between
    // would shift it.
    QCOMPARE(wav.mid(36, 4), QByteArray("data"));
    const quint32 dataBytes = le32(wav, 40);
    // The declared length has to account for the rest of the file exactly, so trailing chunks fail
    // too.
    QCOMPARE(qsizetype(44 + dataBytes), wav.size());
    // A 16-bit mono sample takes 2 bytes: 17640 bytes at 44100 Hz are 8820 samples, or 200 ms. The
    // 64-bit type keeps the multiplication by 1000 from overflowing.
    const int ms = int(qint64(dataBytes) / 2 * 1000 / rate);
    QVERIFY2(ms >= minMs && ms <= maxMs, qPrintable(QString::number(ms)));
}

void TstPlatformServices::cuesNeverBlockOrThrow() {
    const auto sound = createSystemSoundPlayer();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 3; ++i) {
        sound->playAlert();
        sound->playClick();
        sound->hapticHeavy();
    }
    // Nine calls share one limit of 2 seconds, which leaves room for a slow start but not for a
    // back end that waits on each call.
    QVERIFY(timer.elapsed() < 2000);
}

QTEST_MAIN(TstPlatformServices)
#include "tst_platform_services.moc"
