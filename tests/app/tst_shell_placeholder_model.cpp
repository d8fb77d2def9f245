/*
 * Checks which text and which dot colour ShellPlaceholderModel gives for a connection state. The
 * data rows go through its two static functions, without building a model. A second test builds a
 * model that has no client and expects the same line as for the disconnected state, with no error.
 */
#include "app/shell_placeholder_model.h"
#include "kds/theme/kds_live_palette.h"

#include <QTest>

using velta::KdsLivePalette;
using velta::SatelliteConnectionState;
using velta::ShellPlaceholderModel;

// Lets the enum travel in a QVariant, which the data columns and QFETCH need.
Q_DECLARE_METATYPE(SatelliteConnectionState)

class TestShellPlaceholderModel : public QObject {
    Q_OBJECT

private slots:
    void statusLineByState_data() {
        QTest::addColumn<SatelliteConnectionState>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("dot");
        // mutedInk() is asked of a palette object while the other colours are static. The mode
        // chosen here must therefore match the KdsLivePalette(false) that the test function
        // passes.
        const KdsLivePalette dark(false);

        QTest::newRow("disconnected") << SatelliteConnectionState::disconnected
                                      << QStringLiteral("En attente de connexion") << dark.mutedInk();
        QTest::newRow("discovering") << SatelliteConnectionState::discovering
                                     << QStringLiteral("Recherche des caisses Velta POS sur le LAN…")
                                     << KdsLivePalette::accent();
        QTest::newRow("authenticating")
            << SatelliteConnectionState::authenticating << QStringLiteral("Vérification de la connexion…")
            << KdsLivePalette::accent();
        QTest::newRow("pairingRequired")
            << SatelliteConnectionState::pairingRequired << QStringLiteral("Code d'appairage requis")
            << KdsLivePalette::attention();
        QTest::newRow("connected") << SatelliteConnectionState::connected
                                   << QStringLiteral("Connecté à Chez Nadia") << KdsLivePalette::connected();
        QTest::newRow("revoked") << SatelliteConnectionState::revoked
                                 << QStringLiteral("Terminal révoqué par la caisse")
                                 << KdsLivePalette::danger();
    }

    void statusLineByState() {
        QFETCH(SatelliteConnectionState, state);
        QFETCH(QString, text);
        QFETCH(QColor, dot);
        // The same name is passed for each state, but only the connected row expects to find it in
        // the text.
        QCOMPARE(ShellPlaceholderModel::statusTextFor(state, QStringLiteral("Chez Nadia")), text);
        QCOMPARE(ShellPlaceholderModel::statusColorFor(state, KdsLivePalette(false)), dot);
    }

    void withoutClientShowsWaiting() {
        // The model gets the palette by pointer, so the palette is declared first and outlives it.
        // This one is built with true, unlike the rows above, and the expected colour is read from
        // the same object.
        KdsLivePalette palette(true);
        ShellPlaceholderModel model(nullptr, &palette, QStringLiteral("Velta KDS"),
                                    QStringLiteral("sous-titre"));
        QCOMPARE(model.statusText(), QStringLiteral("En attente de connexion"));
        QCOMPARE(model.statusColor(), palette.mutedInk());
        QVERIFY(!model.hasError());
    }
};

QTEST_GUILESS_MAIN(TestShellPlaceholderModel)
#include "tst_shell_placeholder_model.moc"
