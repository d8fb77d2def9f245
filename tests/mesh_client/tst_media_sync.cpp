// The media cache: manifest entries, when a cached file is still good, downloads and their checks, the
// names a manifest may use, and how many downloads run at once.

#include "core/models/json_readers.h"
#include "core/models/media_asset_ref.h"
#include "mesh_client/velta_media_cache_service.h"
#include "mesh_client/velta_satellite_client.h"
#include "support/fake_platform.h"
#include "support/log_capture.h"
#include "support/satellite_client_peer.h"
#include "support_canned_http_server.h"
#include "velta_master_simulator.h"

#include <QCoroTask>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace velta;
using velta::testing::CannedHttpServer;
using velta::testing::CannedReply;
using velta::testing::CannedRequest;

namespace bj = boost::json;
namespace jr = velta::json_readers;

namespace {

// Gives 64 lower-case hex characters. Rows that need another spelling change the case themselves.
QString sha(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Text that does not parse, or whose top level is not an object, becomes an empty object. A typo
// in a test row would therefore behave like the "empty" row instead of stopping the test.
bj::object parseObject(const QByteArray& json) {
    std::optional<bj::value> parsed = jr::parseJson(QString::fromUtf8(json));
    return parsed.has_value() && parsed->is_object() ? parsed->as_object() : bj::object{};
}

// A missing file and an empty one both read as empty bytes, so tests that care about the
// difference ask QFile::exists.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first, because tests plant files before the service has made its
// cache folder. Truncate makes sure nothing of a longer earlier file remains.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The defaults stand for a manifest entry that gives neither digest nor size nor URL. originalPath
// is not a parameter; the urls test sets it afterwards.
MediaAssetRef ref(const QString& filename, const QString& digest = {}, qint64 size = 0,
                  const QString& url = {}) {
    MediaAssetRef r;
    r.filename = filename;
    r.sha256 = digest;
    r.sizeBytes = size;
    r.relativeUrl = url;
    return r;
}

// Holds both an identity header and the lease, so that the urls test can tell which of the two is
// sent to a server other than the master.
const HttpHeaders kHeaders = {{"X-Velta-Device-Id", "dev-1"}, {"Authorization", "Bearer lease-token"}};

// A service on its own fake folders. The member initializers run before the constructor body, so
// folders is ready when the service is built from it. Tests may replace service and keep the same
// folders.
struct Cache {
    Cache() {
        VeltaMediaCacheService::Timings timings;
        timings.downloadTimeout = std::chrono::milliseconds(3000);
        service = std::make_unique<VeltaMediaCacheService>(folders, timings);
    }
    // Works the path out from the fake folders instead of asking the service, so files can be
    // placed there before the service has run.
    QString folder() const {
        return QDir(folders->applicationSupportDir()).filePath(VeltaMediaCacheService::cacheFolderName());
    }
    QString file(const QString& name) const { return QDir(folder()).filePath(name); }

    std::shared_ptr<testing::FakeAppFolders> folders = std::make_shared<testing::FakeAppFolders>();
    std::unique_ptr<VeltaMediaCacheService> service;
};

} // namespace

// Most tests drive the service directly against a canned server on the local machine;
// simulatorManifestIsCached and clientKeepsUsableEntriesOnly go through the satellite client
// instead. Server and client share one thread, so a test has to keep the event loop running, with
// waitFor or the QTRY macros, for either side to make progress.
class TstMediaSync : public QObject {
    Q_OBJECT

private slots:
    void manifestEntry_data();
    void manifestEntry();
    void verifySha256_data();
    void verifySha256();
    void fileNames_data();
    void fileNames();
    void simulatorManifestIsCached();
    void cachedCopy_data();
    void cachedCopy();
    void digestMismatchKeepsTheOldFile();
    void urls_data();
    void urls();
    void failuresAreLoggedAndSkipped();
    void cutBodyKeepsTheCachedCopy();
    void atMostFourDownloadsAtOnce();
    void clientKeepsUsableEntriesOnly();
    void disposeEndsRunningDownloads();
};

void TstMediaSync::manifestEntry_data() {
    QTest::addColumn<QByteArray>("json");
    // Compared as text, so the order of the keys counts as well as their values.
    QTest::addColumn<QByteArray>("written"); // toJson

    // The unknown key "x" is dropped, and the keys come out in a fixed order that differs from the
    // input.
    QTest::newRow("complete")
        << QByteArray(
               R"({"original_path":"C:\\media\\logo.png","relative_url":"/api/media/logo.png","size_bytes":2048,"sha256":"AB","filename":"logo.png","x":1})")
        << QByteArray(
               R"({"filename":"logo.png","sha256":"AB","size_bytes":2048,"relative_url":"/api/media/logo.png","original_path":"C:\\media\\logo.png"})");
    QTest::newRow("empty")
        << QByteArray("{}")
        << QByteArray(R"({"filename":"","sha256":"","size_bytes":0,"relative_url":"","original_path":""})");
    // Reading is lenient: the number 12 becomes the text "12", the padded text " 77 " becomes the
    // number 77, and null becomes an empty text.
    QTest::newRow("size as text, texts from numbers")
        << QByteArray(R"({"filename":12,"size_bytes":" 77 ","sha256":null})")
        << QByteArray(
               R"({"filename":"12","sha256":"","size_bytes":77,"relative_url":"","original_path":""})");
    // A fraction is not rounded: 12.5 becomes 0, the same value as a size that is absent.
    QTest::newRow("size that is no integer")
        << QByteArray(R"({"size_bytes":12.5})")
        << QByteArray(R"({"filename":"","sha256":"","size_bytes":0,"relative_url":"","original_path":""})");
    QTest::newRow("size unreadable")
        << QByteArray(R"({"size_bytes":"big"})")
        << QByteArray(R"({"filename":"","sha256":"","size_bytes":0,"relative_url":"","original_path":""})");
}

void TstMediaSync::manifestEntry() {
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, written);
    const MediaAssetRef parsed = MediaAssetRef::fromJson(parseObject(json));
    QCOMPARE(QByteArray::fromStdString(bj::serialize(parsed.toJson())), written);
    // Reading back what was written must give an equal entry, so writing loses nothing that
    // reading had kept.
    QCOMPARE(MediaAssetRef::fromJson(parsed.toJson()), parsed);
}

