// The offline band's rules: shown only while the link is lost, its texts from the clock and the client,
// and the alarm after a while with tickets open (pulse unless motion is reduced, a cue at intervals
// while the sound is on).

#include "mesh_client/velta_satellite_client.h"
#include "screens/board/views/kds_offline_band_view_model.h"
#include "support/fake_motion_settings.h"
#include "support/fake_platform.h"
#include "support/log_capture.h"
#include "support/satellite_client_peer.h"
#include "ui/velta_sound_cue.h"

#include <QTest>

using namespace velta;
using namespace std::chrono;

namespace {

// The clock stands still at this moment until a test moves it, so expected texts such as "Données
// de 12:31:05" can be written out as literals.
const QDateTime kStart = QDateTime(QDate(2024, 3, 14), QTime(12, 31, 5));

// The pending status is what lets this order count as an open ticket, which the alarm needs before
// it will start.
KitchenOrder openTicket() {
    KitchenOrder order;
    order.id = QStringLiteral("KO-1");
    order.status = KitchenStatus::pending;
    return order;
}

// Member order matters here: the client and the player must exist before the motion settings, cue
// and band that are built after them. The band is declared last and so destroyed first, while the
// client it points to is still alive. The clock lambdas capture this, so a fixture must stay where
// it was built.
struct BandFixture {
    explicit BandFixture(bool openTickets = true, bool motionAllowed = true, bool soundOn = true,
                         KdsOfflineBandViewModel::Timings timings = {})
        : motion(std::make_shared<testing::FakeMotionSettings>(motionAllowed))
        , cue(std::make_shared<VeltaSoundCue>(player)) {
        cue->setEnabled(soundOn);
        // The link is up before the band exists, so a test's first disconnect is a real change of
        // state and the loss starts at the clock's current time.
        client.setConnectionState(SatelliteConnectionState::connected);
        if (openTickets) {
            // The ticket is written straight into the client's own list through the test peer,
            // with no server involved.
            VeltaSatelliteClientTestPeer(client).kitchenOrders() = {openTicket()};
        }
        band = std::make_unique<KdsOfflineBandViewModel>(
            &client, nullptr, timings, [this] { return now; }, motion, cue);
    }
    // Moves the fake clock first and refreshes after, so the band works out its state at the new
    // time. One call is one refresh however long the jump, and nothing really waits.
    void advance(seconds by) {
        now = now.addSecs(by.count());
        band->refresh();
    }

    testing::FakePlatform fake = testing::makeFakePlatformServices();
    QDateTime now = kStart;
    VeltaSatelliteClient client{fake.services, {}, [this] { return now; }};
    std::shared_ptr<testing::FakeSoundPlayer> player = std::make_shared<testing::FakeSoundPlayer>();
    std::shared_ptr<testing::FakeMotionSettings> motion;
    std::shared_ptr<VeltaSoundCue> cue;
    std::unique_ptr<KdsOfflineBandViewModel> band;
};

} // namespace

