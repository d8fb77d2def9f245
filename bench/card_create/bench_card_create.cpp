// bench_card_create [--cards N] [--width W] [--window-height H] [--light] [--types]: what one ticket card
// costs the UI thread. For each typical ticket, N cards are created one after another from the card's QML in
// an offscreen window, laid out and drawn once by the software renderer, then destroyed, as the board does
// when a card scrolls into view. Prints, per ticket, the mean and p95 CPU milliseconds per card (split
// into creation and the first frame), how many Qt Quick items one card is made of (--types: of which
// types), and what a line ticked on a card already drawn costs (the update and its frame).
//
// Run offscreen: QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software bench_card_create --cards 200

#include "app/app_startup.h"
#include "screens/board/views/kds_ticket_card_view_model.h"
#include "ui/kds_live_palette.h"
#include "ui/velta_text_scale.h"
#include "view_fixtures.h"

#include <QGuiApplication>
#include <QMap>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTextStream>

#include <time.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace velta;
using namespace velta::testing;

// Reads the CPU time used so far by every thread of the process. Only the difference between two
// readings means anything, and time spent asleep adds nothing to it.
double processCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1.0e6;
}

// CPU milliseconds per sample. Both stay 0 when nothing was measured, so a printed 0.000 can also
// mean that there were no samples.
struct Figures {
    double mean = 0;
    double p95 = 0;
};

// Takes the samples by value because it sorts them, which leaves the caller's list in its order.
Figures summarise(std::vector<double> samples) {
    Figures f;
    if (samples.empty()) {
        return f;
    }
    std::sort(samples.begin(), samples.end());
    // Integer arithmetic picks the rank: 200 samples give 200 * 95 / 100 = 190, the 191st
    // smallest. With 10 samples the index is 9, so p95 is then simply the slowest one.
    f.p95 = samples.at(std::min(samples.size() - 1, samples.size() * 95 / 100));
    double sum = 0;
    for (const double s : samples) {
        sum += s;
    }
    f.mean = sum / static_cast<double>(samples.size());
    return f;
}

// Every Qt Quick item the card is made of: its visual children and the items it owns without showing
// them (a Loader's inactive component makes none). With `byType`, how many of each type.
int itemCount(QQuickItem* root, QMap<QString, int>* byType = nullptr) {
    // An item is often both a visual child and an owned object of the same parent, so both walks
    // below reach it. The set counts it once and also ends the recursion on anything already
    // visited.
    QSet<QQuickItem*> seen;
    // A std::function rather than a plain lambda, since the body has to call itself by name.
    std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
        if (item == nullptr || seen.contains(item)) {
            return;
        }
        seen.insert(item);
        // QML appends a generated suffix to the class name of many types, starting at an
        // underscore. Cutting there lets instances of one type add up under one key.
        if (byType != nullptr) {
            (*byType)[QString::fromLatin1(item->metaObject()->className()).section(u'_', 0, 0)] += 1;
        }
        for (QQuickItem* child : item->childItems()) {
            visit(child);
        }
        // The cast gives null for owned objects that are not items, and visit returns at once on
        // null. Such an object is neither counted nor searched for items of its own.
        for (QObject* child : item->children()) {
            visit(qobject_cast<QQuickItem*>(child));
        }
    };
    visit(root);
    return static_cast<int>(seen.size());
}

// The short ticket: one line with a quantity of 2, a side and a drink for the bar. Fields not
// named here keep the defaults of the fixture.
KitchenOrder threeLines() {
    KitchenOrder order = sampleTicket(QStringLiteral("three"));
    order.items = {
        dish({.id = QStringLiteral("a"), .label = QStringLiteral("Entrecôte"), .quantity = 2}),
        dish({.id = QStringLiteral("b"), .label = QStringLiteral("Frites"), .course = CourseType::side}),
        dish({.id = QStringLiteral("c"),
              .label = QStringLiteral("Coca-Cola"),
              .course = CourseType::drinks,
              .station = KitchenStation::bar})};
    return order;
}

