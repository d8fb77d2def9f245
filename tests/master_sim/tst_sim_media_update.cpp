// Media files and the offered update: digests that match what is served, refusals, and an archive
// that tar unpacks.

#include "sim_test_helpers.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace velta::sim;
using namespace velta::sim::testing;

namespace {

// Drives a running simulator over HTTP and checks the bytes and headers that arrive against the
// digests, sizes and names the simulator publishes. Media requests carry a lease, while the update
// manifest and its download are fetched without one. The digest helper links the two sides: it
// hashes a received body so that the result can be compared with the text in a manifest. The
// archive checks hand the bytes to the system's tar command, so tar must be on the path. One slot
// builds an update package directly, with no simulator.
QString sha256(const QByteArray& bytes) {
    // toHex() gives lower-case digits and the comparisons are exact, so a manifest digest in upper
    // case would fail.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

bool writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    // Comparing the count catches a short write as well as a failed one, which returns -1. The
    // file is closed when f goes out of scope, so the content is complete on disk before a caller
    // reads it.
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Runs tar on the archive; its listing ("tar -tzvf"), empty when tar refused it.
QString tarListing(const QByteArray& archive, const QString& folder) {
    const QString path = folder + QStringLiteral("/update.tar.gz");
    if (!writeFile(path, archive)) {
        return {};
    }
    QProcess tar;
    tar.start(QStringLiteral("tar"), {QStringLiteral("-tzvf"), path});
    tar.waitForFinished(10000);
    // An empty listing is enough to signal failure, because the caller's contains() checks then
    // fail.
    return tar.exitCode() == 0 ? QString::fromUtf8(tar.readAllStandardOutput()) : QString();
}

} // namespace

// Each slot creates its own simulator or package, so a mode set in one, such as corrupt media,
// does not leak into the next. Only the HTTP client is shared.
class TstSimMediaUpdate : public QObject {
    Q_OBJECT

    HttpClient _http;

private Q_SLOTS:
    void builtInMediaMatchItsManifest() {
        auto sim = startSimulator();
        QVERIFY(sim);
        const QString token = sim->issueLease(QStringLiteral("kds-1")).token;
        const bj::object snapshot = sim->snapshot();
        const bj::array* manifest = arrayMember(snapshot, "media_manifest");
        // With no media folder configured there are two built-in entries. Checking the count also
        // keeps the loop below from passing on an empty manifest.
        QVERIFY(manifest && manifest->size() == 2);
        for (const auto& v : *manifest) {
            const bj::object& entry = v.as_object();
            const auto r = _http.get(sim->baseUrl() + trimmedString(entry, "relative_url"),
                                     authHeaders(token, QStringLiteral("kds-1")));
            QCOMPARE(r.status, 200);
            QCOMPARE(sha256(r.body), trimmedString(entry, "sha256"));
            QCOMPARE(r.body.size(), *integerMember(entry, "size_bytes"));
        }
        // Switched on only after the loop, because from here the served bytes no longer match the
        // digest that the simulator still advertises.
        sim->setCorruptMedia(true);
        const auto corrupt = _http.get(sim->baseUrl() + QStringLiteral("/api/media/logo.svg"),
                                       authHeaders(token, QStringLiteral("kds-1")));
        QVERIFY(sha256(corrupt.body) != sim->media().sha256(QStringLiteral("logo.svg")));
    }

