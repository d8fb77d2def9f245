#pragma once

// A restaurant store on its own, as the client holds it: a clock the test moves, hooks that record what
// the store hands out, and the dispatch's handling of one event (applied and announced once, or failed
// with its reason), without a client or a network.

#include "core/models/json_readers.h"
#include "core/utils/kds_urgency_thresholds.h"
#include "core/utils/velta_currency.h"
#include "mesh_client/store/restaurant_store.h"
#include "support/log_capture.h"
#include "support_json.h"

#include <boost/json.hpp>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <memory>
#include <optional>

namespace velta::testing {

struct StoreFixture {
    explicit StoreFixture(QDateTime start = QDateTime(QDate(2024, 5, 1), QTime(19, 30, 5, 250)),
                          int warningMinutes = kKdsDefaultWarningMinutes,
                          int urgentMinutes = kKdsDefaultUrgentMinutes)
        : clock(std::make_shared<QDateTime>(std::move(start)))
        , store(
              warningMinutes, urgentMinutes, [c = clock] { return *c; }, hooks()) {}

    RestaurantStore::Hooks hooks() {
        RestaurantStore::Hooks h;
        h.newKitchenOrder = [this](KitchenOrder&& order) { published.append(std::move(order)); };
        h.orderReady = [this](KitchenOrder&& order) { ready.append(std::move(order)); };
        h.standbyUrl = [this](std::optional<QString> url) { standbyUrls.append(std::move(url)); };
        h.mediaManifest = [this](const boost::json::array& list) { manifests.append(list); };
        h.catalogueRefresh = [this] { ++refreshes; };
        return h;
    }

    // What the client's dispatch does with an event: an applied event is announced once; one whose
    // handler throws is not, and its reason is kept (what the handler changed before stays).
    bool dispatch(QStringView event, const boost::json::value& payload) {
        try {
            const bool applied = store.apply(event, payload);
            notified += applied ? 1 : 0;
            return applied;
        } catch (const std::exception& error) {
            failures.append(QString::fromUtf8(error.what()));
            return false;
        }
    }
    bool dispatch(QStringView event, const QString& payloadJson) {
        return dispatch(event, json(payloadJson));
    }
    // The menu as a snapshot leaves it: `categories` (objects) and then `names` as the category names,
    // which a list of texts alone sets without touching the categories.
    void seedCategories(const QString& categories, const QStringList& names) {
        store.applySnapshot(object(QStringLiteral(R"({"categories": %1})").arg(categories)));
        boost::json::array texts;
        for (const QString& name : names) {
            texts.push_back(json_readers::toJsonValue(name));
        }
        store.applySnapshot(boost::json::object{{"categories", std::move(texts)}});
    }
    // A whole snapshot, as "SNAPSHOT_SYNC" brings it.
    bool snapshot(const QString& snapshotJson) { return dispatch(u"SNAPSHOT_SYNC", json(snapshotJson)); }

    // The currency symbol is process-wide: a snapshot may change it, the fixture puts it back.
    struct CurrencyGuard {
        ~CurrencyGuard() { VeltaCurrency::setCurrentSymbol(saved); }
        QString saved = VeltaCurrency::currentSymbol();
    } currency;
    LogCapture log;
    std::shared_ptr<QDateTime> clock;
    QList<KitchenOrder> published;
    QList<KitchenOrder> ready;
    QList<std::optional<QString>> standbyUrls;
    QList<boost::json::array> manifests;
    int refreshes = 0;
    int notified = 0;
    QStringList failures;
    RestaurantStore store;
};

} // namespace velta::testing
