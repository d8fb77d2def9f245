// The board's key map: what the default map does with the presses a bump bar or a keyboard really
// sends (keypad keys, Shift+Tab as Backtab, digits and "?" that need Shift on some layouts), and how a
// stored map is laid over it — remapped keys move, unknown actions and unreadable keys are logged and
// leave the defaults, and text that is not a JSON object changes nothing.

#include "screens/board/keys/kds_key_map.h"
#include "support/fake_platform.h"
#include "support/log_capture.h"

#include <QTest>

#include <optional>

using velta::KdsKeyAction;
using velta::KdsKeyMap;

// Treats the key map as a plain lookup from key and modifiers to an optional action, and compares
// the result by name through nameOf(). The maps come from three places: the default constructor,
// fromJson() with the log captured, and load() on a fake preferences store. The rows of the two
// data-driven tests hold the rules: which modifiers count for which key, and what a stored entry
// replaces, takes over or leaves alone.
Q_DECLARE_METATYPE(std::optional<KdsKeyAction>)

namespace {

QString nameOf(const std::optional<KdsKeyAction>& action) {
    return action ? KdsKeyMap::actionName(*action) : QStringLiteral("<none>");
}

} // namespace

class TestKdsKeyMap : public QObject {
    Q_OBJECT

private slots:
    void defaultMapReadsWhatKeyboardsSend_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("action");
        // Plain ints, because QTest checks each streamed value against the type of its column.
        const int none = Qt::NoModifier;
        const int shift = Qt::ShiftModifier;
        const int keypad = Qt::KeypadModifier;
        QTest::newRow("1") << int(Qt::Key_1) << none << QStringLiteral("card1");
        QTest::newRow("9 on the keypad") << int(Qt::Key_9) << keypad << QStringLiteral("card9");
        // Shift is ignored for a digit but not for every key: with S it selects another action,
        // and with Space it gives none.
        QTest::newRow("3 needing Shift (AZERTY)") << int(Qt::Key_3) << shift << QStringLiteral("card3");
        QTest::newRow("0") << int(Qt::Key_0) << none << QStringLiteral("cardTens");
        QTest::newRow("Return") << int(Qt::Key_Return) << none << QStringLiteral("bump");
        QTest::newRow("Enter on the keypad") << int(Qt::Key_Enter) << keypad << QStringLiteral("bump");
        QTest::newRow("Space") << int(Qt::Key_Space) << none << QStringLiteral("bump");
        QTest::newRow("Tab") << int(Qt::Key_Tab) << none << QStringLiteral("nextLine");
        // Shift is still set on the Backtab press, so the lookup has to accept it there.
        QTest::newRow("Shift+Tab arrives as Backtab")
            << int(Qt::Key_Backtab) << shift << QStringLiteral("previousLine");
        QTest::newRow("S") << int(Qt::Key_S) << none << QStringLiteral("nextStation");
        QTest::newRow("Shift+S") << int(Qt::Key_S) << shift << QStringLiteral("previousStation");
        QTest::newRow("T") << int(Qt::Key_T) << none << QStringLiteral("tick");
        QTest::newRow("? typed with Shift") << int(Qt::Key_Question) << shift << QStringLiteral("help");
        QTest::newRow("F1") << int(Qt::Key_F1) << none << QStringLiteral("help");
        QTest::newRow("Left on the keypad") << int(Qt::Key_Left) << keypad << QStringLiteral("left");
        QTest::newRow("Page Down") << int(Qt::Key_PageDown) << none << QStringLiteral("pageDown");
        QTest::newRow("End") << int(Qt::Key_End) << none << QStringLiteral("bottom");
        QTest::newRow("Esc") << int(Qt::Key_Escape) << none << QStringLiteral("clear");
        // Unlike the keypad modifier, Ctrl is not ignored: the press finds nothing instead of
        // falling back to plain T.
        QTest::newRow("Ctrl+T is not T")
            << int(Qt::Key_T) << int(Qt::ControlModifier) << QStringLiteral("<none>");
        QTest::newRow("Shift+Space is not Space") << int(Qt::Key_Space) << shift << QStringLiteral("<none>");
        QTest::newRow("an unmapped letter") << int(Qt::Key_Q) << none << QStringLiteral("<none>");
    }

    void defaultMapReadsWhatKeyboardsSend() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, action);
        const KdsKeyMap map;
        QCOMPARE(nameOf(map.actionFor(key, Qt::KeyboardModifiers(modifiers))), action);
    }

    // Each row: the stored text, then presses and the action each must give afterwards, and a piece
    // of the log that must be there (empty: no warning at all).
    void storedMapOverTheDefaults_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QString>("logged");
        // A stored list replaces the defaults of its action instead of adding to them, so Return
        // and Space are lost. T still ticks because tick is not named.
        QTest::newRow("bump on F9 only: Return and Space do nothing")
            << QStringLiteral(R"({"bump": ["F9"]})")
            << QList<int>{Qt::Key_F9, Qt::Key_Return, Qt::Key_Space, Qt::Key_T}
            << QStringList{"bump", "<none>", "<none>", "tick"} << QString();
        // A key belongs to one action at a time: T is tick's by default, so naming it under bump
        // takes it away from tick, and the move is logged.
        QTest::newRow("a letter taken from another action moves to the new one")
            << QStringLiteral(R"({"bump": ["T", "Return"]})") << QList<int>{Qt::Key_T, Qt::Key_Return}
            << QStringList{"bump", "bump"} << QStringLiteral("Key T moves from tick to bump");
        // Key 1 does nothing afterwards, since card1 now has A alone. No message is expected here.
        QTest::newRow("a bump bar sending letters for its number keys")
            << QStringLiteral(R"({"card1": ["A"], "card2": ["B"], "bump": ["Z"]})")
            << QList<int>{Qt::Key_A, Qt::Key_B, Qt::Key_1, Qt::Key_Z}
            << QStringList{"card1", "card2", "<none>", "bump"} << QString();
        QTest::newRow("unknown action: logged, the rest applies")
            << QStringLiteral(R"({"explode": ["X"], "undo": ["F5"]})")
            << QList<int>{Qt::Key_X, Qt::Key_F5, Qt::Key_U} << QStringList{"<none>", "undo", "<none>"}
            << QStringLiteral("Unknown action explode");
        // One readable key is enough to replace the defaults: F9 bumps and Return no longer does.
        QTest::newRow("unreadable key: logged, the readable ones apply")
            << QStringLiteral(R"({"bump": ["Frobnicate", 12, "F9"]})")
            << QList<int>{Qt::Key_F9, Qt::Key_Return} << QStringList{"bump", "<none>"}
            << QStringLiteral("Unreadable key Frobnicate for bump");
        // With no readable key at all the defaults stay, so an action is not left without keys by
        // a bad entry.
        QTest::newRow("no readable key: that action keeps its defaults")
            << QStringLiteral(R"({"bump": ["Nonsense"], "tick": "T"})")
            << QList<int>{Qt::Key_Return, Qt::Key_Space, Qt::Key_T} << QStringList{"bump", "bump", "tick"}
            << QStringLiteral("No readable key for bump");
        // In Qt's key sequence text a comma separates successive presses. The entry is refused
        // whole rather than cut down to Ctrl+K, and bump keeps Return.
        QTest::newRow("a chord of two presses is not one key")
            << QStringLiteral(R"({"bump": ["Ctrl+K, B"]})") << QList<int>{Qt::Key_Return}
            << QStringList{"bump"} << QStringLiteral("Unreadable key Ctrl+K, B");
        // The closing brace is missing. F9 must stay unmapped, which shows that the part before
        // the error is not applied.
        QTest::newRow("not JSON: every default stays")
            << QStringLiteral(R"({"bump": ["F9"])") << QList<int>{Qt::Key_Return, Qt::Key_F9}
            << QStringList{"bump", "<none>"} << QStringLiteral("not a JSON object");
        // Valid JSON, but the top level has to be an object naming the actions.
        QTest::newRow("a JSON array: every default stays")
            << QStringLiteral(R"(["F9"])") << QList<int>{Qt::Key_Return} << QStringList{"bump"}
            << QStringLiteral("not a JSON object");
    }

    void storedMapOverTheDefaults() {
        QFETCH(QString, json);
        QFETCH(QList<int>, keys);
        QFETCH(QStringList, actions);
        QFETCH(QString, logged);
        // Has to exist before fromJson(), which logs while it builds the map.
        velta::testing::LogCapture log;
        const KdsKeyMap map = KdsKeyMap::fromJson(json);
        // Keys and actions are paired by index, so a row needs an action for each key. Every press
        // here is without modifiers.
        for (qsizetype i = 0; i < keys.size(); ++i) {
            QCOMPARE(nameOf(map.actionFor(keys.at(i), Qt::NoModifier)), actions.at(i));
        }
        // A row without expected text fails on any message carrying the map's tag. The other rows
        // only need their piece to be present, so further messages do not fail them.
        if (logged.isEmpty()) {
            QVERIFY2(!log.contains(QStringLiteral("[KdsKeyMap]")), qPrintable(log.text()));
        } else {
            QVERIFY2(log.contains(logged), qPrintable(log.text()));
        }
    }

    // The setting is read from the preferences store (where QSettings hands it back as text).
    void loadsTheStoredSetting() {
        auto store = std::make_shared<velta::testing::FakePreferencesStore>();
        // Nothing is stored yet, so load() gives the defaults.
        QCOMPARE(nameOf(KdsKeyMap::load(store.get()).actionFor(Qt::Key_Return, Qt::NoModifier)),
                 QStringLiteral("bump"));
        store->setValue(KdsKeyMap::settingKey, QStringLiteral(R"({"recall": ["F2"]})"));
        const KdsKeyMap map = KdsKeyMap::load(store.get());
        QCOMPARE(nameOf(map.actionFor(Qt::Key_F2, Qt::NoModifier)), QStringLiteral("recall"));
        QCOMPARE(nameOf(map.actionFor(Qt::Key_R, Qt::NoModifier)), QStringLiteral("<none>"));
        // A null store is accepted and gives the defaults: R recalls again, although the map
        // stored above moved recall to F2.
        QCOMPARE(nameOf(KdsKeyMap::load(nullptr).actionFor(Qt::Key_R, Qt::NoModifier)),
                 QStringLiteral("recall"));

        // A store that cannot be read leaves the defaults and says so.
        store->failReads = true;
        // Started only now, so it holds the messages of the failing load alone. The store still
        // has the F2 map, so R giving recall shows that the defaults were used.
        velta::testing::LogCapture log;
        QCOMPARE(nameOf(KdsKeyMap::load(store.get()).actionFor(Qt::Key_R, Qt::NoModifier)),
                 QStringLiteral("recall"));
        QVERIFY(log.contains(QStringLiteral("cannot be read")));
    }
};

// No GUI application is needed, as the tests pass key codes directly instead of sending events to
// a window.
QTEST_GUILESS_MAIN(TestKdsKeyMap)
#include "tst_kds_key_map.moc"
