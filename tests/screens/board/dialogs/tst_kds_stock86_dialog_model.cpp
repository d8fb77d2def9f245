// The stock-86 dialog's model over a real client: size classes with an on-screen keyboard, the list
// rule (filter, trimmed lower-cased search on label, category or reference, out-of-stock first then by
// label), the plural of the title, the chips' counts during a search, the state buttons, and the
// per-product guard of a change in flight.

#include "dialog_fixture.h"
#include "screens/board/dialogs/kds_stock86_dialog.h"
#include "support/record_texts.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>

using namespace velta;
using namespace velta::testing;

// Makes the enum known to Qt's meta-type system so that it can be a data column and be fetched in
// listRule. The macro has to stand outside any namespace, hence the full name.
Q_DECLARE_METATYPE(velta::KdsStock86Filter)

namespace {

// Products 1 and 4 are out of stock, the other three available, and the order given is sorted
// neither by state nor by label. The lower-case « burrata » is there for the sorting, and BAR-MOJ
// contains a text found in neither its label nor its category.
QList<Product> menu() {
    return {
        menuProduct(1, QStringLiteral("Burger Maison"), QStringLiteral("Plats"), true,
                    QStringLiteral("BRG-01")),
        menuProduct(2, QStringLiteral("Mojito"), QStringLiteral("Cocktails"), false,
                    QStringLiteral("BAR-MOJ")),
        menuProduct(3, QStringLiteral("burrata"), QStringLiteral("Entrées"), false, QStringLiteral("ENT-7")),
        menuProduct(4, QStringLiteral("Tiramisu"), QStringLiteral("Desserts"), true,
                    QStringLiteral("DES-TIR")),
        menuProduct(5, QStringLiteral("Frites"), QStringLiteral("Accompagnements"), false,
                    QStringLiteral("ACC-2")),
    };
}

// Keeps the order of the rows, so comparing the result checks the sorting as well as the
// selection.
QStringList rowLabels(const KdsStock86DialogModel& model) {
    return velta::testing::valuesOf(model.rows()->rows(), QStringLiteral("label"));
}

// Rows are keyed by the product id written as decimal text. The index is not checked, so callers
// ask only for a product that the current filter and search show.
QVariantMap rowFor(const KdsStock86DialogModel& model, qint64 productId) {
    return model.rows()->get(model.rows()->indexOf(QString::number(productId)));
}

// The chips have a fixed order: 0 for the whole menu, 1 for out of stock, 2 for available.
QString chipText(const KdsStock86DialogModel& model, int index) {
    return model.filterChips().at(index).toMap().value(QStringLiteral("label")).toString();
}

} // namespace

// The model is tested through its public state: rows, chips, title and busy ids. The change itself
// is a lambda that either waits on a gate or is left empty where no product is toggled.
class TestKdsStock86DialogModel : public QObject {
    Q_OBJECT

private slots:
    // Height is judged after the keyboard has taken its share: 720 less 300 leaves 420, under the
    // limit of 460, while 720 less 200 leaves 520. The button width follows the width class, and
    // the side margin drops to 12 when the dialog is either narrow or short.
    void sizeClasses_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<qreal>("keyboard");
        QTest::addColumn<bool>("narrow");
        QTest::addColumn<bool>("isShort");
        QTest::addColumn<qreal>("buttonWidth");
        QTest::addColumn<qreal>("marginH");

