// The board in the real root, rendered offscreen, when the stored locale moves to Arabic and back: the
// header's button labels and station pills, the all-day strip and the empty state are written again
// in the new language and the layout mirrors; back in French every text is exactly the French one.

#include "support/app_shell.h"

#include "app/velta_locale_notifier.h"
#include "mesh_client/satellite_connection_state.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QTest>

#include <memory>

using velta::SatelliteConnectionState;
using velta::VeltaLocaleNotifier;
using velta::testing::AppShell;
using velta::testing::findVisualItem;

namespace {

// The words drawn inside `item` (the item itself when it is a text, else its first non-empty text that
// is not an icon), so that the test reads what the cook sees rather than a view-model property.
QString shownText(QQuickItem* item) {
    if (item == nullptr) {
        return QStringLiteral("<missing>");
    }
    const QVariant own = item->property("text");
    const bool icon =
        QString::fromLatin1(item->metaObject()->className()).startsWith(QLatin1String("KdsIcon"));
    if (!icon && own.isValid() && !own.toString().isEmpty() && item->inherits("QQuickText")) {
        return own.toString();
    }
    for (QQuickItem* child : item->childItems()) {
        const QString found = shownText(child);
        if (found != QLatin1String("<missing>")) {
            return found;
        }
    }
    return QStringLiteral("<missing>");
}

struct Shell : AppShell {
    Shell()
        : AppShell(Lookup::visualTree) {}

    QString textOf(const QString& objectName) const { return shownText(item(objectName)); }

    void storeLocale(const QString& code) {
        fake.preferences->values.insert(VeltaLocaleNotifier::localeKey, code);
        app->localeNotifier()->loadFrom(fake.preferences.get());
    }
};

} // namespace

class TestKdsBoardLocaleQml : public QObject {
    Q_OBJECT

    std::unique_ptr<Shell> _shell;
    Shell& shell() { return *_shell; }

private slots:
    void init() { _shell = std::make_unique<Shell>(); }
    void cleanup() { _shell.reset(); }

    // One board for every text: starting the root costs seconds.
    void boardTextsFollowTheStoredLocale() {
        struct Shown {
            const char* objectName;
            QString french;
            QString arabic;
        };
        const QList<Shown> texts{
            {"kds_sound_toggle", QStringLiteral("SON"), QStringLiteral("الصوت")},
            {"kds_stock_86_button", QStringLiteral("86 / Stock"), QStringLiteral("86 / المخزون")},
            {"kds_stats_button", QStringLiteral("STATS"), QStringLiteral("إحصاءات")},
            {"kds_network_button", QStringLiteral("RÉSEAU"), QStringLiteral("الشبكة")},
            {"kds_theme_toggle", QStringLiteral("CLAIR"), QStringLiteral("فاتح")},
            {"kds_station_pill_all", QStringLiteral("Tous"), QStringLiteral("الكل")},
            {"kds_station_pill_dessert", QStringLiteral("Desserts"), QStringLiteral("الحلويات")},
            {"kds_all_day_title", QStringLiteral("À PRODUIRE"), QStringLiteral("للتحضير")},
            {"kds_all_day_empty", QStringLiteral("Aucun plat à lancer sur ce poste"),
             QStringLiteral("لا أطباق للإطلاق في هذا القسم")},
            {"kds_empty_state_title", QStringLiteral("Passe cuisine dégagé"),
             QStringLiteral("منطقة التسليم فارغة")},
        };
        const auto shownAll = [&](bool arabic) {
            for (const Shown& text : texts) {
                if (shownText(shell().item(text.objectName)) != (arabic ? text.arabic : text.french)) {
                    return false;
                }
            }
            return true;
        };
        const auto report = [&] {
            QStringList lines;
            for (const Shown& text : texts) {
                lines << QString::fromLatin1(text.objectName) + QStringLiteral(": ") +
                             shownText(shell().item(text.objectName));
            }
            return lines.join(u'\n');
        };
        Shell& board = shell();
        QVERIFY(board.start({1920, 1080}));
        board.app->client()->setConnectionState(SatelliteConnectionState::connected);
        QTRY_VERIFY(board.shows("kds_board_scaffold"));
        QTRY_VERIFY2(shownAll(false), qPrintable(report()));

        board.storeLocale(QStringLiteral("ar_MA"));
        QCOMPARE(board.app->localeName(), QStringLiteral("ar_MA"));
        QTRY_VERIFY2(shownAll(true), qPrintable(report()));

        board.storeLocale(QStringLiteral("fr"));
        QCOMPARE(board.app->localeName(), QStringLiteral("fr_FR"));
        QTRY_VERIFY2(shownAll(false), qPrintable(report()));
    }

    // Mirrored, the station row starts at the right: the first pill ("all") sits right of the second.
    void stationRowStartsOnTheRightInArabic() {
        Shell& board = shell();
        QVERIFY(board.start({1920, 1080}));
        board.app->client()->setConnectionState(SatelliteConnectionState::connected);
        QTRY_VERIFY(board.shows("kds_board_scaffold"));
        const auto sceneX = [&](const char* name) {
            QQuickItem* pill = board.item(name);
            return pill != nullptr ? pill->mapToScene(QPointF(0, 0)).x() : -1.0;
        };
        QTRY_VERIFY(sceneX("kds_station_pill_all") < sceneX("kds_station_pill_chaud"));

        board.storeLocale(QStringLiteral("ar_MA"));
        QTRY_VERIFY(sceneX("kds_station_pill_all") > sceneX("kds_station_pill_chaud"));
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::RightToLeft);

        board.storeLocale(QStringLiteral("fr"));
        QTRY_VERIFY(sceneX("kds_station_pill_all") < sceneX("kds_station_pill_chaud"));
    }
};

QTEST_MAIN(TestKdsBoardLocaleQml)
#include "tst_kds_board_locale_qml.moc"