void TstMediaSync::verifySha256_data() {
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("valid");
    const QString digest = sha("logo");
    // A digest that is absent or blank leaves nothing to compare with, so the check passes.
    // Manifests without digests stay usable this way.
    QTest::newRow("not given") << "" << true;
    QTest::newRow("blank") << "   " << true;
    QTest::newRow("equal") << digest << true;
    QTest::newRow("upper case, padded") << "  " + digest.toUpper() + " " << true;
    QTest::newRow("other bytes") << sha("logo2") << false;
    // 60 of the 64 characters agree, but a matching prefix is not enough.
    QTest::newRow("truncated") << digest.left(60) << false;
}

void TstMediaSync::verifySha256() {
    QFETCH(QString, expected);
    QFETCH(bool, valid);
    QCOMPARE(VeltaMediaCacheService::verifySha256("logo", expected), valid);
}

// A manifest's name must stay a plain file of the cache folder, on Windows too.
void TstMediaSync::fileNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");
    QTest::newRow("plain") << "logo.png" << true;
    QTest::newRow("accents and spaces") << "promo été 2024.jpg" << true;
    // Device names are matched as a whole: "console" merely begins with "con", and COM10 lies
    // beyond the single-digit ports, so both stay allowed.
    QTest::newRow("device-like but longer") << "console.png" << true;
    QTest::newRow("COM10 is no device") << "COM10.png" << true;
    QTest::newRow("drive or stream") << "logo.png:Zone.Identifier" << false;
    QTest::newRow("drive letter") << "C:logo.png" << false;
    QTest::newRow("device") << "CON" << false;
    // Windows treats a device name as the device even with an extension, so the part before the
    // dot is compared, without regard to case.
    QTest::newRow("device in lower case with extension") << "nul.png" << false;
    // The space before the dot must not hide the device: "aux .txt" counts as "aux".
    QTest::newRow("device before spaces") << "aux .txt" << false;
    QTest::newRow("numbered device") << "com1.jpg" << false;
    QTest::newRow("printer port") << "LPT9" << false;
    QTest::newRow("console input") << "CONIN$" << false;
    // Windows drops trailing dots and spaces, so such a file would end up under a different name
    // than the one recorded.
    QTest::newRow("trailing dot") << "logo." << false;
    QTest::newRow("trailing space") << "logo.png " << false;
    QTest::newRow("control character") << "lo\tgo.png" << false;
    QTest::newRow("pipe") << "a|b.png" << false;
    QTest::newRow("quote") << "a\"b.png" << false;
}