        QTest::newRow("kitchen screen") << 1280.0 << 720.0 << 0.0 << false << false << 176.0 << 24.0;
        QTest::newRow("phone") << 390.0 << 844.0 << 0.0 << true << false << 112.0 << 12.0;
        QTest::newRow("500 wide is not narrow") << 500.0 << 800.0 << 0.0 << false << false << 176.0 << 24.0;
        QTest::newRow("460 high is not short") << 1280.0 << 460.0 << 0.0 << false << false << 176.0 << 24.0;
        QTest::newRow("459 high is short") << 1280.0 << 459.0 << 0.0 << false << true << 176.0 << 12.0;
        QTest::newRow("the keyboard makes it short")
            << 1280.0 << 720.0 << 300.0 << false << true << 176.0 << 12.0;
        QTest::newRow("a small keyboard leaves room")
            << 1280.0 << 720.0 << 200.0 << false << false << 176.0 << 24.0;
    }

    void sizeClasses() {
        QFETCH(qreal, width);
        QFETCH(qreal, height);
        QFETCH(qreal, keyboard);
        const KdsStock86DialogLayout l = KdsStock86DialogModel::layout(width, height, keyboard);
        QTEST(l.narrow, "narrow");
        QTEST(l.isShort, "isShort");
        QTEST(l.buttonWidth, "buttonWidth");
        QTEST(l.edgeMarginH, "marginH");
        // The search padding follows the height class, while the title size and the icon-only
        // close button follow the width class, so a wide screen with the keyboard up keeps its
        // full title.
        QCOMPARE(l.searchPaddingTop, l.isShort ? 8.0 : 12.0);
        QCOMPARE(l.titleFontSize, l.narrow ? 15.0 : 17.5);
        QCOMPARE(l.iconClose, l.narrow);
        QCOMPARE(l.buttonHeight, 56.0); // a wet finger's target
    }

    // Within each state the labels sort without regard to case: burrata comes before Frites and
    // Mojito, where a plain character comparison would put the lower-case b last.
    void listRule_data() {
        QTest::addColumn<KdsStock86Filter>("filter");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("all, out of stock first, then by label")
            << KdsStock86Filter::all << QString()
            << QStringList{"Burger Maison", "Tiramisu", "burrata", "Frites", "Mojito"};
        QTest::newRow("blank search shows the whole filter")
            << KdsStock86Filter::all << QStringLiteral("   ")
            << QStringList{"Burger Maison", "Tiramisu", "burrata", "Frites", "Mojito"};
        // The query becomes « bur » before it is compared, and it may match anywhere in the text
        // of a field.
        QTest::newRow("trimmed and case-blind")
            << KdsStock86Filter::all << QStringLiteral("  BUR ") << QStringList{"Burger Maison", "burrata"};
        // The text does not occur in the label Mojito nor in the category Cocktails, so this match
        // can only come from the reference.
        QTest::newRow("by reference only")
            << KdsStock86Filter::all << QStringLiteral("bar-moj") << QStringList{"Mojito"};
        QTest::newRow("by category") << KdsStock86Filter::all << QStringLiteral("dessert")
                                     << QStringList{"Tiramisu"};
        QTest::newRow("out of stock")
            << KdsStock86Filter::outOfStock << QString() << QStringList{"Burger Maison", "Tiramisu"};
        QTest::newRow("available") << KdsStock86Filter::available << QString()
                                   << QStringList{"burrata", "Frites", "Mojito"};
        // Burger Maison matches the text but is out of stock, so the row shows that both
        // conditions must hold.
        QTest::newRow("filter and search together")
            << KdsStock86Filter::available << QStringLiteral("bur") << QStringList{"burrata"};
        QTest::newRow("nothing matches")
            << KdsStock86Filter::all << QStringLiteral("paella") << QStringList{};
    }

    void listRule() {
        QFETCH(KdsStock86Filter, filter);
        QFETCH(QString, query);
        // The rule is checked twice against the same expectation: here as a function of its three
        // inputs, then through a model that is given the filter and the query one after the other.
        QTEST(labels(KdsStock86DialogModel::visibleProducts(menu(), filter, query)), "expected");

        DialogFixture f;
        f.setProducts(menu());
        KdsStock86DialogModel model(f.client.get(), {});
        model.setFilter(filter);
        model.setQuery(query);
        QTEST(rowLabels(model), "expected");
        // The empty state follows the rows in view and not the menu: the search for « paella »
        // gives an empty view although the store holds five products.
        QCOMPARE(model.isEmpty(), rowLabels(model).isEmpty());
        QCOMPARE(model.query(), query); // kept as typed
    }

    // The plural starts at two, as French has it, so zero keeps the singular ÉPUISÉ just like one.
    // Zero is also the only case in which the icon is not red.
    void titleAndIcon_data() {
        QTest::addColumn<int>("out");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("redIcon");

        QTest::newRow("none") << 0 << QStringLiteral("RUPTURE CUISINE (86) · 0 ÉPUISÉ") << false;
        QTest::newRow("one") << 1 << QStringLiteral("RUPTURE CUISINE (86) · 1 ÉPUISÉ") << true;
        QTest::newRow("two, plural") << 2 << QStringLiteral("RUPTURE CUISINE (86) · 2 ÉPUISÉS") << true;
        QTest::newRow("twelve") << 12 << QStringLiteral("RUPTURE CUISINE (86) · 12 ÉPUISÉS") << true;
    }

    void titleAndIcon() {
        QFETCH(int, out);
        QFETCH(bool, redIcon);
        QList<Product> products;
        // Four products are always available and the first ones in the list are out of stock. With
        // out at 2 the store holds six products, so a title counting the whole menu would read 6
        // and fail.
        for (int i = 0; i < 4 + out; ++i) {
            products.append(
                menuProduct(i + 1, QStringLiteral("Plat %1").arg(i), QStringLiteral("Plats"), i < out));
        }
        DialogFixture f;
        f.setProducts(products);
        // The red of the icon is the same in the light and the dark palette; only the neutral
        // colour used at zero depends on the palette.
        for (const bool light : {false, true}) {
            const KdsSurfacePalette palette(light);
            KdsStock86DialogModel model(f.client.get(), {}, palette);
            QTEST(model.title(), "title");
            QCOMPARE(model.outOfStockCount(), out);
            QCOMPARE(model.titleIconColor(), redIcon ? QColor::fromRgba(0xFFDC2626) : palette.mainInk());
        }
    }

    // The count on the chip belongs to the whole menu, not to the rows in view, so that a search
    // does not make it look as if products had come back.
    void outOfStockChipCountsEveryProductDuringASearch() {
        DialogFixture f;
        f.setProducts(menu());
        KdsStock86DialogModel model(f.client.get(), {}, KdsSurfacePalette::light());
        model.setQuery(QStringLiteral("mojito"));
        QCOMPARE(rowLabels(model), QStringList{"Mojito"});
        QCOMPARE(chipText(model, 0), QStringLiteral("Tous"));
        // Only Mojito is in view and it is available, yet the chip still counts products 1 and 4.
        QCOMPARE(chipText(model, 1), QStringLiteral("Épuisés (86) (2)"));
        QCOMPARE(chipText(model, 2), QStringLiteral("Disponibles"));
        QVERIFY(model.canClearQuery());

        // Filter and search add up: the two products out of stock do not match « mojito », so the
        // view is empty while the chip keeps its count.
        model.setFilter(static_cast<int>(KdsStock86Filter::outOfStock));
        QVERIFY(model.isEmpty());
        QCOMPARE(chipText(model, 1), QStringLiteral("Épuisés (86) (2)"));
        // The chosen chip has a strong fill of its own, red here and another colour for the
        // available filter below, while a chip that is not chosen takes the idle colours of the
        // palette.
        const QVariantMap chosen = model.filterChips().at(1).toMap();
        QCOMPARE(chosen.value(QStringLiteral("selected")).toBool(), true);
        QCOMPARE(chosen.value(QStringLiteral("fill")).value<QColor>(), QColor::fromRgba(0xFFDC2626));
        QCOMPARE(chosen.value(QStringLiteral("ink")).value<QColor>(), QColor(Qt::white));
        const QVariantMap idle = model.filterChips().at(0).toMap();
        QCOMPARE(idle.value(QStringLiteral("fill")).value<QColor>(),
                 KdsSurfacePalette::light().idleButtonFill());
        QCOMPARE(idle.value(QStringLiteral("ink")).value<QColor>(), KdsSurfacePalette::light().mainInk());

        model.setFilter(static_cast<int>(KdsStock86Filter::available));
        QCOMPARE(model.filterChips().at(2).toMap().value(QStringLiteral("fill")).value<QColor>(),
                 QColor::fromRgba(0xFF0F766E));
        model.setFilter(7); // not a filter: nothing changes
        // The number is checked before it becomes a filter, so the available filter chosen just
        // before is still in force.
        QCOMPARE(model.filter(), KdsStock86Filter::available);

        model.clearQuery();
        QCOMPARE(model.query(), QString());
        QVERIFY(!model.canClearQuery());
        // Clearing the search leaves the filter alone, so the three available products come back
        // and not the whole menu.
        QCOMPARE(rowLabels(model), (QStringList{"burrata", "Frites", "Mojito"}));
    }

    // Each row carries both the full and the narrow label, so the view can pick one by its width
    // class without asking the model again.
    void rowsShowTheStateAndItsNarrowForm() {
        DialogFixture f;
        f.setProducts(menu());
        KdsStock86DialogModel model(f.client.get(), {});
        const QVariantMap out = rowFor(model, 1);
        QCOMPARE(out.value(QStringLiteral("rowKey")).toString(), QStringLiteral("kds_86_row_1"));
        QCOMPARE(out.value(QStringLiteral("toggleKey")).toString(), QStringLiteral("kds_86_toggle_1"));
        QCOMPARE(out.value(QStringLiteral("stateLabel")).toString(), QStringLiteral("ÉPUISÉ (86)"));
        QCOMPARE(out.value(QStringLiteral("narrowStateLabel")).toString(), QStringLiteral("86"));
        QCOMPARE(out.value(QStringLiteral("stateIcon")).toString(), QStringLiteral("block"));
        QCOMPARE(out.value(QStringLiteral("stateFill")).value<QColor>(), QColor::fromRgba(0xFFDC2626));
        QCOMPARE(out.value(QStringLiteral("accessibleLabel")).toString(),
                 QStringLiteral("Épuisé 86 — Burger Maison"));
        QCOMPARE(out.value(QStringLiteral("borderWidth")).toReal(), 1.5);
        // The alpha is stored with limited precision, so 0.7 is compared within a small tolerance.
        QVERIFY(qAbs(out.value(QStringLiteral("borderColor")).value<QColor>().alphaF() - 0.7) < 0.01);
        // rgb() leaves the alpha out, so this checks the hue of the border apart from its
        // transparency, which was checked just before.
        QCOMPARE(out.value(QStringLiteral("borderColor")).value<QColor>().rgb(),
                 QColor::fromRgba(0xFFDC2626).rgb());
        QCOMPARE(out.value(QStringLiteral("category")).toString(), QStringLiteral("Plats"));

        const QVariantMap available = rowFor(model, 2);
        QCOMPARE(available.value(QStringLiteral("stateLabel")).toString(), QStringLiteral("DISPONIBLE"));
        QCOMPARE(available.value(QStringLiteral("narrowStateLabel")).toString(), QStringLiteral("Dispo"));
        QCOMPARE(available.value(QStringLiteral("stateIcon")).toString(), QStringLiteral("check"));
        QCOMPARE(available.value(QStringLiteral("stateFill")).value<QColor>(), QColor::fromRgba(0xFF047857));
        QCOMPARE(available.value(QStringLiteral("accessibleLabel")).toString(),
                 QStringLiteral("Disponible — Mojito"));
        QCOMPARE(available.value(QStringLiteral("borderWidth")).toReal(), 1.0);
        QCOMPARE(model.emptyText(), QStringLiteral("Aucun article trouvé dans cette vue."));
        QCOMPARE(model.searchHint(), QStringLiteral("Rechercher un plat, boisson ou catégorie…"));
    }

    // The guard is held per product id. The id may arrive as text or as a number, and both forms
    // must lead to the same guard: the second tap on product 2 is ignored although its type
    // differs.
    void secondTapOnAProductWhileItsChangeRunsIsIgnored() {
        DialogFixture f;
        f.setProducts(menu());
        Gate gate;
        QList<QPair<qint64, bool>> changes;
        KdsStock86DialogModel model(f.client.get(), [&](Product product, bool is86) {
            changes.append({product.id, is86});
            return passThrough(&gate);
        });
        model.toggle(QStringLiteral("2"));
        model.toggle(qint64(2));
        model.toggle(QStringLiteral("1"));
        model.toggle(QStringLiteral("not a number"));
        // The flag passed on is the opposite of the current state: Mojito is available and becomes
        // 86, Burger Maison is 86 and becomes available. The text that is not a number led to no
        // call.
        QCOMPARE(changes, (QList<QPair<qint64, bool>>{{2, true}, {1, false}}));
        QCOMPARE(model.busyProductIds(), (QSet<qint64>{1, 2}));
        QVERIFY(rowFor(model, 2).value(QStringLiteral("busy")).toBool());
        // One gate holds both changes, so opening it ends them together and the busy set must be
        // empty straight away.
        gate.open();
        QVERIFY(model.busyProductIds().isEmpty());
        QCOMPARE(rowFor(model, 2).value(QStringLiteral("busy")).toBool(), false);
    }

    // The row stays, with its new state, so the rows under it do not move up under the cook's finger;
    // it leaves the view when the cook changes the filter or the search.
    void productMarkedAvailableStaysInTheOutOfStockViewUntilTheViewChanges() {
        DialogFixture f;
        f.setProducts(menu());
        Gate gate;
        KdsStock86DialogModel model(f.client.get(), [&](Product product, bool is86) {
            // The board's write; the client applies it and notifies before the write completes.
            f.applyProduct86(product.id, is86);
            return passThrough(&gate);
        });
        model.setFilter(KdsStock86Filter::outOfStock);
        QCOMPARE(rowLabels(model), (QStringList{"Burger Maison", "Tiramisu"}));
        // Tiramisu is out of stock, so this asks for it to become available. The store changes
        // during this call, while the write is still held at the gate.
        model.toggle(qint64(4));
        QCOMPARE(rowLabels(model), (QStringList{"Burger Maison", "Tiramisu"}));
        QCOMPARE(rowFor(model, 4).value(QStringLiteral("is86")).toBool(), false);
        // The title and the chip follow the store at once and drop from 2 to 1, although the row
        // is still in view: the count and the listed rows may differ here.
        QCOMPARE(model.title(), QStringLiteral("RUPTURE CUISINE (86) · 1 ÉPUISÉ"));
        QCOMPARE(chipText(model, 1), QStringLiteral("Épuisés (86) (1)"));
        gate.open();
        QVERIFY(model.busyProductIds().isEmpty());
        // Leaving the filter and coming back makes the model choose its rows afresh, and Tiramisu,
        // now available, is no longer among them.
        model.setFilter(KdsStock86Filter::all);
        model.setFilter(KdsStock86Filter::outOfStock);
        QCOMPARE(rowLabels(model), QStringList{"Burger Maison"});
    }

    void failedChangeClearsTheMarkAndEndsNothingAfterClose() {
        DialogFixture f;
        f.setProducts(menu());
        Gate gate;
        KdsStock86DialogModel model(f.client.get(), [&](Product, bool) { return passThrough(&gate); });
        bool raised = false;
        // Captures nothing, so that the coroutine depends only on its parameters once it is
        // suspended. The product is taken by value because menu() returns a temporary list that is
        // gone when this statement ends.
        [](KdsStock86DialogModel* m, Product p, bool* r) -> QCoro::Task<void> {
            try {
                co_await m->_toggle(std::move(p));
            } catch (const std::runtime_error&) {
                *r = true;
            }
        }(&model, menu().at(1), &raised);
        gate.fail();
        QVERIFY(raised);
        // The mark goes even though the change failed, which leaves the product free for another
        // try; the error has still reached the caller.
        QVERIFY(model.busyProductIds().isEmpty());

        // A second gate and a second model keep this part apart from the failure above. The gate
        // is declared first so that it outlives the model using it.
        Gate late;
        KdsStock86DialogModel closing(f.client.get(), [&](Product, bool) { return passThrough(&late); });
        closing.toggle(qint64(3));
        closing.notifyClosed();
        // Created once the dialog is closed, so the single count at the end covers two things: a
        // search typed after the closing and the change that ends late. Neither may announce
        // anything.
        QSignalSpy changed(&closing, &KdsDialogModel::changed);
        closing.setQuery(QStringLiteral("x"));
        late.open();
        QCOMPARE(changed.count(), 0);
    }
};

// The model is exercised without a view, so a QCoreApplication is enough here too.
QTEST_GUILESS_MAIN(TestKdsStock86DialogModel)
#include "tst_kds_stock86_dialog_model.moc"
