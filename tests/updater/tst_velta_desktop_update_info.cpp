// The manifest readings, the version comparison, the download's file name and the manifest address rule:
// pure functions, checked as tables.

#include "core/models/json_readers.h"
#include "core/models/record_parse_error.h"
#include "updater/velta_desktop_update_info.h"
#include "updater/velta_desktop_updater.h"

#include <QTest>

using velta::RecordParseError;
using velta::UpdatePlatform;
using velta::VeltaDesktopUpdateInfo;
using velta::VeltaDesktopUpdater;
namespace bj = boost::json;

namespace {

// A fixture that is not an object ends the whole run through qFatal, so a typing mistake in a
// table cannot pass for the RecordParseError that some tests expect. The object is copied out of
// the parsed value, which ends with this function.
bj::object parseObject(const char* json) {
    const auto value = velta::json_readers::parseJson(std::string_view(json));
    if (!value || !value->is_object()) {
        qFatal("fixture is not a JSON object: %s", json);
    }
    return value->as_object();
}

// Reads as the KDS on Windows and lets RecordParseError through to the caller. The Linux table
// calls fromManifest itself, because the platform is fixed here.
VeltaDesktopUpdateInfo readWindows(const char* json) {
    return VeltaDesktopUpdateInfo::fromManifest(parseObject(json), velta::VeltaDesktopAppId::kds,
                                                UpdatePlatform::windows);
}

// Keeps an absent value apart from an empty text, which a plain value_or with an empty string
// would merge in the tables.
QString orNone(const std::optional<QString>& text) {
    return text.value_or(QStringLiteral("<none>"));
}

} // namespace