void TstMediaSync::fileNames() {
    QFETCH(QString, name);
    QFETCH(bool, safe);
    QCOMPARE(VeltaMediaCacheService::isSafeCacheFileName(name), safe);
    // Names that pass are done here. The refused ones also go through a download, to show that
    // downloadAsset applies the same check.
    if (safe) {
        return;
    }
    // Refused before any request, with a line saying why.
    CannedHttpServer server;
    QVERIFY(server.listen());
    Cache cache;
    testing::LogCapture log;
    // The name is wrapped in a path and a query, so the check has to work on the extracted name:
    // "CON" arrives as "media/CON?v=1". The suffix also protects the trailing space of "logo.png
    // ", which would be trimmed if it ended the text.
    QCOMPARE(QCoro::waitFor(cache.service->downloadAsset(
                 ref(QStringLiteral("media/") + name + QStringLiteral("?v=1")), kHeaders, server.baseUrl())),
             std::nullopt);
    QVERIFY(server.requests.isEmpty());
    QVERIFY(log.contains(QStringLiteral("[VeltaMediaCache] Unsafe file name skipped: ") + name));
    // Neither a finished file nor a .part file may appear. A folder that was never created lists
    // as empty too, so both outcomes pass.
    QCOMPARE(QDir(cache.folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
}

void TstMediaSync::simulatorManifestIsCached() {
    sim::MasterSimConfig config;
    // Port 0 lets the system pick a free port, so parallel runs do not collide. The real number is
    // read from simulator.port() after the start.
    config.port = 0;
    config.announce = false;
    sim::VeltaMasterSimulator simulator(config);
    QString error;
    QVERIFY2(simulator.start(&error), qPrintable(error));

    testing::FakePlatform fake = testing::makeFakePlatformServices();
    VeltaSatelliteClient client(fake.services);
    VeltaSatelliteClientTestPeer peer(client);
    // The peer writes address, port and lease straight into the client, so no pairing has to run
    // first. The lease is issued for this client's own device id.
    peer.masterIp() = QStringLiteral("127.0.0.1");
    peer.masterPort() = simulator.port();
    const QString token = simulator.issueLease(client.deviceId()).token;
    peer.leaseToken() = token;
    QSignalSpy changed(&client, &VeltaSatelliteClient::changed);

    const bj::array manifest = simulator.snapshot().at("media_manifest").as_array();
    // Guards against a simulator with an empty manifest, for which the sync would have nothing to
    // prove.
    QCOMPARE(manifest.size(), std::size_t(2));
    peer.parseAndSyncMediaManifest(manifest);
    // The sync runs on after the call returns, and the changed signal is the sign that it has
    // finished. Reading the folder earlier could find it incomplete.
    QTRY_COMPARE(changed.size(), 1);

    const QString folder = *client.mediaCache()->cacheDir();
    for (const QString& name : simulator.media().names()) {
        const QString path = QDir(folder).filePath(name);
        QCOMPARE(readAll(path), simulator.media().read(name).value());
        // Screens may refer to an asset by its bare name, by its server path or by the short media
        // path. The three spellings must lead to the same file.
        QCOMPARE(client.mediaCache()->aliases().value(name), path);
        QCOMPARE(client.mediaCache()->aliases().value(QStringLiteral("/api/media/") + name), path);
        QCOMPARE(client.mediaCache()->aliases().value(QStringLiteral("media/") + name), path);
        const QList<sim::SimRequestRecord> requests =
            simulator.requestsTo(QStringLiteral("/api/media/") + name);
        // One request per asset, even though three names lead to it.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().header("Authorization"), "Bearer " + token.toUtf8());
        QCOMPARE(requests.first().header("X-Velta-App-Type"), QByteArray("kds"));
        // A GET without a body has no content to describe.
        QVERIFY(!requests.first().hasHeader("Content-Type"));
    }
    QCOMPARE(QDir(folder).entryList({QStringLiteral("*.part")}, QDir::Files), QStringList{});

    // Already here and valid: a second manifest downloads nothing.
    simulator.clearRequests();
    peer.parseAndSyncMediaManifest(manifest);
    // The spy keeps counting, so 2 means one signal per sync. The signal comes even when nothing
    // had to be fetched.
    QTRY_COMPARE(changed.size(), 2);
    QVERIFY(simulator.requests().isEmpty());
    client.dispose();
}

// When a cached copy counts as good (no request), and when it is fetched again.
void TstMediaSync::cachedCopy_data() {
    QTest::addColumn<QByteArray>("cached"); // "<none>": no file
    QTest::addColumn<QString>("digest");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("downloaded");

    const QByteArray current = "current bytes";
    // The digest outranks the size: 999 is wrong for these 13 bytes, yet the copy is kept because
    // the digest matches, in upper case too.
    QTest::newRow("digest matches") << current << sha(current).toUpper() << qint64(999) << false;
    QTest::newRow("digest differs") << QByteArray("stale") << sha(current) << qint64(0) << true;
    // Without a digest the size decides: 13 bytes held against 13 announced is good, while the 5
    // bytes of "stale" in the next row are not.
    QTest::newRow("no digest, size matches") << current << QString() << qint64(current.size()) << false;
    QTest::newRow("no digest, size differs")
        << QByteArray("stale") << QString() << qint64(current.size()) << true;
    // With neither digest nor size there is nothing to compare, so any copy that is not empty is
    // accepted. The empty file in the next row is fetched again, and its size of -1 counts as not
    // given.
    QTest::newRow("nothing given, not empty") << QByteArray("anything") << QString() << qint64(0) << false;
    QTest::newRow("nothing given, empty file") << QByteArray("") << QString() << qint64(-1) << true;
    QTest::newRow("no file") << QByteArray("<none>") << sha(current) << qint64(0) << true;
    // An unfinished download left behind is not a cached copy.
    QTest::newRow("only a .part file") << QByteArray("<part>") << sha(current) << qint64(0) << true;
}

void TstMediaSync::cachedCopy() {
    QFETCH(QByteArray, cached);
    QFETCH(QString, digest);
    QFETCH(qint64, size);
    QFETCH(bool, downloaded);

    const QByteArray current = "current bytes";
    CannedHttpServer server;
    QVERIFY(server.listen());
    // The server has the right bytes ready in each row, so the number of requests alone tells
    // whether the cached copy was trusted.
    server.handler = [&](const CannedRequest&) {
        return std::optional<CannedReply>(CannedReply{200, "image/png", current});
    };
    Cache cache;
    if (cached == "<part>") {
        // The partial file holds exactly the wanted bytes. A request is still expected, so the
        // content of a .part file is not even considered.
        writeFile(cache.file(QStringLiteral("logo.png.part")), current);
    } else if (cached != "<none>") {
        writeFile(cache.file(QStringLiteral("logo.png")), cached);
    }

    const std::optional<QString> path = QCoro::waitFor(cache.service->downloadAsset(
        ref(QStringLiteral("logo.png"), digest, size), kHeaders, server.baseUrl()));
    // The result is the same path whether the file was fetched or already there; callers cannot
    // tell the two apart.
    QCOMPARE(path, std::optional<QString>(cache.file(QStringLiteral("logo.png"))));
    QCOMPARE(server.requests.size(), downloaded ? 1 : 0);
    if (downloaded) {
        QCOMPARE(readAll(*path), current);
        QVERIFY(!QFile::exists(*path + QStringLiteral(".part")));
    }
    // A copy that needed no request must be indexed as well, or lookups would miss it.
    QCOMPARE(cache.service->aliases().value(QStringLiteral("logo.png")), *path);
}

void TstMediaSync::digestMismatchKeepsTheOldFile() {
    const QByteArray wanted = "new banner";
    CannedHttpServer server;
    QVERIFY(server.listen());
    server.handler = [](const CannedRequest&) {
        // The reply is a normal 200, so the digest is the one thing that can reveal the wrong
        // bytes.
        return std::optional<CannedReply>(CannedReply{200, "image/png", "corrupted on the way"});
    };
    Cache cache;
    writeFile(cache.file(QStringLiteral("banner.png")), "old banner");

    testing::LogCapture log;
    // The count is 0 although an old file remains: a copy that does not match the manifest is not
    // reported as available.
    QCOMPARE(QCoro::waitFor(cache.service->syncManifest({ref(QStringLiteral("banner.png"), sha(wanted))},
                                                        kHeaders, server.baseUrl())),
             0);
    // One request means that a failed check is not repeated within the same sync.
    QCOMPARE(server.requests.size(), 1);
    // The new bytes must be checked before they replace anything, otherwise the old banner would
    // be lost along with the bad download.
    QCOMPARE(readAll(cache.file(QStringLiteral("banner.png"))), QByteArray("old banner"));
    QVERIFY(!QFile::exists(cache.file(QStringLiteral("banner.png.part"))));
    QVERIFY(log.contains(QStringLiteral("[VeltaMediaCache] SHA-256 verification failed for banner.png")));
}

// Where a file is fetched from, and under which name it is kept.
void TstMediaSync::urls_data() {
    QTest::addColumn<QString>("filename");
    QTest::addColumn<QString>("originalPath");
    // Placeholders are needed because the ports are known only once the servers listen; urls()
    // fills them in.
    QTest::addColumn<QString>("relativeUrl"); // $BASE: the server's address; $OTHER: another server's
    QTest::addColumn<QString>("base");        // $BASE as given to the sync
    QTest::addColumn<QByteArray>("target");   // request line target at the server that answers
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("otherServer");

    // The request encodes the name as UTF-8 percent escapes, a space as %20 and "é" as %C3%A9,
    // while the file on disk keeps the readable name.
    QTest::newRow("fallback path, name encoded")
        << "promo été.jpg"
        << ""
        << ""
        << "$BASE" << QByteArray("/api/media/promo%20%C3%A9t%C3%A9.jpg") << "promo été.jpg" << false;
    QTest::newRow("name from a path with a query")
        << "assets/2024/promo.jpg?v=3"
        << ""
        << ""
        << "$BASE" << QByteArray("/api/media/promo.jpg") << "promo.jpg" << false;
    // With no filename given, the last segment of the original path supplies the name, here across
    // Windows separators.
    QTest::newRow("name from the original path")
        << ""
        << "C:\\Velta\\media\\logo.png"
        << ""
        << "$BASE" << QByteArray("/api/media/logo.png") << "logo.png" << false;
    // Base and path are joined with exactly one slash, wherever it was written: "$BASE/" plus
    // "media/logo.png" asks for "/media/logo.png".
    QTest::newRow("relative url without slash, base with one")
        << "logo.png"
        << ""
        << "media/logo.png"
        << "$BASE/" << QByteArray("/media/logo.png") << "logo.png" << false;
    QTest::newRow("relative url with slash, base padded")
        << "logo.png"
        << ""
        << "  /files/logo.png  "
        << "  $BASE  " << QByteArray("/files/logo.png") << "logo.png" << false;
    // The scheme is recognised in capitals too. The URL's own last segment, "y.png", does not
    // matter for storage, because the filename takes precedence.
    QTest::newRow("absolute url in capitals, same server")
        << "logo.png"
        << ""
        << "HTTP://$BASE_HOST/x/y.png"
        << "$BASE" << QByteArray("/x/y.png") << "logo.png" << false;
    QTest::newRow("absolute url of another server")
        << "logo.png"
        << ""
        << "http://$OTHER/cdn/logo.png"
        << "$BASE" << QByteArray("/cdn/logo.png") << "logo.png" << true;
}

void TstMediaSync::urls() {
    QFETCH(QString, filename);
    QFETCH(QString, originalPath);
    QFETCH(QString, relativeUrl);
    QFETCH(QString, base);
    QFETCH(QByteArray, target);
    QFETCH(QString, stored);
    QFETCH(bool, otherServer);

    CannedHttpServer server;
    CannedHttpServer other;
    QVERIFY(server.listen());
    QVERIFY(other.listen());
    const auto fill = [&](QString text) {
        // $BASE_HOST has to be replaced before $BASE, which is its beginning. The other way round,
        // "$BASE_HOST" would turn into the base URL followed by "_HOST".
        return text.replace(QLatin1String("$BASE_HOST"), QStringLiteral("127.0.0.1:%1").arg(server.port()))
            .replace(QLatin1String("$BASE"), server.baseUrl())
            .replace(QLatin1String("$OTHER"), QStringLiteral("127.0.0.1:%1").arg(other.port()));
    };
    MediaAssetRef asset = ref(filename, {}, 0, fill(relativeUrl));
    asset.originalPath = originalPath;
    Cache cache;

    const std::optional<QString> path =
        QCoro::waitFor(cache.service->downloadAsset(asset, kHeaders, fill(base)));
    QCOMPARE(path, std::optional<QString>(cache.file(stored)));
    CannedHttpServer& answering = otherServer ? other : server;
    QCOMPARE(answering.requests.size(), 1);
    QCOMPARE((otherServer ? server : other).requests.size(), 0);
    const CannedRequest& request = answering.requests.first();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.target, target);
    QCOMPARE(request.header("X-Velta-Device-Id"), std::optional<QByteArray>("dev-1"));
    // The lease goes to the master register only.
    QCOMPARE(request.header("Authorization").has_value(), !otherServer);
    // Every known name of the asset leads to the file.
    QCOMPARE(cache.service->aliases().value(stored), *path);
    // The alias is stored under the trimmed URL: "  /files/logo.png  " is looked up as
    // "/files/logo.png".
    if (!asset.relativeUrl.trimmed().isEmpty()) {
        QCOMPARE(cache.service->aliases().value(asset.relativeUrl.trimmed()), *path);
    }
    if (!originalPath.isEmpty()) {
        QCOMPARE(cache.service->aliases().value(originalPath), *path);
    }
}

void TstMediaSync::failuresAreLoggedAndSkipped() {
    CannedHttpServer server;
    QVERIFY(server.listen());
    server.handler = [](const CannedRequest& request) -> std::optional<CannedReply> {
        if (request.target.endsWith("missing.png")) {
            return CannedReply{404, "application/json", R"({"error_code":"MEDIA_NOT_FOUND"})"};
        }
        if (request.target.endsWith("slow.png")) {
            // No reply at all: the request stays open until the client's own timeout ends it.
            return std::nullopt;
        }
        if (request.target.endsWith("partial.png")) {
            return CannedReply{206, "image/png", "part"};
        }
        return CannedReply{200, "image/png", "fine"};
    };
    Cache cache;
    VeltaMediaCacheService::Timings timings;
    // Shortened from the 3000 ms of Cache, because this test has to sit through a real timeout.
    // The replacement uses the same folders, so cache.file() still points to the right place.
    timings.downloadTimeout = std::chrono::milliseconds(300);
    cache.service = std::make_unique<VeltaMediaCacheService>(cache.folders, timings);

    testing::LogCapture log;
    const QList<MediaAssetRef> refs = {ref(QStringLiteral("missing.png")), ref(QStringLiteral("slow.png")),
                                       ref(QStringLiteral("..")), ref(QStringLiteral("partial.png")),
                                       ref(QStringLiteral("ok.png"))};
    // Of the five entries, ok.png alone counts. The failures before it in the list must not stop
    // it from being fetched.
    QCOMPARE(QCoro::waitFor(cache.service->syncManifest(refs, kHeaders, server.baseUrl())), 1);
    QVERIFY(log.contains(QStringLiteral("[VeltaMediaCache] HTTP 404 downloading missing.png from ") +
                         server.baseUrl() + QStringLiteral("/api/media/missing.png")));
    // 206 is a success status, but it announces just a part of the file, so storing the body would
    // leave a truncated asset.
    QVERIFY(log.contains(QStringLiteral("[VeltaMediaCache] HTTP 206 downloading partial.png from ")));
    QVERIFY(log.contains(QStringLiteral("[VeltaMediaCache] Download failed for slow.png: ")));
    QCOMPARE(readAll(cache.file(QStringLiteral("ok.png"))), QByteArray("fine"));
    // Listing the folder proves that no failed download left a file behind, finished or partial.
    QCOMPARE(QDir(cache.folder()).entryList(QDir::Files), QStringList{QStringLiteral("ok.png")});
    // ".." has no name to store it under: it is skipped without a request.
    QCOMPARE(server.requests.size(), 4);
    // No line carries the lease.
    QVERIFY(!log.contains(QStringLiteral("lease-token")));
}

// The connection drops after the status and part of the body: the download failed, and the copy already
// in the cache stays as it was.
void TstMediaSync::cutBodyKeepsTheCachedCopy() {
    // A raw socket server is used because the reply has to announce more bytes than it sends.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
        QTcpSocket* socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            // The blank line ends the request headers; replying before it would answer a request
            // that is still being sent.
            if (!socket->readAll().contains("\r\n\r\n")) {
                return;
            }
            // Announces 100 bytes but sends 10 and then closes, so the client can tell from
            // Content-Length that the body is incomplete.
            socket->write(
                "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 100\r\n\r\n0123456789");
            socket->flush();
            socket->disconnectFromHost();
        });
    });
    Cache cache;
    // Creates the folder, which the plain QFile below does not do for itself.
    QVERIFY(QCoro::waitFor(cache.service->ensureCacheDirectory()));
    QFile old(cache.file(QStringLiteral("logo.png")));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old logo");
    // Closed before the sync so that the 8 bytes are on disk when the size is compared.
    old.close();

    testing::LogCapture log;
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
    // The announced size differs from the copy held, so it is fetched again.
    const QList<MediaAssetRef> refs = {ref(QStringLiteral("logo.png"), {}, 100)};
    // waitFor runs the event loop of this thread, which also serves the socket handlers above. A
    // plain blocking wait would stop the server as well.
    QCOMPARE(QCoro::waitFor(cache.service->syncManifest(refs, kHeaders, base)), 0);
    QVERIFY(log.contains(QStringLiteral("[VeltaMediaCache] Download failed for logo.png: network error")));
    QCOMPARE(readAll(cache.file(QStringLiteral("logo.png"))), QByteArray("old logo"));
    QCOMPARE(QDir(cache.folder()).entryList(QDir::Files), QStringList{QStringLiteral("logo.png")});
}

