// Kitchen ticket events: new, bumped, recalled and toggled tickets, and the two views of the board.

#include "mesh_client/velta_satellite_client.h"

namespace velta {

QList<KitchenOrder> VeltaSatelliteClient::activeKitchenOrders() const {
    return {};
}

QList<KitchenOrder> VeltaSatelliteClient::completedKitchenOrders() const {
    return {};
}

void VeltaSatelliteClient::_applyKitchenOrderNew(const boost::json::object&) {}

void VeltaSatelliteClient::_applyKitchenOrderBumped(const boost::json::object&) {}

void VeltaSatelliteClient::_applyKitchenOrderRecalled(const boost::json::object&) {}

void VeltaSatelliteClient::_applyKitchenItemToggled(const boost::json::object&) {}

void VeltaSatelliteClient::_replaceOrderAndNotifyReady(KitchenOrder, bool) {}

KitchenStatus VeltaSatelliteClient::_deriveOrderStatusFromItems(const QList<KitchenOrderItem>&,
                                                                KitchenStatus fallback) {
    return fallback;
}

} // namespace velta
