// Renders the key screens of the display offscreen into PNG files, for reviewing the look without a
// kitchen PC: velta_screenshots [output folder] (default: ./screenshots).
//
// The board scenes show a sample service (a snapshot fixture compiled into the tool) at a fixed time,
// so that waiting times and urgency colours come out the same on every run. Single cards of each
// urgency, a void notice and a held ticket are cut out of a tall board into card_*.png.

#include "app/app_startup.h"
#include "app/velta_kds_app.h"
#include "memory_platform.h"
#include "mesh_client/velta_satellite_client.h"
#include "support/satellite_client_peer.h"

#include <boost/json.hpp>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickView>
#include <QTextStream>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace {

using velta::PlatformServices;
using velta::SatelliteConnectionState;

// The sample service's "now": tickets were created between 12:05 and 12:29.
const QDateTime kServiceTime(QDate(2024, 3, 15), QTime(12, 30, 0));

// The id is the part of the card's objectName after "kds_ticket_card_", and the file is placed in
// the same output folder as the scene's picture.
struct CardCrop {
    QString orderId;
    QString file;
};

// One picture and the cards cut from it. As the list in main() uses designated initializers,
// fields can only be named there in the order declared here.
struct Scene {
    QString file;
    bool lightMode = false;
    // Written to the preferences before the application starts. When empty, no locale is stored at
    // all.
    QString locale;
    // The default is also the value for which render() leaves the client's connection state alone.
    SatelliteConnectionState state = SatelliteConnectionState::disconnected;
    QSize size{1280, 720};
    bool withService = false;
    // Tickets put in place of (or without) the sample service.
    QList<velta::KitchenOrder> orders;
    // Without a value the board is not narrowed to one station.
    std::optional<QString> station;
    QString message;
    bool messageIsError = false;
    QList<CardCrop> crops;
};

void pump(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Polls about every 10 ms while events keep running. The condition is tested before the clock, so
// one that already holds returns at once, and the limit can be overrun by the length of one pump.
bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) {
            return false;
        }
        pump(10);
    }
    return true;
}

// Delegates of a repeater are found through the visual tree, not the object tree.
QQuickItem* findItem(QQuickItem* from, const QString& objectName) {
    if (from == nullptr) {
        return nullptr;
    }
    if (from->objectName() == objectName) {
        return from;
    }
    const QList<QQuickItem*> children = from->childItems();
    for (QQuickItem* child : children) {
        if (QQuickItem* found = findItem(child, objectName)) {
            return found;
        }
    }
    return nullptr;
}