void TstMediaSync::atMostFourDownloadsAtOnce() {
    CannedHttpServer server;
    QVERIFY(server.listen());
    // An empty reply keeps the request open at the server until releaseHeld, so the requests
    // waiting at any moment can be counted.
    server.handler = [](const CannedRequest&) { return std::optional<CannedReply>(); };
    Cache cache;
    QList<MediaAssetRef> refs;
    for (int i = 0; i < 10; ++i) {
        refs.append(ref(QStringLiteral("asset%1.png").arg(i)));
    }
    std::optional<int> available;
    // The coroutine reaches its captures through the lambda object, so sync has to outlive the
    // running task. Both are locals of the test, as are the variables they refer to.
    auto sync = [&]() -> QCoro::Task<void> {
        auto syncing = cache.service->syncManifest(refs, kHeaders, server.baseUrl());
        available = co_await std::move(syncing);
    };
    // The task starts at once and returns at its first wait. It is kept in a variable so the test
    // can steer the server while the sync is under way.
    QCoro::Task<void> running = sync();

    // Ten assets in groups of at most four: 4 + 4 + 2.
    for (const int batch : {4, 4, 2}) {
        QTRY_COMPARE(server.heldCount(), batch);
        // The next batch waits for the whole of this one.
        QTest::qWait(100);
        QCOMPARE(server.heldCount(), batch);
        // Answers the whole group together; the sync can then move on to the next one.
        server.releaseHeld(CannedReply{200, "image/png", "bytes"});
    }
    QTRY_VERIFY(available.has_value());
    QCOMPARE(*available, 10);
    // The peak also covers moments between the samples taken in the loop above.
    QCOMPARE(server.peakHeld, 4);
    QStringList order;
    for (const CannedRequest& request : server.requests) {
        // Cuts off "/api/media/", which is 11 characters long, and leaves the file name.
        order.append(QString::fromLatin1(request.target.mid(11)));
    }
    QStringList expected;
    for (const MediaAssetRef& r : refs) {
        expected.append(r.filename);
    }
    // Batches follow the list, whatever the order inside one.
    QCOMPARE(QSet<QString>(order.begin(), order.begin() + 4),
             QSet<QString>(expected.begin(), expected.begin() + 4));
    // Compared as sets, because downloads of one group may reach the server in any order. The last
    // two requests must be for the last two entries.
    QCOMPARE(QSet<QString>(order.begin() + 8, order.end()),
             QSet<QString>(expected.begin() + 8, expected.end()));
}