    void folderMediaAreServedByAdvertisedNameOnly() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("media")));
        const QString media = dir.path() + QStringLiteral("/media");
        // The space and the accents force the request below to percent-encode the name: a space
        // becomes %20 and é becomes the two UTF-8 bytes %C3%A9.
        QVERIFY(writeFile(media + QStringLiteral("/promo été.jpg"), QByteArray(5000, 'x')));
        // This file really exists one level above the media folder, so a 404 for it shows a
        // refusal by name and not just a missing file.
        QVERIFY(writeFile(dir.path() + QStringLiteral("/secret.txt"), "not media"));
        QVERIFY(QDir(media).mkdir(QStringLiteral("nested")));
        MasterSimConfig config;
        config.mediaFolder = media;
        auto sim = startSimulator(config);
        QVERIFY(sim);
        // Comparing the whole list shows that the subfolder is not advertised either.
        QCOMPARE(sim->media().names(), QStringList{QStringLiteral("promo été.jpg")});
        const auto headers =
            authHeaders(sim->issueLease(QStringLiteral("kds-1")).token, QStringLiteral("kds-1"));
        const auto r =
            _http.get(sim->baseUrl() + QStringLiteral("/api/media/promo%20%C3%A9t%C3%A9.jpg"), headers);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.header("Content-Type"), QByteArray("image/jpeg"));
        QCOMPARE(sha256(r.body), sim->media().sha256(QStringLiteral("promo été.jpg")));
        // In the first path the slash is encoded as %2F, so the name climbs out of the folder only
        // once it is decoded. The last one names a directory that exists inside the media folder.
        for (const char* path :
             {"/api/media/..%2Fsecret.txt", "/api/media/secret.txt", "/api/media/nested"}) {
            const auto refused = _http.get(sim->baseUrl() + QLatin1String(path), headers);
            QCOMPARE(refused.status, 404);
            QCOMPARE(refused.errorCode(), QStringLiteral("MEDIA_NOT_FOUND"));
        }
    }

    void missingMediaFolderFailsTheStart() {
        MasterSimConfig config;
        config.mediaFolder = QStringLiteral("/nonexistent/velta/media");
        config.port = 0;
        VeltaMasterSimulator sim(config);
        QString error;
        // The constructor accepts the bad folder; the failure shows up in start(), whose message
        // must name the folder.
        QVERIFY(!sim.start(&error));
        QVERIFY(error.contains(QStringLiteral("/nonexistent/velta/media")));
    }

    void manifestOffersTheArchiveWithItsDigest() {
        auto sim = startSimulator();
        QVERIFY(sim);
        const auto r = _http.get(sim->baseUrl() + QStringLiteral("/velta/pos/version.json"));
        QCOMPARE(r.status, 200);
        QCOMPARE(trimmedString(r.json, "version"), QStringLiteral("2.1.6"));
        // Comparing optionals makes a missing member an ordinary mismatch instead of a dereference
        // of nothing.
        QCOMPARE(integerMember(r.json, "buildNumber"), std::optional<std::int64_t>(89));
        QCOMPARE(boolMember(r.json, "mandatory"), std::optional<bool>(false));
        QVERIFY(arrayMember(r.json, "changelog"));
        const bj::object& windows = r.json.at("suite").at("kds").at("windows").as_object();
        const QString url = trimmedString(windows, "url");
        // The link is absolute and includes the port chosen at run time, so it can be fetched as
        // it stands.
        QVERIFY(url.startsWith(sim->baseUrl() + QStringLiteral("/velta/pos/downloads/")));
        const auto download = _http.get(url);
        QCOMPARE(download.status, 200);
        QCOMPARE(download.header("Content-Length"), QByteArray::number(download.body.size()));
        QCOMPARE(download.header("Content-Type"), QByteArray("application/gzip"));
        QCOMPARE(sha256(download.body), trimmedString(windows, "sha256"));

        QTemporaryDir dir;
        const QString listing = tarListing(download.body, dir.path());
        QVERIFY2(listing.contains(QStringLiteral("velta_kds")) &&
                     listing.contains(QStringLiteral("data/app.so")),
                 qPrintable(listing));
        // The verbose listing shows permissions, and mode 0755 on a regular file reads as
        // -rwxr-xr-x.
        QVERIFY(listing.contains(QStringLiteral("-rwxr-xr-x")));
    }

    void downloadModes() {
        auto sim = startSimulator();
        QVERIFY(sim);
        const QString url =
            sim->baseUrl() + QStringLiteral("/velta/pos/downloads/") + sim->updatePackage().fileName();
        sim->setDownloadMode(SimDownloadMode::NoContentLength);
        const auto streamed = _http.get(url);
        QCOMPARE(streamed.status, 200);
        QVERIFY(streamed.header("Content-Length").isEmpty());
        // Without a length header the client has no announced size to check against, so the body
        // is compared with the whole archive.
        QCOMPARE(streamed.body, sim->updatePackage().archive());
        sim->setDownloadMode(SimDownloadMode::HtmlPage);
        const auto html = _http.get(url);
        // The status stays 200 in this mode, so only the content type and the body reveal that
        // this is not an archive.
        QCOMPARE(html.status, 200);
        QVERIFY(html.header("Content-Type").toLower().contains("text/html"));
        // Back to normal first, so that the 404 comes from the unknown file name and not from a
        // download mode.
        sim->setDownloadMode(SimDownloadMode::Normal);
        QCOMPARE(_http.get(sim->baseUrl() + QStringLiteral("/velta/pos/downloads/other.tar.gz")).status, 404);

        // Starts from the current offer, so the fields not set here keep their values. The digest
        // override is published in place of the archive's real digest.
        SimUpdateOffer offer = sim->updateOffer();
        offer.buildNumber = 120;
        offer.mandatory = true;
        offer.sha256Override = QString(64, QLatin1Char('0'));
        QVERIFY(sim->setUpdateOffer(offer));
        const auto manifest = _http.get(sim->baseUrl() + QStringLiteral("/velta/pos/version.json"));
        QCOMPARE(integerMember(manifest.json, "buildNumber"), std::optional<std::int64_t>(120));
        QCOMPARE(boolMember(manifest.json, "mandatory"), std::optional<bool>(true));
        QCOMPARE(trimmedString(manifest.json.at("suite").at("kds").at("windows").as_object(), "sha256"),
                 QString(64, QLatin1Char('0')));
    }

    void folderIsPackedAsTheInstalledLayout() {
        QTemporaryDir source;
        QVERIFY(QDir(source.path()).mkpath(QStringLiteral("data")));
        QVERIFY(writeFile(source.path() + QStringLiteral("/velta_kds"), "#!/bin/sh\necho new\n"));
        // Only the owner's execute bit is set, and the isExecutable() check after unpacking
        // depends on the package carrying it over.
        QFile::setPermissions(source.path() + QStringLiteral("/velta_kds"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // 70000 bytes is more than the 65535 that one stored deflate block can hold. It also fills
        // 136 tar blocks of 512 bytes and leaves 368 over, so the last block needs 144 bytes of
        // padding.
        QVERIFY(writeFile(source.path() + QStringLiteral("/data/app.so"), QByteArray(70000, '\x7f')));
        // The path has 5 + 60 + 1 + 80 = 146 characters, more than the 100-byte name field of a
        // tar header, so it has to be stored another way.
        const QString deep = QStringLiteral("data/") + QString(60, QLatin1Char('d')) + QLatin1Char('/') +
                             QString(80, QLatin1Char('f'));
        // Sections 0 to 1 are "data" and the 60-character folder, so the directories are made
        // without the file name.
        QVERIFY(QDir(source.path()).mkpath(deep.section(QLatin1Char('/'), 0, 1)));
        QVERIFY(writeFile(source.path() + QLatin1Char('/') + deep, "long name"));
        SimUpdateOffer offer;
        offer.sourceFolder = source.path();
        SimUpdatePackage package;
        QString error;
        QVERIFY2(package.build(offer, &error), qPrintable(error));

        QTemporaryDir out;
        QVERIFY(writeFile(out.path() + QStringLiteral("/u.tar.gz"), package.archive()));
        QProcess tar;
        // tar unpacks into its working directory, so this must be set before start(). A folder
        // apart from the source ensures that the files checked below came out of the archive.
        tar.setWorkingDirectory(out.path());
        tar.start(QStringLiteral("tar"), {QStringLiteral("-xzf"), QStringLiteral("u.tar.gz")});
        QVERIFY(tar.waitForFinished(10000));
        QCOMPARE(tar.exitCode(), 0);
        QFile app(out.path() + QStringLiteral("/data/app.so"));
        QVERIFY(app.open(QIODevice::ReadOnly));
        QCOMPARE(app.readAll(), QByteArray(70000, '\x7f'));
        QVERIFY(QFileInfo(out.path() + QStringLiteral("/velta_kds")).isExecutable());
        QVERIFY(QFileInfo::exists(out.path() + QLatin1Char('/') + deep));
    }

    void crc32KnownValues() {
        // This is the standard check value of CRC-32, the checksum in a gzip trailer; a wrong one
        // makes unpacking fail. Empty input gives 0 because the initial value and the final
        // inversion cancel out.
        QCOMPARE(SimUpdatePackage::crc32(QByteArray("123456789")), quint32(0xCBF43926));
        QCOMPARE(SimUpdatePackage::crc32(QByteArray()), quint32(0));
    }
};

// Runs on QCoreApplication, so no display is needed. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstSimMediaUpdate)
#include "tst_sim_media_update.moc"