KitchenOrder eightLinesWithModifiers() {
    KitchenOrder order = sampleTicket(QStringLiteral("eight"));
    order.guestCount = 4;
    order.floorName = QStringLiteral("Terrasse");
    order.generalNotes = QStringLiteral("Anniversaire, bougie sur le dessert");
    // Drops whatever lines the sample ticket came with, so that the eight appended below are the
    // only ones.
    order.items.clear();
    const QStringList labels{QStringLiteral("Burger maison"), QStringLiteral("Tajine poulet citron"),
                             QStringLiteral("Salade César"),  QStringLiteral("Pizza margherita"),
                             QStringLiteral("Frites"),        QStringLiteral("Pain sans gluten grillé"),
                             QStringLiteral("Tiramisu"),      QStringLiteral("Thé à la menthe")};
    // Read by the same index as the labels. The loop runs to the number of labels, so a label
    // added above needs a course here too, or the read goes past the end of the array.
    const CourseType courses[] = {CourseType::main,    CourseType::main,  CourseType::starter,
                                  CourseType::main,    CourseType::side,  CourseType::side,
                                  CourseType::dessert, CourseType::drinks};
    for (int i = 0; i < labels.size(); ++i) {
        DishFields fields{.id = QStringLiteral("l%1").arg(i), .label = labels.at(i), .course = courses[i]};
        if (i % 2 == 0) {
            fields.modifiers = {QStringLiteral("Saignant"), QStringLiteral("Sans oignon"),
                                QStringLiteral("Sauce poivre à part")};
        }
        if (i % 3 == 0) {
            fields.notes = QStringLiteral("Bien chaud, servir en premier");
        }
        // One line is already done, so the card has both ready and unready lines to draw.
        if (i == 4) {
            fields.status = KitchenStatus::ready;
        }
        order.items.append(dish(fields));
    }
    return order;
}

// The long ticket: "Plat 1" to "Plat 10" are starters and the other 30 are mains, so the lines
// fall into two courses.
KitchenOrder fortyLines() {
    KitchenOrder order = sampleTicket(QStringLiteral("forty"));
    order.items.clear();
    for (int i = 0; i < 40; ++i) {
        order.items.append(dish({.id = QStringLiteral("l%1").arg(i),
                                 .label = QStringLiteral("Plat %1").arg(i + 1),
                                 .course = i < 10 ? CourseType::starter : CourseType::main}));
    }
    return order;
}

// Puts allergy wording in several places at once: the ticket's general note, a modifier that sits
// next to an ordinary one, and a line's own note.
KitchenOrder allergens() {
    KitchenOrder order = sampleTicket(QStringLiteral("allergen"));
    order.generalNotes = QStringLiteral("Allergie arachide à la table");
    order.items = {
        dish({.id = QStringLiteral("a"),
              .label = QStringLiteral("Burger"),
              .quantity = 2,
              .modifiers = {QStringLiteral("Sans gluten"), QStringLiteral("Sans sel")},
              .notes = QStringLiteral("allergie lait")}),
        dish({.id = QStringLiteral("b"), .label = QStringLiteral("Frites"), .course = CourseType::side})};
    return order;
}

// One case of the run: the label printed with its results and the inputs its view model is filled
// from. The inputs stay changeable because main sets the theme on them.
struct Ticket {
    const char* name;
    KdsTicketCardInputs inputs;
};

