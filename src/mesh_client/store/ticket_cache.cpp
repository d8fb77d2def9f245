/*
 * Turns the board's tickets into one JSON document and back. Saving writes the ticket array under
 * "orders" beside a "saved_at" time, and loading refuses a document that lacks either. The only
 * state is the path, so each call opens the file afresh.
 */
#include "mesh_client/store/ticket_cache.h"

#include "core/models/json_readers.h"
#include "platform/platform_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <exception>

namespace velta {

namespace bj = boost::json;
namespace jr = json_readers;

TicketCache::TicketCache(QString path)
    : _path(std::move(path)) {}

void TicketCache::save(const QList<KitchenOrder>& orders, const QDateTime& at) const {
    bj::array list;
    list.reserve(static_cast<std::size_t>(orders.size()));
    for (const KitchenOrder& order : orders) {
        list.push_back(order.toMap());
    }
    // Written as local time without an offset, which is how load() reads the text back.
    const bj::object document{{"saved_at", jr::toJsonString(at.toLocalTime().toString(Qt::ISODateWithMs))},
                              {"orders", std::move(list)}};
    // The result is not checked here: if the folder is still missing, open() fails and throws.
    QDir().mkpath(QFileInfo(_path).absolutePath());
    QSaveFile file(_path);
    if (!file.open(QIODevice::WriteOnly)) {
        throw PlatformError("cannot write the ticket cache: " + file.errorString().toStdString());
    }
    // A short or failed write needs no check of its own, because QSaveFile remembers it and
    // commit() then returns false.
    file.write(QByteArray::fromStdString(bj::serialize(document)));
    if (!file.commit()) {
        throw PlatformError("cannot write the ticket cache: " + file.errorString().toStdString());
    }
}

std::optional<TicketCache::Loaded> TicketCache::load(QString* error) const {
    const auto fail = [&](const QString& why) -> std::optional<Loaded> {
        if (error != nullptr) {
            *error = why;
        }
        return std::nullopt;
    };
    QFile file(_path);
    if (!file.exists()) {
        return fail(QString());
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return fail(QStringLiteral("unreadable: ") + file.errorString());
    }
    const QByteArray bytes = file.readAll();
    const std::optional<bj::value> parsed = jr::parseJson(std::string_view(bytes.constData(), bytes.size()));
    const bj::object* document = parsed.has_value() ? parsed->if_object() : nullptr;
    const bj::value* orders = document != nullptr ? jr::find(*document, "orders") : nullptr;
    const QDateTime savedAt =
        document != nullptr ? QDateTime::fromString(jr::readText(*document, "saved_at"), Qt::ISODateWithMs)
                            : QDateTime();
    // One test covers text that is not JSON and a root that is not an object, since both leave
    // `orders` null. An empty array passes and loads as no tickets.
    if (orders == nullptr || !orders->is_array() || !savedAt.isValid()) {
        return fail(QStringLiteral("not a ticket cache"));
    }
    Loaded loaded;
    loaded.savedAt = savedAt;
    try {
        // Elements that are not objects are skipped, but one ticket that throws discards the whole
        // list, including those already read.
        for (const bj::value& element : orders->as_array()) {
            if (element.is_object()) {
                loaded.orders.append(KitchenOrder::fromMap(element.as_object()));
            }
        }
    } catch (const std::exception& e) {
        return fail(QStringLiteral("a ticket does not read: ") + QString::fromUtf8(e.what()));
    }
    return loaded;
}

} // namespace velta
