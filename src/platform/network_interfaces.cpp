/*
 * Goes through Qt's interface list and keeps the entries that are useful for reaching other
 * machines over IPv4. Nothing is cached, so each call reflects the interfaces as they are at that
 * moment.
 */
#include "platform/network_interfaces.h"

#include <QHostAddress>
#include <QNetworkAddressEntry>
#include <QNetworkInterface>

namespace velta {

namespace {

class SystemNetworkInterfaces : public NetworkInterfaces {
public:
    QList<NetworkInterfaceInfo> listIpv4Interfaces() const override {
        QList<NetworkInterfaceInfo> result;
        const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
        for (const QNetworkInterface& interface : interfaces) {
            const QNetworkInterface::InterfaceFlags flags = interface.flags();
            if (!flags.testFlag(QNetworkInterface::IsUp) || flags.testFlag(QNetworkInterface::IsLoopBack)) {
                continue;
            }
            NetworkInterfaceInfo info;
            info.name = interface.name();
            for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
                const QHostAddress address = entry.ip();
                // An interface with one IPv6, one link-local and one ordinary IPv4 entry keeps
                // just the last, so its list has one item.
                if (address.protocol() != QAbstractSocket::IPv4Protocol || address.isLoopback() ||
                    address.isLinkLocal()) {
                    continue;
                }
                info.ipv4Addresses.append(address.toString());
            }
            // An interface left with no address is dropped, so callers can take the first address
            // of each returned item without a check.
            if (!info.ipv4Addresses.isEmpty()) {
                result.append(info);
            }
        }
        return result;
    }
};

} // namespace

std::shared_ptr<NetworkInterfaces> createSystemNetworkInterfaces() {
    return std::make_shared<SystemNetworkInterfaces>();
}

} // namespace velta