// A cook ticking the ticket's first line, again and again, on one card already drawn: the card's
// update and the frame that shows it, in CPU milliseconds.
Figures measureTicks(QQmlComponent& component, const QVariantMap& properties, KdsTicketCardViewModel& vm,
                     KdsTicketCardInputs inputs, QQuickWindow& window, qreal width, int ticks) {
    // Owns the card through every return below. Setting the parent item later only places it in
    // the scene and does not hand over ownership.
    std::unique_ptr<QObject> object(component.createWithInitialProperties(properties));
    auto* card = qobject_cast<QQuickItem*>(object.get());
    std::vector<double> samples;
    // Also covers a failed creation, where the cast gives null. The test for lines matters because
    // the loop takes the first one, which an empty list does not have.
    if (card == nullptr || inputs.order.items.isEmpty()) {
        return {};
    }
    card->setParentItem(window.contentItem());
    card->setWidth(width);
    (void)window.grabWindow();
    for (int i = 0; i < ticks; ++i) {
        // Changes this function's own copy of the inputs, so the caller's ticket keeps its status.
        // The line alternates between ready and pending, which makes every update a real change.
        KitchenOrderItem& line = inputs.order.items.first();
        line.status = line.status == KitchenStatus::ready ? KitchenStatus::pending : KitchenStatus::ready;
        const double start = processCpuMs();
        vm.update(inputs);
        // Follows the card's new implicit height inside the timed span, as a ticked line may
        // change how tall the card wants to be.
        card->setHeight(card->implicitHeight());
        (void)window.grabWindow();
        samples.push_back(processCpuMs() - start);
        // Handles queued events after the sample is taken, so that they are not charged to the
        // next tick.
        QCoreApplication::processEvents();
    }
    return summarise(samples);
}

} // namespace