// Reads the fixture from the compiled-in resources. Each failure is reported here, so the caller
// only has to give up on the scene.
std::optional<boost::json::object> loadServiceSnapshot(QTextStream& out) {
    QFile file(QStringLiteral(":/screenshots/board_service_snapshot.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        out << "the service fixture is missing" << Qt::endl;
        return std::nullopt;
    }
    boost::system::error_code error;
    const QByteArray text = file.readAll();
    // This overload reports bad syntax through the error code and does not throw for it. The view
    // points into text, which must stay alive until parsing is done.
    boost::json::value value = boost::json::parse(std::string_view(text.constData(), text.size()), error);
    if (error || !value.is_object()) {
        out << "the service fixture is not a JSON object" << Qt::endl;
        return std::nullopt;
    }
    return value.as_object();
}

// Two drinks tickets, so that a kitchen station has nothing while the bar works.
QList<velta::KitchenOrder> barTickets() {
    QList<velta::KitchenOrder> orders;
    // For i = 1 this gives id b1, number #21 and a creation time of 12:28, for i = 2 it gives b2,
    // #22 and 12:26, as each step goes 120 seconds further back from 12:30.
    for (int i = 1; i <= 2; ++i) {
        velta::KitchenOrder order;
        order.id = QStringLiteral("b%1").arg(i);
        order.orderNumber = QStringLiteral("#2%1").arg(i);
        order.createdAt = kServiceTime.addSecs(-120 * i);
        velta::KitchenOrderItem line;
        line.id = order.id + QStringLiteral("-1");
        line.productLabel = QStringLiteral("Mojito");
        line.station = velta::KitchenStation::bar;
        line.course = velta::CourseType::drinks;
        order.items = {line};
        orders.append(order);
    }
    return orders;
}

// Starts the whole application anew for one scene with its own in-memory platform, puts the client
// into the wanted state, and takes the picture once things have settled. A missing card or a
// failed save makes the result false, but the other crops are still tried.
bool render(const Scene& scene, const QDir& folder, QTextStream& out) {
    PlatformServices services = velta::screenshots::makeMemoryPlatform();
    // Theme and language go in as stored preferences, so they must be written before
    // startVeltaKds() runs.
    if (scene.lightMode) {
        services.preferences->setBool(QStringLiteral("velta_kds_light_mode"), true);
    }
    if (!scene.locale.isEmpty()) {
        services.preferences->setString(QStringLiteral("pos_app_locale"), scene.locale);
    }
    auto view = std::make_unique<QQuickView>();
    view->setGeometry(10, 10, scene.size.width(), scene.size.height());
    velta::VeltaKdsApp* app = velta::startVeltaKds(view.get(), services);
    if (app == nullptr) {
        out << "failed to create the root for " << scene.file << Qt::endl;
        return false;
    }
    velta::VeltaSatelliteClient* client = app->client();
    velta::VeltaSatelliteClientTestPeer peer(*client);
    if (scene.withService) {
        // Set before the tickets arrive, so that their waiting times count from the sample day's
        // 12:30 and not from the machine's date.
        client->setClock([] { return kServiceTime; });
        const std::optional<boost::json::object> snapshot = loadServiceSnapshot(out);
        if (!snapshot.has_value()) {
            app->dispose();
            return false;
        }
        peer.applySnapshot(*snapshot);
    }
    if (!scene.orders.isEmpty()) {
        // A scene with its own tickets need not load the service, so the clock is fixed here too.
        // If a scene had both, these tickets would replace those of the snapshot.
        client->setClock([] { return kServiceTime; });
        peer.kitchenOrders() = scene.orders;
    }
    peer.stationFilter() = scene.station;
    // Sent after the direct writes to the client's fields, so that the board reads tickets and
    // filter together.
    peer.notify();
    view->show();
    if (scene.state != SatelliteConnectionState::disconnected) {
        client->setConnectionState(scene.state);
    }
    // A window that is not exposed within five seconds fails the scene, but the code runs on so
    // that the application is still disposed of at the end.
    const bool exposed = waitUntil([&] { return view->isExposed(); }, 5000);
    // Lets the queued screen choice, the loads, the cards' measuring and any theme blend finish.
    pump(500);
    // Shown only after the long wait, so that the message is just 100 ms old when the picture is
    // taken.
    if (!scene.message.isEmpty()) {
        app->messages()->show(scene.message, scene.messageIsError);
        pump(100);
    }
    const QImage image = view->grabWindow();

    bool ok = exposed && !image.isNull();
    const QString path = folder.filePath(scene.file);
    // With ok already false the save is skipped, so a window that never got exposed leaves no
    // file.
    if (!ok || !image.save(path)) {
        out << "failed to render " << path << Qt::endl;
        ok = false;
    } else {
        out << path << Qt::endl;
    }
    // Item positions are in logical units while the image is in device pixels. At a ratio of 2, a
    // 300x200 card at (20, 40) grows by the margin to 312x212 at (14, 34) and is cut as 624x424
    // pixels at (28, 68).
    const qreal ratio = image.devicePixelRatio();
    for (const CardCrop& crop : scene.crops) {
        QQuickItem* card = findItem(view->rootObject(), QStringLiteral("kds_ticket_card_") + crop.orderId);
        if (card == nullptr) {
            out << "no card " << crop.orderId << " in " << scene.file << Qt::endl;
            ok = false;
            continue;
        }
        const QRectF rect = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
        // Six units of margin on each side keep the card's surroundings in the cut, and
        // toAlignedRect() rounds outwards so that no fraction of an edge is lost.
        const QRect pixels((rect.adjusted(-6, -6, 6, 6).toAlignedRect().topLeft() * ratio),
                           (rect.adjusted(-6, -6, 6, 6).toAlignedRect().size() * ratio));
        const QString cropPath = folder.filePath(crop.file);
        // Keeps the cut inside the picture when a card or its margin reaches over the edge.
        // QImage::copy() would otherwise add blank pixels there.
        if (!image.copy(pixels.intersected(image.rect())).save(cropPath)) {
            out << "failed to cut " << cropPath << Qt::endl;
            ok = false;
            continue;
        }
        out << cropPath << Qt::endl;
    }
    // Done while the view still exists, as the view is a local and goes when this function
    // returns.
    app->dispose();
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    // Offscreen is only the default: a platform already set in the environment is kept. It has to
    // be decided before the QGuiApplication is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication application(argc, argv);
    velta::prepareVeltaApplication();

    const QStringList args = QCoreApplication::arguments();
    const QDir folder(args.size() > 1 ? args.at(1) : QStringLiteral("screenshots"));
    // The first call creates the output folder itself, the second the subfolder for the "sizes/"
    // files. QImage::save() creates no folders, so without it those pictures would fail.
    if (!folder.mkpath(QStringLiteral(".")) || !folder.mkpath(QStringLiteral("sizes"))) {
        QTextStream(stderr) << "cannot create " << folder.path() << Qt::endl;
        return 1;
    }

    const auto connected = SatelliteConnectionState::connected;
    // A scene that names no state stays disconnected, as the pairing pictures in dark and light
    // do. The board pictures all set connected.
    QList<Scene> scenes = {
        {.file = QStringLiteral("pairing_dark.png")},
        {.file = QStringLiteral("pairing_light.png"), .lightMode = true},
        {.file = QStringLiteral("pairing_arabic_rtl.png"),
         .locale = QStringLiteral("ar"),
         .state = SatelliteConnectionState::revoked},
        {.file = QStringLiteral("board_dark_1280x720.png"), .state = connected, .withService = true},
        {.file = QStringLiteral("board_light_1280x720.png"),
         .lightMode = true,
         .state = connected,
         .withService = true,
         .message = QStringLiteral("Ticket #105 servi.")},
        {.file = QStringLiteral("board_dark_700x900.png"),
         .state = connected,
         .size = {700, 900},
         .withService = true},
        {.file = QStringLiteral("board_dark_1000x480.png"),
         .state = connected,
         .size = {1000, 480},
         .withService = true,
         .message = QStringLiteral("Échec de mise à jour du ticket #103."),
         .messageIsError = true},
        {.file = QStringLiteral("board_arabic_rtl_1280x720.png"),
         .locale = QStringLiteral("ar"),
         .state = connected,
         .withService = true},
        {.file = QStringLiteral("board_arabic_rtl_1920x1080.png"),
         .locale = QStringLiteral("ar"),
         .state = connected,
         .size = {1920, 1080},
         .withService = true},
        {.file = QStringLiteral("board_arabic_rtl_tall.png"),
         .locale = QStringLiteral("ar"),
         .state = connected,
         .size = {1920, 1900},
         .withService = true,
         .crops = {{QStringLiteral("101"), QStringLiteral("card_normal_arabic.png")},
                   {QStringLiteral("102"), QStringLiteral("card_attention_arabic.png")},
                   {QStringLiteral("103"), QStringLiteral("card_critique_arabic.png")},
                   {QStringLiteral("104"), QStringLiteral("card_held_arabic.png")},
                   {QStringLiteral("v1"), QStringLiteral("card_void_arabic.png")},
                   {QStringLiteral("105"), QStringLiteral("card_ready_arabic.png")}}},
        {.file = QStringLiteral("board_grill_1280x720.png"),
         .state = connected,
         .withService = true,
         .station = QStringLiteral("grill")},
        {.file = QStringLiteral("board_empty_light_1000x600.png"),
         .lightMode = true,
         .state = connected,
         .size = {1000, 600}},
        {.file = QStringLiteral("board_empty_grill_dark.png"),
         .state = connected,
         .size = {1000, 600},
         .orders = barTickets(),
         .station = QStringLiteral("grill")},
        // A tall board, so that every card can be cut out whole.
        {.file = QStringLiteral("board_dark_tall.png"),
         .state = connected,
         .size = {1280, 1900},
         .withService = true,
         .crops = {{QStringLiteral("101"), QStringLiteral("card_normal_dark.png")},
                   {QStringLiteral("102"), QStringLiteral("card_attention_dark.png")},
                   {QStringLiteral("103"), QStringLiteral("card_critique_dark.png")},
                   {QStringLiteral("104"), QStringLiteral("card_held_dark.png")},
                   {QStringLiteral("v1"), QStringLiteral("card_void_dark.png")},
                   {QStringLiteral("105"), QStringLiteral("card_ready_dark.png")}}},
        {.file = QStringLiteral("board_light_tall.png"),
         .lightMode = true,
         .state = connected,
         .size = {1280, 1900},
         .withService = true,
         .crops = {{QStringLiteral("101"), QStringLiteral("card_normal_light.png")},
                   {QStringLiteral("102"), QStringLiteral("card_attention_light.png")},
                   {QStringLiteral("103"), QStringLiteral("card_critique_light.png")},
                   {QStringLiteral("104"), QStringLiteral("card_held_light.png")},
                   {QStringLiteral("v1"), QStringLiteral("card_void_light.png")}}},
    };
    // The kitchen screen sizes, in both themes: a 1080p wall screen, a 1280x800 tablet, a portrait one.
    for (const QSize size : {QSize(1920, 1080), QSize(1280, 800), QSize(1080, 1920)}) {
        // For the first size this is "_1920x1080.png", so the dark board becomes
        // sizes/board_dark_1920x1080.png. Three sizes, two themes and two screens add twelve
        // pictures.
        const QString suffix = QStringLiteral("_%1x%2.png").arg(size.width()).arg(size.height());
        for (const bool light : {false, true}) {
            const QString theme = light ? QStringLiteral("light") : QStringLiteral("dark");
            scenes.append({.file = QStringLiteral("sizes/pairing_") + theme + suffix,
                           .lightMode = light,
                           .size = size});
            scenes.append({.file = QStringLiteral("sizes/board_") + theme + suffix,
                           .lightMode = light,
                           .state = connected,
                           .size = size,
                           .withService = true});
        }
    }
    QTextStream out(stdout);
    bool allRendered = true;
    for (const Scene& scene : scenes) {
        // The call comes before the &&, so every scene is rendered even after one has failed, and
        // the exit code still tells of the failure.
        allRendered = render(scene, folder, out) && allRendered;
    }
    return allRendered ? 0 : 1;
}
