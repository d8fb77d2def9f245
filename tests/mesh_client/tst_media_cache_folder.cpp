// The media cache folder: where it goes, what an existing folder contributes to the index, and the
// names assets are stored under.

#include "mesh_client/velta_media_cache_service.h"
#include "support/fake_platform.h"
#include "support/log_capture.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTest>

using namespace velta;

namespace {

// QVERIFY in a helper returns from the helper alone: a failed open marks the test as failed, but
// the caller carries on. The bytes reach the disk when the QFile is destroyed on return.
void touch(const QString& path, const QByteArray& bytes = QByteArray("x")) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// Qt Test pairs extractBasename_data with extractBasename by the _data suffix. The folder tests
// each build their own FakeAppFolders and service, so no index or directory carries over from one
// to the next.
class TstMediaCacheFolder : public QObject {
    Q_OBJECT

private slots:
    void extractBasename_data();
    void extractBasename();
    void folderIsCreatedBelowSupport();
    void existingFilesAreIndexed();
    void vanishedFolderIsRecreated();
    void failureIsLoggedAndRetried();
    void disposedServiceDoesNothing();
};

void TstMediaCacheFolder::extractBasename_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain name") << "logo.png"
                                << "logo.png";
    QTest::newRow("blanks") << "  logo.png \n"
                            << "logo.png";
    QTest::newRow("folders and query") << "media/promo/2024/promo.jpg?v=3"
                                       << "promo.jpg";
    QTest::newRow("fragment") << "banner.webp#top"
                              << "banner.webp";
    // Together with the next row this shows that the name ends at whichever mark comes first, "?"
    // or "#", and that the order of the two does not matter.
    QTest::newRow("query before fragment") << "a.png?x=1#frag"
                                           << "a.png";
    QTest::newRow("fragment before query") << "a.png#frag?x=1"
                                           << "a.png";
    QTest::newRow("absolute URL") << "http://10.0.0.2:8089/api/media/logo.png"
                                  << "logo.png";
    QTest::newRow("windows path") << R"(C:\Velta\media\Logo Final.PNG)"
                                  << "Logo Final.PNG";
    QTest::newRow("mixed separators") << R"(a/b\c.mp4)"
                                      << "c.mp4";
    // Empty segments at the end are skipped, so "media/videos/" gives its last real segment,
    // "videos", and not an empty name.
    QTest::newRow("trailing slash") << "media/videos/"
                                    << "videos";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("only blanks") << "   "
                                 << "";
    QTest::newRow("only separators") << R"(//\\)"
                                     << "";
    QTest::newRow("only a query") << "?v=3"
                                  << "";
    // "." and ".." would name the folder itself or its parent instead of a file in it, so they
    // give no name.
    QTest::newRow("dot") << "."
                         << "";
    QTest::newRow("two dots") << ".."
                              << "";
    // The last segment decides: ".." yields an empty result, with no falling back to the earlier
    // "media".
    QTest::newRow("climbing path") << "media/../.."
                                   << "";
    QTest::newRow("dot file") << ".hidden"
                              << ".hidden";
    QTest::newRow("accents") << "médias/carte été.jpg"
                             << "carte été.jpg";
}

void TstMediaCacheFolder::extractBasename() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(VeltaMediaCacheService::extractBasename(text), expected);
}

// ensureCacheDirectory is a coroutine. waitFor runs the event loop until it finishes, so the lines
// after it see the final state on disk and in the service.
void TstMediaCacheFolder::folderIsCreatedBelowSupport() {
    auto folders = std::make_shared<testing::FakeAppFolders>();
    VeltaMediaCacheService cache(folders);
    const std::optional<QString> dir = QCoro::waitFor(cache.ensureCacheDirectory());
    const QString expected =
        QDir(folders->applicationSupportDir()).filePath(QStringLiteral("velta_media_cache"));
    QCOMPARE(dir, std::optional<QString>(expected));
    QVERIFY(QFileInfo(expected).isDir());
    QCOMPARE(cache.cacheDir(), dir);
    QVERIFY(cache.aliases().isEmpty());
}