int main(int argc, char** argv) {
    // Has to come before the application object, which picks its platform plugin when constructed.
    // A value already set in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) {
        qputenv("QT_QUICK_BACKEND", "software");
    }
    QGuiApplication application(argc, argv);
    prepareVeltaApplication();
    const QStringList args = QCoreApplication::arguments();
    // Returns the number after the named option, or the fallback when the option is absent or is
    // the last argument. Text that is not a number reads as 0.
    const auto option = [&args](const char* name, double fallback) {
        const qsizetype at = args.indexOf(QLatin1String(name));
        return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toDouble() : fallback;
    };
    // At least 10, so "--cards 3" still runs 10. The same figure is the number of ticks in
    // measureTicks.
    const int cards = std::max(10, static_cast<int>(option("--cards", 200)));
    const qreal width = option("--width", 320);
    const bool light = args.contains(QStringLiteral("--light"));
    QTextStream out(stdout);

    // The engine, palette and text scale are shared by all cards, which get the latter two as bare
    // pointers. They must therefore outlive every card created below.
    QQmlEngine engine;
    KdsLivePalette palette(light);
    VeltaTextScale scale;
    // The text scale of a 1080p kitchen screen unless told otherwise.
    scale.setWindowWidth(1920);
    // Feeds the text scale only; the window that is drawn stays 1080 px high whatever is given
    // here.
    scale.setWindowHeight(option("--window-height", 1080));
    QQuickWindow window;
    // Rounded up because a window has whole pixels: a card 320.5 px wide gets a window of 321 and
    // is not cut off.
    window.resize(qCeil(width), 1080);
    window.show();

    // Loaded once, ahead of all timing, so the creation figures cover making the objects and not
    // compiling the QML.
    QQmlComponent component(
        &engine, QUrl(QStringLiteral("qrc:/qt-project.org/imports/Velta/Board/qml/KdsTicketCard.qml")));
    if (component.isError()) {
        out << "the card does not load: " << component.errorString() << Qt::endl;
        return 1;
    }

    std::vector<Ticket> tickets{{"3 lines", cardInputs(threeLines())},
                                {"8 lines, modifiers, notes", cardInputs(eightLinesWithModifiers())},
                                {"40 lines", cardInputs(fortyLines(), 17)},
                                {"allergens", cardInputs(allergens(), 9)}};
    out << "cards per ticket: " << cards << ", width " << width << " px, text scale " << scale.scale() << ", "
        << (light ? "light" : "dark") << Qt::endl;
    out << Qt::fixed << qSetRealNumberPrecision(3);
    for (Ticket& ticket : tickets) {
        ticket.inputs.isLight = light;
        // One view model per ticket, filled before the clock starts and shared by all its cards.
        // The creation time thus leaves out the work of computing the card's contents.
        KdsTicketCardViewModel vm;
        vm.update(ticket.inputs);
        std::vector<double> createMs;
        std::vector<double> frameMs;
        std::vector<double> totalMs;
        int items = 0;
        qreal height = 0;
        // The first few warm the caches (glyphs, bindings) the board has warm during a service.
        const int warmUp = 5;
        // With 200 cards the loop makes 205 and keeps the samples of the last 200.
        for (int i = 0; i < cards + warmUp; ++i) {
            const double start = processCpuMs();
            QObject* object = component.createWithInitialProperties(
                {{QStringLiteral("viewModel"), QVariant::fromValue(static_cast<QObject*>(&vm))},
                 {QStringLiteral("palette"), QVariant::fromValue(static_cast<QObject*>(&palette))},
                 {QStringLiteral("textScale"), QVariant::fromValue(static_cast<QObject*>(&scale))},
                 {QStringLiteral("maximumHeight"), 1056.0}},
                engine.rootContext());
            auto* card = qobject_cast<QQuickItem*>(object);
            if (card == nullptr) {
                out << "the card was not created: " << component.errorString() << Qt::endl;
                return 1;
            }
            card->setParentItem(window.contentItem());
            // The width goes first because content that wraps takes its height from the width.
            card->setWidth(width);
            card->setHeight(card->implicitHeight());
            // Ends the creation span and starts the frame span, so the two add up to the total for
            // each card. Their means add up as well, but the p95 values need not, since each list
            // is sorted on its own.
            const double created = processCpuMs();
            // Polish (the positioners), sync and one software frame.
            (void)window.grabWindow();
            const double drawn = processCpuMs();
            if (i >= warmUp) {
                createMs.push_back(created - start);
                frameMs.push_back(drawn - created);
                totalMs.push_back(drawn - start);
            }
            // Counted after the last clock reading, so walking the tree costs the figures nothing.
            // The tree is the one that exists once the first frame is drawn.
            QMap<QString, int> byType;
            items = itemCount(card, &byType);
            if (i == 0 && args.contains(QStringLiteral("--types"))) {
                for (auto it = byType.cbegin(); it != byType.cend(); ++it) {
                    out << "    " << it.key() << " " << it.value() << Qt::endl;
                }
            }
            height = card->height();
            // The card has no other owner. Deleting it also takes it out of the window, so each
            // frame draws a single card.
            delete card;
            QCoreApplication::processEvents();
        }
        const QVariantMap properties{
            {QStringLiteral("viewModel"), QVariant::fromValue(static_cast<QObject*>(&vm))},
            {QStringLiteral("palette"), QVariant::fromValue(static_cast<QObject*>(&palette))},
            {QStringLiteral("textScale"), QVariant::fromValue(static_cast<QObject*>(&scale))},
            {QStringLiteral("maximumHeight"), 1056.0}};
        // Runs once the creation samples are complete, because it leaves the view model on the
        // last ticked state.
        const Figures tick = measureTicks(component, properties, vm, ticket.inputs, window, width, cards);
        const Figures create = summarise(createMs);
        const Figures frame = summarise(frameMs);
        const Figures total = summarise(totalMs);
        // The height is printed without decimals, then the precision goes back to 3 for the
        // milliseconds that follow.
        out << ticket.name << ": " << items << " items, " << qSetRealNumberPrecision(0) << height
            << " px tall" << qSetRealNumberPrecision(3) << Qt::endl;
        out << "  per card: mean " << total.mean << " ms, p95 " << total.p95 << " ms CPU (creation mean "
            << create.mean << ", p95 " << create.p95 << "; first frame mean " << frame.mean << ", p95 "
            << frame.p95 << ")" << Qt::endl;
        out << "  a line ticked on a drawn card: mean " << tick.mean << " ms, p95 " << tick.p95 << " ms CPU"
            << Qt::endl;
    }
    return 0;
}
