// The whole board while the register is away, as a cook sees it: the band over the header, the data age
// under the brand, a card marked as waiting to be sent. Rendered at the two board sizes, dark, light and
// in Arabic, to PNG under <build>/screenshots/link for review; the texts that must stay whole are checked.

#include "app/app_startup.h"
#include "app/velta_locale_notifier.h"
#include "link_offline_rig.h"
#include "support/warning_guard.h"
#include "ui/kds_preferences_controller.h"

#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <optional>

using namespace velta;
using velta::testing::LinkOfflineRig;

// Each data row runs the same path: start paired, lose the register, toggle a line, check the
// texts, save the picture. init() empties the warning guard before a row and cleanup() fails the
// row if the guard has collected anything since.
class TstLinkOfflineBoardScreenshots : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        prepareVeltaApplication();
        // Emplaced after the preparation above, so what that step prints cannot fail a row.
        _warnings.emplace(testing::WarningScope::qmlOnly);
    }
    void cleanupTestCase() { _warnings.reset(); }
    void init() { _warnings->clear(); }
    void cleanup() {
        if (!_warnings->warnings().isEmpty()) {
            QFAIL(qPrintable(QStringLiteral("warnings printed:\n") +
                             _warnings->warnings().join(QLatin1Char('\n'))));
        }
    }

    void offlineBoard_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("light");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("lostPrefix"); // how the band's first text begins
        for (const QSize size : {QSize(1920, 1080), QSize(1280, 720)}) {
            // QSize(1280, 720) gives "1280x720", hence rows such as "dark_1280x720". The row tag
            // later becomes part of the PNG's name, so it must stay unique and fit for a file
            // name.
            const QString tag = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
            QTest::addRow("dark_%s", qPrintable(tag))
                << size << false << QString() << "Liaison perdue depuis ";
            QTest::addRow("light_%s", qPrintable(tag))
                << size << true << QString() << "Liaison perdue depuis ";
            QTest::addRow("arabic_dark_%s", qPrintable(tag)) << size << false << "ar_MA"
                                                             << "انقطع الاتصال منذ ";
        }
    }
    void offlineBoard() {
        QFETCH(QSize, size);
        QFETCH(bool, light);
        QFETCH(QString, locale);
        QFETCH(QString, lostPrefix);
        LinkOfflineRig rig;
        // Stored choices go in before startPaired(), so that the display finds them while it
        // starts. Light mode is stored as the text "true", not as a bool.
        if (light) {
            rig.shell.fake.preferences->values.insert(KdsPreferencesController::lightModeKey,
                                                      QStringLiteral("true"));
        }
        // An empty locale leaves the key out of the store; the display then stays in French, which
        // is why those rows expect the French prefix.
        if (!locale.isEmpty()) {
            rig.shell.fake.preferences->values.insert(VeltaLocaleNotifier::localeKey, locale);
        }
        QVERIFY(rig.startPaired(size));
        const auto target = rig.openTicketLine();
        QVERIFY(target.has_value());
        const auto& [orderId, itemId] = *target;

        // The order matters: the band must be up before the line is toggled, so that the change is
        // made with the link already gone and has to wait. That waiting change is what marks the
        // card.
        rig.master->stopListening();
        QTRY_VERIFY(rig.shell.shows("kds_offline_band"));
        rig.board()->toggleItem(orderId, itemId);
        QTRY_VERIFY(rig.cardMarked(orderId));
        QTRY_VERIFY(rig.shell.text("kds_offline_band_lost").startsWith(lostPrefix));

        QQuickItem* dataAge = rig.shell.item("kds_header_data_age");
        QVERIFY(dataAge != nullptr && dataAge->isVisible());
        // A QML Text sets "truncated" when it had to elide or cut its content.
        QVERIFY2(!dataAge->property("truncated").toBool(), qPrintable(rig.shell.text("kds_header_data_age")));
        for (const char* key :
             {"kds_offline_band_lost", "kds_offline_band_reconnect", "kds_offline_band_pending"}) {
            QQuickItem* text = rig.shell.item(key);
            QVERIFY2(text != nullptr && text->isVisible(), key);
            // An item's own x is relative to its parent, so the rectangle is mapped to the scene
            // before it is compared with the window. At 1280x720 the text must lie between 0 and
            // 1280; height is not checked.
            const QRectF rect = text->mapRectToScene(QRectF(0, 0, text->width(), text->height()));
            QVERIFY2(rect.left() >= 0 && rect.right() <= size.width(), key);
        }

        // Let the card's layout and the theme settle into the frame that is grabbed.
        QSignalSpy frames(rig.shell.view.get(), &QQuickWindow::frameSwapped);
        rig.shell.view->update();
        // The result is ignored on purpose of the flow: if no frame arrives within a second, the
        // grab below still goes ahead.
        frames.wait(1000);
        const QImage image = rig.shell.view->grabWindow();
        QVERIFY(!image.isNull());
        QDir folder(QStringLiteral(VELTA_LINK_SCREENSHOT_DIR));
        // mkpath(".") creates the folder itself with its parents, and also succeeds when it is
        // already there.
        QVERIFY(folder.mkpath(QStringLiteral(".")));
        const QString file = folder.filePath(
            QStringLiteral("offline_board_%1.png").arg(QString::fromLatin1(QTest::currentDataTag())));
        QVERIFY2(image.save(file), qPrintable(file));
        qInfo().noquote() << file;
    }

private:
    // Optional, so that the guard starts in initTestCase() and ends in cleanupTestCase() instead
    // of living as long as the test object.
    std::optional<testing::WarningGuard> _warnings;
};

QTEST_MAIN(TstLinkOfflineBoardScreenshots)
#include "tst_link_offline_board_screenshots.moc"