void TstMediaSync::clientKeepsUsableEntriesOnly() {
    CannedHttpServer server;
    QVERIFY(server.listen());
    server.handler = [](const CannedRequest&) {
        return std::optional<CannedReply>(CannedReply{200, "image/png", "x"});
    };
    testing::FakePlatform fake = testing::makeFakePlatformServices();
    VeltaSatelliteClient client(fake.services);
    VeltaSatelliteClientTestPeer peer(client);
    QSignalSpy changed(&client, &VeltaSatelliteClient::changed);
    // Seven entries, two of them usable. The number, the bare text and null are not objects, the
    // fourth has blank names, and the fifth has a digest but no name. The last one has just an
    // original path, which is enough to derive "banner.png".
    const std::optional<bj::value> manifest = jr::parseJson(QStringLiteral(
        R"([1, "logo.png", null, {"filename":"  ","original_path":"   "}, {"sha256":"ab"},
            {"filename":"logo.png"}, {"original_path":"D:/media/banner.png"}])"));
    QVERIFY(manifest.has_value());

    // Without a master register nothing is fetched.
    peer.parseAndSyncMediaManifest(manifest->as_array());
    // Nothing signals that a sync was not started, so the test gives a stray request some time to
    // arrive.
    QTest::qWait(50);
    QVERIFY(server.requests.isEmpty());

    peer.masterIp() = QStringLiteral("127.0.0.1");
    peer.masterPort() = server.port();
    peer.parseAndSyncMediaManifest(manifest->as_array());
    // The spy has been counting since before the first call, so a total of 1 also shows that the
    // call without a master emitted nothing.
    QTRY_COMPARE(changed.size(), 1);
    QCOMPARE(server.requests.size(), 2);
    QStringList targets = {QString::fromLatin1(server.requests[0].target),
                           QString::fromLatin1(server.requests[1].target)};
    // Both downloads run at the same time and may arrive in either order, so the targets are
    // sorted before comparing.
    targets.sort();
    QCOMPARE(targets, (QStringList{"/api/media/banner.png", "/api/media/logo.png"}));
    client.dispose();
}