class TstKdsOfflineBandViewModel : public QObject {
    Q_OBJECT

private slots:
    // From an hour up the seconds are dropped: 3725 s is 1 h, 2 min and 5 s, and the text stops at
    // "1 h 2 min". Below a minute the seconds stand alone, and 80 s splits into 1 min 20 s.
    void lostSinceText_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("just lost") << 0 << "Liaison perdue depuis 0 s";
        QTest::newRow("under a minute") << 59 << "Liaison perdue depuis 59 s";
        QTest::newRow("a minute twenty") << 80 << "Liaison perdue depuis 1 min 20 s";
        QTest::newRow("over an hour") << 3725 << "Liaison perdue depuis 1 h 2 min";
    }
    void lostSinceText() {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(KdsOfflineBandViewModel::lostSinceText(std::chrono::seconds(seconds)), text);
    }

    void countsAndNextAttempt() {
        QCOMPARE(KdsOfflineBandViewModel::reconnectInText(milliseconds(8000)), "Reconnexion dans 8 s");
        // Rounded up, and never "0 s".
        QCOMPARE(KdsOfflineBandViewModel::reconnectInText(milliseconds(7200)), "Reconnexion dans 8 s");
        QCOMPARE(KdsOfflineBandViewModel::reconnectInText(milliseconds(0)), "Reconnexion dans 1 s");
        // No delay at all means an attempt is already running, which has its own text; a delay of
        // zero still reads as a countdown of 1 s.
        QCOMPARE(KdsOfflineBandViewModel::reconnectInText(std::nullopt), "Reconnexion en cours…");
        QCOMPARE(KdsOfflineBandViewModel::pendingWritesText(1), "1 action en attente d'envoi");
        QCOMPARE(KdsOfflineBandViewModel::pendingWritesText(3), "3 actions en attente d'envoi");
        // Zero lost writes gives an empty text, not "0 actions perdues".
        QCOMPARE(KdsOfflineBandViewModel::lostWritesCountText(0), QString());
        QCOMPARE(KdsOfflineBandViewModel::lostWritesCountText(12), "12 actions perdues");
    }

    // Walks one fixture through loss, retry, recovery and a second loss, because the band has to
    // carry its start time across the retry and drop it on recovery.
    void bandFollowsTheLink() {
        BandFixture f;
        QVERIFY(!f.band->isVisible());
        f.client.setConnectionState(SatelliteConnectionState::disconnected);
        QVERIFY(f.band->isVisible());
        QCOMPARE(f.band->lostText(), "Liaison perdue depuis 0 s");
        QCOMPARE(f.band->dataAgeText(), "Données de 12:31:05");

        VeltaSatelliteClientTestPeer peer(f.client);
        // Three writes for the same order under different keys count as three pending actions.
        // waitFor runs each coroutine to its end, so the queue is complete before the texts are
        // read.
        for (const char* key : {"a", "b", "c"}) {
            QCoro::waitFor(peer.enqueueOfflineWrite(boost::json::object{{"order_id", "KO-1"}},
                                                    QString::fromLatin1(key), QStringLiteral("/p")));
        }
        // The refresh inside advance comes after the writes were queued, so both the elapsed time
        // and the pending count are up to date in the checks below.
        f.advance(seconds(80));
        QCOMPARE(f.band->lostText(), "Liaison perdue depuis 1 min 20 s");
        QCOMPARE(f.band->pendingText(), "3 actions en attente d'envoi");
        // The data's age stays the moment the link went.
        QCOMPARE(f.band->dataAgeText(), "Données de 12:31:05");

        // A reconnection attempt under way is not a lost link's end.
        f.client.setConnectionState(SatelliteConnectionState::authenticating);
        QVERIFY(f.band->isVisible());
        QCOMPARE(f.band->lostText(), "Liaison perdue depuis 1 min 20 s");

        f.client.setConnectionState(SatelliteConnectionState::connected);
        QVERIFY(!f.band->isVisible());
        QVERIFY(!f.band->isAlarming());
        // The header shows the data age only while the link is lost.
        QVERIFY(f.band->dataAgeText().isEmpty());
        // A new loss counts from its own start.
        f.advance(seconds(30));
        // By now 110 s have passed since the first loss. A start time left over from it would show
        // 1 min 50 s here instead of 0 s.
        f.client.setConnectionState(SatelliteConnectionState::disconnected);
        QCOMPARE(f.band->lostText(), "Liaison perdue depuis 0 s");
    }

    void alarm_data() {
        QTest::addColumn<bool>("openTickets");
        QTest::addColumn<bool>("motionAllowed");
        QTest::addColumn<bool>("soundOn");
        QTest::addColumn<bool>("alarming");
        QTest::addColumn<bool>("pulsing");
        QTest::addColumn<int>("cues"); // after 60, 75 and 90 s
        // Two cues fit one at 60 s, when the alarm starts, and one at 90 s, with the refresh at 75
        // s staying silent.
        QTest::newRow("open tickets, sound on") << true << true << true << true << true << 2;
        QTest::newRow("reduced motion: no pulse") << true << false << true << true << false << 2;
        // Sound and alarm are separate: with the cue disabled the band still alarms and pulses,
        // and the player is simply not called.
        QTest::newRow("sound off: no cue") << true << true << false << true << true << 0;
        QTest::newRow("no open ticket: no alarm") << false << true << true << false << false << 0;
    }
    // Steps the clock to either side of the minute, then on to 90 s, and counts the alerts that
    // reached the fake player.
    void alarm() {
        QFETCH(bool, openTickets);
        QFETCH(bool, motionAllowed);
        QFETCH(bool, soundOn);
        QFETCH(bool, alarming);
        QFETCH(bool, pulsing);
        QFETCH(int, cues);
        BandFixture f(openTickets, motionAllowed, soundOn);
        f.client.setConnectionState(SatelliteConnectionState::disconnected);
        // One second short of the default delay: even the rows that alarm later must be quiet
        // here.
        f.advance(seconds(59));
        QVERIFY(!f.band->isAlarming());
        QCOMPARE(f.player->alerts, 0);
        // The limit is inclusive, so the alarm is on at exactly 60 s.
        f.advance(seconds(1));
        QCOMPARE(f.band->isAlarming(), alarming);
        QCOMPARE(f.band->isPulsing(), pulsing);
        f.advance(seconds(15)); // not yet time for the next cue
        f.advance(seconds(15));
        QCOMPARE(f.player->alerts, cues);

        f.client.setConnectionState(SatelliteConnectionState::connected);
        QVERIFY(!f.band->isAlarming());
        // Another 30 s would have been time for a further cue. The unchanged count shows that
        // reconnecting ended the series.
        f.advance(seconds(30));
        QCOMPARE(f.player->alerts, cues);
    }

    // The alarm's delay is a stored setting; one that cannot be used leaves the minute in place and
    // says why in the log.
    void alarmDelaySetting_data() {
        QTest::addColumn<QVariant>("stored"); // invalid: no setting
        QTest::addColumn<bool>("unreadableStore");
        QTest::addColumn<int>("alarmSeconds");
        QTest::addColumn<bool>("logged");
        QTest::newRow("no setting") << QVariant() << false << 60 << false;
        QTest::newRow("two minutes, as the ini gives it back")
            << QVariant(QStringLiteral("120")) << false << 120 << false;
        QTest::newRow("stored as a number") << QVariant(30) << false << 30 << false;
        // The lower bound itself is accepted, while the 5 s of a later row is refused and falls
        // back to 60 s.
        QTest::newRow("lowest allowed") << QVariant(10) << false << 10 << false;
        QTest::newRow("not a number") << QVariant(QStringLiteral("une minute")) << false << 60 << true;
        QTest::newRow("too short") << QVariant(QStringLiteral("5")) << false << 60 << true;
        QTest::newRow("negative") << QVariant(QStringLiteral("-30")) << false << 60 << true;
        QTest::newRow("longer than an hour") << QVariant(QStringLiteral("7200")) << false << 60 << true;
        // The stored value would be valid, so the fallback to 60 s and the log entry can come from
        // the failed read alone.
        QTest::newRow("store unreadable") << QVariant(QStringLiteral("120")) << true << 60 << true;
    }
    void alarmDelaySetting() {
        QFETCH(QVariant, stored);
        QFETCH(bool, unreadableStore);
        QFETCH(int, alarmSeconds);
        QFETCH(bool, logged);
        testing::FakePreferencesStore store;
        // An invalid QVariant stands for a missing key, so nothing is inserted. Missing is the
        // normal case and must not be logged, unlike a value that was refused.
        if (stored.isValid()) {
            store.values.insert(KdsOfflineBandViewModel::alarmSecondsKey, stored);
        }
        store.failReads = unreadableStore;
        // The capture has to start before timingsFrom runs, since that call is where a refused
        // value is logged.
        testing::LogCapture log;
        const KdsOfflineBandViewModel::Timings timings = KdsOfflineBandViewModel::timingsFrom(&store);
        // The log is searched for the setting's key, so an entry that does not name the setting
        // would fail the rows that expect one.
        QCOMPARE(log.contains(KdsOfflineBandViewModel::alarmSecondsKey), logged);
        QCOMPARE(timings.alarmAfter, milliseconds(seconds(alarmSeconds)));
        // The stored setting changes the alarm delay alone; the cue interval keeps its default in
        // each row.
        QCOMPARE(timings.cueEvery, KdsOfflineBandViewModel::Timings{}.cueEvery);

        // The band built with it raises the alarm at that delay, not before.
        BandFixture f(true, true, true, timings);
        f.client.setConnectionState(SatelliteConnectionState::disconnected);
        // For a stored 30 the band is checked at 29 s and again at 30 s, which shows the delay
        // reaches the band and not just the timings struct.
        f.advance(seconds(alarmSeconds - 1));
        QVERIFY(!f.band->isAlarming());
        f.advance(seconds(1));
        QVERIFY(f.band->isAlarming());
    }
};

// The view model is tested without drawing anything, so an application object without a GUI is
// enough.
QTEST_GUILESS_MAIN(TstKdsOfflineBandViewModel)
#include "tst_kds_offline_band_view_model.moc"