// The folder is filled before the service exists, so whatever the index holds afterwards must come
// from reading the disk.
void TstMediaCacheFolder::existingFilesAreIndexed() {
    auto folders = std::make_shared<testing::FakeAppFolders>();
    const QDir dir(QDir(folders->applicationSupportDir()).filePath(QStringLiteral("velta_media_cache")));
    QVERIFY(dir.mkpath(QStringLiteral(".")));
    touch(dir.filePath(QStringLiteral("logo.png")));
    touch(dir.filePath(QStringLiteral("promo été.jpg")));
    touch(dir.filePath(QStringLiteral(".hidden.png")));
    touch(dir.filePath(QStringLiteral("menu.mp4.part"))); // an unfinished download
    // Run through extractBasename, this name is empty, as in the "only a query" row. The file
    // system must allow "?" in names for the file to be created.
    touch(dir.filePath(QStringLiteral("?v=3")));          // no usable name
    QVERIFY(dir.mkpath(QStringLiteral("nested")));        // folders are not assets
    touch(dir.filePath(QStringLiteral("nested/inner.png")));
    // The link points at a file that is indexed itself, yet link.png is absent from the expected
    // index: links are not followed.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("logo.png")), dir.filePath(QStringLiteral("link.png"))));

    VeltaMediaCacheService cache(folders);
    QVERIFY(QCoro::waitFor(cache.ensureCacheDirectory()).has_value());

    QHash<QString, QString> expected;
    expected.insert(QStringLiteral("logo.png"), dir.filePath(QStringLiteral("logo.png")));
    expected.insert(QStringLiteral("promo été.jpg"), dir.filePath(QStringLiteral("promo été.jpg")));
    expected.insert(QStringLiteral(".hidden.png"), dir.filePath(QStringLiteral(".hidden.png")));
    // Comparing the whole hash also catches entries that should not be there, such as the .part
    // file, the link or anything from the nested folder.
    QCOMPARE(cache.aliases(), expected);
}

void TstMediaCacheFolder::vanishedFolderIsRecreated() {
    auto folders = std::make_shared<testing::FakeAppFolders>();
    VeltaMediaCacheService cache(folders);
    const std::optional<QString> dir = QCoro::waitFor(cache.ensureCacheDirectory());
    QVERIFY(dir.has_value());
    // The service still remembers the path at this point. The second call must therefore look at
    // the disk again, since returning the remembered value would leave the folder missing.
    QVERIFY(QDir(*dir).removeRecursively());
    QCOMPARE(QCoro::waitFor(cache.ensureCacheDirectory()), dir);
    QVERIFY(QFileInfo(*dir).isDir());
}

void TstMediaCacheFolder::failureIsLoggedAndRetried() {
    auto folders = std::make_shared<testing::FakeAppFolders>();
    // A file where the support folder should be: nothing can be created below it.
    touch(folders->applicationSupportDir());
    VeltaMediaCacheService cache(folders);

    // Capturing starts after the service is built, so the single expected line belongs to the
    // failed call below.
    testing::LogCapture log;
    QVERIFY(!QCoro::waitFor(cache.ensureCacheDirectory()).has_value());
    QCOMPARE(log.lines().size(), 1);
    QVERIFY2(log.lines().first().startsWith(
                 QStringLiteral("[VeltaMediaCache] Unable to initialize cache directory: ")),
             qPrintable(log.text()));
    // A failed attempt must leave no path behind, otherwise the next call could take the folder
    // for ready.
    QVERIFY(!cache.cacheDir().has_value());

    // With the blocking file gone, the same service object must succeed, which shows that a
    // failure is not final.
    QVERIFY(QFile::remove(folders->applicationSupportDir()));
    QVERIFY(QCoro::waitFor(cache.ensureCacheDirectory()).has_value());
}

void TstMediaCacheFolder::disposedServiceDoesNothing() {
    auto folders = std::make_shared<testing::FakeAppFolders>();
    VeltaMediaCacheService cache(folders);
    // The second call checks that disposing twice is harmless.
    cache.dispose();
    cache.dispose();
    QVERIFY(cache.isDisposed());
    QVERIFY(!QCoro::waitFor(cache.ensureCacheDirectory()).has_value());
    // The support folder itself is still absent, so neither the constructor nor the call after
    // dispose touched the disk.
    QVERIFY(!QDir(folders->applicationSupportDir()).exists());
}

// The tests need an event loop but no windows, so a QCoreApplication is enough. The .moc include
// below is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstMediaCacheFolder)
#include "tst_media_cache_folder.moc"