// The readings follow the manifest's layout: fields at the top level, then "suite", then the
// application's key, then its platform entries. Wrong scalars at the top level fall back to
// defaults, wrong containers make the whole reading throw, and an unusable link leaves only the
// download absent.
class TestVeltaDesktopUpdateInfo : public QObject {
    Q_OBJECT

private slots:
    void compareSemver_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected");
        // As text "10" would sort before "9"; as numbers 10 is greater, so the result is 1.
        QTest::newRow("numeric, not text order") << "2.1.10"
                                                 << "2.1.9" << 1;
        QTest::newRow("pre-release ignored") << "2.1.5-beta"
                                             << "2.1.5" << 0;
        QTest::newRow("build metadata ignored") << "2.1.5+90"
                                                << "2.1.5" << 0;
        // 2.2 is read as 2.2.0, and the second part already decides against 2.1.9.
        QTest::newRow("missing part is 0") << "2.2"
                                           << "2.1.9" << 1;
        QTest::newRow("unreadable part is 0") << "2.1.x"
                                              << "2.1.0" << 0;
        QTest::newRow("smaller") << "2.0.9"
                                 << "2.1.0" << -1;
        QTest::newRow("major decides first") << "3.0.0"
                                             << "2.99.99" << 1;
        // Only three parts take part, so the differing 9 and 1 at the end still give 0.
        QTest::newRow("fourth part ignored") << "2.1.5.9"
                                             << "2.1.5.1" << 0;
        QTest::newRow("surrounding blanks") << "  2.1.6 "
                                            << "2.1.5" << 1;
        QTest::newRow("empty is 0.0.0") << ""
                                        << "0.0.0" << 0;
        // The build part must go as a whole. Cut at the minus alone, the text would keep "7+build"
        // as its last part, which is no number and would count as 0.
        QTest::newRow("plus before minus") << "2.1.7+build-3"
                                           << "2.1.7" << 0;
    }
    void compareSemver() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        QCOMPARE(VeltaDesktopUpdater::compareSemver(a, b), expected);
        // The swapped call must give the opposite sign, so each row covers both directions and the
        // equal rows must give 0 twice.
        QCOMPARE(VeltaDesktopUpdater::compareSemver(b, a), -expected);
    }

    // An empty object is a valid manifest: nothing throws, the version and build take low
    // defaults, and the title is built with the application's name. The key joins version and
    // build with a plus sign.
    void emptyManifestTakesTheDefaults() {
        const VeltaDesktopUpdateInfo info = readWindows("{}");
        QCOMPARE(info.version, QStringLiteral("1.0.0"));
        QCOMPARE(info.buildNumber, 1);
        QCOMPARE(info.title, QStringLiteral("Mise à jour Velta KDS disponible"));
        QVERIFY(info.changelog.isEmpty());
        QVERIFY(!info.downloadUrl.has_value());
        QVERIFY(!info.sha256.has_value());
        QVERIFY(!info.mandatory);
        QCOMPARE(info.key(), QStringLiteral("1.0.0+1"));
    }

    void topLevelFields_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("version");
        // QtTest checks each value against its column's type, so the rows have to write
        // qint64(89); a plain int would stop the run.
        QTest::addColumn<qint64>("build");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("mandatory");
        QTest::newRow("typed")
            << R"({"version":" 2.1.6 ","buildNumber":89,"title":" Nouveautés ","mandatory":true})"
            << "2.1.6" << qint64(89) << "Nouveautés" << true;
        QTest::newRow("build as text")
            << R"({"version":"2.1.6","buildNumber":"90"})"
            << "2.1.6" << qint64(90) << "Mise à jour Velta KDS disponible" << false;
        // Text that is no number gives the default build 1 and leaves the rest of the manifest
        // usable.
        QTest::newRow("build text not a number")
            << R"({"buildNumber":"quatre-vingt-dix"})"
            << "1.0.0" << qint64(1) << "Mise à jour Velta KDS disponible" << false;
        // A real number is not rounded or cut to 90; it counts as unreadable and gives 1.
        QTest::newRow("build as real") << R"({"buildNumber":90.5})"
                                       << "1.0.0" << qint64(1) << "Mise à jour Velta KDS disponible" << false;
        QTest::newRow("snake-case build")
            << R"({"build_number":91})"
            << "1.0.0" << qint64(91) << "Mise à jour Velta KDS disponible" << false;
        QTest::newRow("camel-case build wins")
            << R"({"buildNumber":92,"build_number":91})"
            << "1.0.0" << qint64(92) << "Mise à jour Velta KDS disponible" << false;
        // A null counts as absent, so the second spelling is tried, and its text "93" is converted
        // in the same way as under the first one.
        QTest::newRow("null build falls to snake case")
            << R"({"buildNumber":null,"build_number":"93"})"
            << "1.0.0" << qint64(93) << "Mise à jour Velta KDS disponible" << false;
        QTest::newRow("numeric version as text")
            << R"({"version":3})"
            << "3" << qint64(1) << "Mise à jour Velta KDS disponible" << false;
        QTest::newRow("blank title") << R"({"title":"   "})"
                                     << "1.0.0" << qint64(1) << "Mise à jour Velta KDS disponible" << false;
        // Only the JSON value true makes an update mandatory. The text "true" and the number 1
        // read as false, so such an offer stays optional.
        QTest::newRow("mandatory as text")
            << R"({"mandatory":"true"})"
            << "1.0.0" << qint64(1) << "Mise à jour Velta KDS disponible" << false;
        QTest::newRow("mandatory as 1")
            << R"({"mandatory":1})"
            << "1.0.0" << qint64(1) << "Mise à jour Velta KDS disponible" << false;
    }
    void topLevelFields() {
        QFETCH(QString, json);
        // The temporary byte array lives until the end of this full expression, so the pointer
        // stays valid for the whole reading.
        const VeltaDesktopUpdateInfo info = readWindows(json.toUtf8().constData());
        QTEST(info.version, "version");
        QTEST(info.buildNumber, "build");
        QTEST(info.title, "title");
        QTEST(info.mandatory, "mandatory");
    }

    // Six entries go in and four come out. Trimming decides only whether a line is blank: the
    // empty one and the three spaces go, while "  Plus rapide" keeps its leading spaces. The
    // number and the null become the texts "42" and "null".
    void changelogDropsBlankLinesAndKeepsTheOthersAsSent() {
        const VeltaDesktopUpdateInfo info =
            readWindows(R"({"changelog":["  Plus rapide", "", "   ", 42, null, "Corrections "]})");
        QCOMPARE(info.changelog, QStringList({QStringLiteral("  Plus rapide"), QStringLiteral("42"),
                                              QStringLiteral("null"), QStringLiteral("Corrections ")}));
    }

    // A container of another type is not repaired or skipped. Every row holds a changelog that is
    // no array, or a suite or application entry that is no object.
    void wrongTypesMakeTheManifestUnusable_data() {
        QTest::addColumn<QString>("json");
        QTest::newRow("changelog text") << R"({"changelog":"Corrections"})";
        QTest::newRow("changelog object") << R"({"changelog":{"a":1}})";
        QTest::newRow("suite list") << R"({"suite":[]})";
        QTest::newRow("suite text") << R"({"suite":"kds"})";
        QTest::newRow("entry text") << R"({"suite":{"kds":"https://x/y.exe"}})";
        QTest::newRow("entry list") << R"({"suite":{"kds":[1]}})";
    }
    void wrongTypesMakeTheManifestUnusable() {
        QFETCH(QString, json);
        // The reading must throw as a whole, so a caller never gets an info filled halfway.
        QVERIFY_THROWS_EXCEPTION(RecordParseError, readWindows(json.toUtf8().constData()));
    }

    // Null and absent mean the same for the containers, and neither throws. An entry for another
    // application counts as no entry: the link under "pos" is not taken for the KDS.
    void absentOrNullContainersReadAsEmpty_data() {
        QTest::addColumn<QString>("json");
        QTest::newRow("no suite") << R"({"version":"9.0.0"})";
        QTest::newRow("null suite") << R"({"suite":null})";
        QTest::newRow("no entry") << R"({"suite":{"pos":{"windows":"https://x/pos.exe"}}})";
        QTest::newRow("null changelog") << R"({"changelog":null,"suite":{"kds":null}})";
    }
    void absentOrNullContainersReadAsEmpty() {
        QFETCH(QString, json);
        const VeltaDesktopUpdateInfo info = readWindows(json.toUtf8().constData());
        QVERIFY(!info.downloadUrl.has_value());
        QVERIFY(info.changelog.isEmpty());
    }

    // An entry has two shapes. With an object under "windows", the first key that is not null
    // decides, usable or not; with flat keys beside each other, the first one that cleans to a
    // link is taken. Digests are trimmed and put in lower case in both.
    void windowsEntryShapes_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("sha256");
        // exeUrl is present, so setupUrl is not tried although its link is good. The digest is
        // read on its own and comes out as "ab" even without a link.
        QTest::newRow("object: first key decides, even unusable")
            << R"({"windows":{"exeUrl":"ftp://h/a.exe","setupUrl":"https://h/Setup.exe","sha256":"AB"}})"
            << "<none>"
            << "ab";
        QTest::newRow("object: null key is skipped")
            << R"({"windows":{"exeUrl":null,"setupUrl":" https://h/Setup.exe ","sha256":" AbC "}})"
            << "https://h/Setup.exe"
            << "abc";
        // The order is the reader's, not the manifest's: zipUrl stands first in the text, yet url
        // is taken.
        QTest::newRow("object: url then zipUrl order")
            << R"({"windows":{"zipUrl":"https://h/b.zip","url":"http://h/a.zip"}})"
            << "http://h/a.zip"
            << "<none>";
        QTest::newRow("object: zipUrl alone") << R"({"windows":{"zipUrl":"https://h/b.zip"}})"
                                              << "https://h/b.zip"
                                              << "<none>";
        // The object settles the shape even when it is empty, so the flat key beside it is not
        // looked at.
        QTest::newRow("object: windowsExe beside it is ignored")
            << R"({"windows":{},"windowsExe":"https://h/a.exe"})"
            << "<none>"
            << "<none>";
        // The opposite of the object shape: the ftp link is passed over and the next key supplies
        // the download.
        QTest::newRow("flat: first that cleans to a link")
            << R"({"windowsExe":"ftp://h/a.exe","windowsSetup":"https://h/Setup.exe","windowsSha256":"DD"})"
            << "https://h/Setup.exe"
            << "dd";
        QTest::newRow("flat: plain windows link")
            << R"({"windows":"https://h/kds.zip","windows_sha256":"EE"})"
            << "https://h/kds.zip"
            << "ee";
        QTest::newRow("flat: camel-case digest wins")
            << R"({"windows":"https://h/kds.zip","windowsSha256":"aa","windows_sha256":"bb"})"
            << "https://h/kds.zip"
            << "aa";
        QTest::newRow("flat: blank digest is none")
            << R"({"windowsExe":"https://h/a.exe","windowsSha256":"   "})"
            << "https://h/a.exe"
            << "<none>";
        QTest::newRow("flat: no scheme") << R"({"windowsExe":"h/a.exe"})"
                                         << "<none>"
                                         << "<none>";
        // The scheme is compared as written, so only lower-case http and https count as links.
        QTest::newRow("flat: upper-case scheme is not a link") << R"({"windowsExe":"HTTPS://h/a.exe"})"
                                                               << "<none>"
                                                               << "<none>";
        QTest::newRow("flat: file link refused") << R"({"windowsExe":"file:///C:/evil.exe"})"
                                                 << "<none>"
                                                 << "<none>";
        QTest::newRow("only a linux object") << R"({"linux":{"url":"https://h/kds.tar.gz"}})"
                                             << "<none>"
                                             << "<none>";
    }
    void windowsEntryShapes() {
        QFETCH(QString, entry);
        // The row is placed as raw JSON under suite.kds, so each one shows exactly what the entry
        // reader receives.
        const QString json = QStringLiteral(R"({"suite":{"kds":%1}})").arg(entry);
        const VeltaDesktopUpdateInfo info = readWindows(json.toUtf8().constData());
        QTEST(orNone(info.downloadUrl), "url");
        QTEST(orNone(info.sha256), "sha256");
    }

    // Linux knows the object shape alone. Keys for Windows are not a fallback, since their files
    // could not be installed there.
    void linuxEntry_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("sha256");
        QTest::newRow("linux object") << R"({"linux":{"url":" https://h/kds.tar.gz ","sha256":" FF "}})"
                                      << "https://h/kds.tar.gz"
                                      << "ff";
        QTest::newRow("windows download never taken")
            << R"({"windows":{"url":"https://h/kds.zip","sha256":"aa"},"windowsExe":"https://h/Setup.exe"})"
            << "<none>"
            << "<none>";
        // Text where an object is expected gives no download here but does not throw, unlike text
        // in place of the whole application entry.
        QTest::newRow("linux as text is not a shape") << R"({"linux":"https://h/kds.tar.gz"})"
                                                      << "<none>"
                                                      << "<none>";
        // The digest stays when the link is refused, so a digest alone does not mean that there is
        // something to download.
        QTest::newRow("unusable link") << R"({"linux":{"url":"ftp://h/kds.tar.gz","sha256":"aa"}})"
                                       << "<none>"
                                       << "aa";
    }
    void linuxEntry() {
        QFETCH(QString, entry);
        const QString json = QStringLiteral(R"({"suite":{"kds":%1}})").arg(entry);
        const VeltaDesktopUpdateInfo info =
            VeltaDesktopUpdateInfo::fromManifest(parseObject(json.toUtf8().constData()),
                                                 velta::VeltaDesktopAppId::kds, UpdatePlatform::linuxDesktop);
        QTEST(orNone(info.downloadUrl), "url");
        QTEST(orNone(info.sha256), "sha256");
    }

    // The name is a fixed prefix with application and stamp, then the last path segment with
    // characters outside the plain set replaced by underscores. Spaces and accents count as such:
    // "Mise à jour.zip" gives Mise___jour.zip.
    void downloadFileNameIsAPlainName_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        QTest::newRow("installer") << "https://h/releases/Setup.exe"
                                   << "velta_kds_update_1718000000000_Setup.exe";
        QTest::newRow("query and fragment are not the name")
            << "https://h/dl/velta_kds-2.1.6.zip?token=1#x"
            << "velta_kds_update_1718000000000_velta_kds-2.1.6.zip";
        // Without a segment the name falls back to update.zip, so the file still has an extension.
        QTest::newRow("no segment") << "https://h/"
                                    << "velta_kds_update_1718000000000_update.zip";
        QTest::newRow("no path") << "https://h"
                                 << "velta_kds_update_1718000000000_update.zip";
        // The path is decoded before it is split, so an encoded slash separates like a real one
        // and only evil.sh is left.
        QTest::newRow("encoded separators") << "https://h/a/..%2F..%2Fevil.sh"
                                            << "velta_kds_update_1718000000000_evil.sh";
        QTest::newRow("encoded backslashes") << "https://h/a/..%5C..%5Cevil.exe"
                                             << "velta_kds_update_1718000000000_____evil.exe";
        QTest::newRow("dot-dot alone") << "https://h/a/%2E%2E"
                                       << "velta_kds_update_1718000000000__";
        QTest::newRow("spaces and accents") << "https://h/Mise%20%C3%A0%20jour.zip"
                                            << "velta_kds_update_1718000000000_Mise___jour.zip";
        QTest::newRow("colon and drive") << "https://h/C:%5CWindows%5Cx.exe"
                                         << "velta_kds_update_1718000000000_C__Windows_x.exe";
    }
    void downloadFileNameIsAPlainName() {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        // The stamp is a parameter and not read from a clock, which is what allows fixed names in
        // the table.
        const QString name =
            VeltaDesktopUpdater::downloadFileName(QStringLiteral("kds"), 1718000000000, QUrl(url));
        QCOMPARE(name, expected);
        // Stated apart from the expected texts: without separators or "..", the name joined to a
        // folder stays inside that folder.
        QVERIFY(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')));
        QVERIFY(!name.contains(QLatin1String("..")));
    }

    // The segment has 307 characters and the prefix 19, so a total under 140 leaves room for at
    // most 120 of them. The cut must fall at the front, because the ending tells what kind of file
    // it is.
    void longSegmentKeepsItsEnd() {
        const QString url =
            QStringLiteral("https://h/") + QString(300, QLatin1Char('a')) + QStringLiteral(".tar.gz");
        const QString name = VeltaDesktopUpdater::downloadFileName(QStringLiteral("kds"), 1, QUrl(url));
        QVERIFY(name.endsWith(QLatin1String(".tar.gz")));
        QVERIFY(name.size() < 140);
    }

    // https is accepted for any host, plain http only when the host is the machine itself.
    // Whatever has no scheme or another one is refused.
    void manifestAddress_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("usable");
        QTest::newRow("shipped https") << VeltaDesktopUpdater::defaultManifestUrl << true;
        QTest::newRow("https elsewhere") << "https://example.org/velta/pos/version.json" << true;
        QTest::newRow("http on the network") << "http://192.168.1.20:8089/velta/pos/version.json" << false;
        QTest::newRow("http on 127.0.0.1") << "http://127.0.0.1:8089/velta/pos/version.json" << true;
        // The whole 127 block is loopback, not just its first address.
        QTest::newRow("http on 127.42.0.9") << "http://127.42.0.9/velta/pos/version.json" << true;
        QTest::newRow("http on localhost") << "http://LocalHost:8089/velta/pos/version.json" << true;
        // The host must be read as a numeric address: a test for a leading "127." would let this
        // name through.
        QTest::newRow("http on a name that starts with 127")
            << "http://127.evil.example/version.json" << false;
        QTest::newRow("http on localhost lookalike") << "http://localhost.evil.example/version.json" << false;
        QTest::newRow("relative") << "/velta/pos/version.json" << false;
        QTest::newRow("no scheme") << "updates.veltapos.com/velta/pos/version.json" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("ftp") << "ftp://updates.veltapos.com/version.json" << false;
        QTest::newRow("empty") << "" << false;
    }
    void manifestAddress() {
        QFETCH(QString, address);
        // Only the presence of a result is compared, so a failing row tells that the rule changed,
        // not what address came back.
        QTEST(VeltaDesktopUpdater::usableManifestUrl(address).has_value(), "usable");
    }
};

QTEST_GUILESS_MAIN(TestVeltaDesktopUpdateInfo)
#include "tst_velta_desktop_update_info.moc"