void TstMediaSync::disposeEndsRunningDownloads() {
    CannedHttpServer server;
    QVERIFY(server.listen());
    server.handler = [](const CannedRequest&) { return std::optional<CannedReply>(); };
    Cache cache;
    QList<MediaAssetRef> refs;
    // Six assets, so that four are running and two still waiting when the service is disposed.
    for (int i = 0; i < 6; ++i) {
        refs.append(ref(QStringLiteral("asset%1.png").arg(i)));
    }
    std::optional<int> available;
    auto sync = [&]() -> QCoro::Task<void> {
        auto syncing = cache.service->syncManifest(refs, kHeaders, server.baseUrl());
        available = co_await std::move(syncing);
    };
    QCoro::Task<void> running = sync();
    QTRY_COMPARE(server.heldCount(), 4);
    cache.service->dispose();
    // Disposing must let the waiting coroutine finish. The server never answers here, so a sync
    // that kept waiting for its replies would not return in time.
    QTRY_VERIFY(available.has_value());
    QCOMPARE(*available, 0);
    // Still the four from the first group: the two waiting assets were not started after dispose.
    QCOMPARE(server.requests.size(), 4);
    // A download asked for after dispose ends with no path instead of starting new work.
    QCOMPARE(QCoro::waitFor(
                 cache.service->downloadAsset(ref(QStringLiteral("late.png")), kHeaders, server.baseUrl())),
             std::nullopt);
}

// Network and coroutines need an event loop but no display, so the tests also run on machines
// without a screen.
QTEST_GUILESS_MAIN(TstMediaSync)
#include "tst_media_sync.moc"
