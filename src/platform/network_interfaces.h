#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace velta {

// One network interface of the machine with its IPv4 addresses as dotted text.
struct NetworkInterfaceInfo {
    QString name;
    QStringList ipv4Addresses;

    bool operator==(const NetworkInterfaceInfo&) const = default;
};

// The machine's network interfaces, as far as the subnet scan needs them.
class NetworkInterfaces {
public:
    virtual ~NetworkInterfaces() = default;

    // Interfaces that are up, loopback interfaces left out, each with its IPv4 addresses in the
    // platform's order (link-local addresses left out). Throws PlatformError when the platform cannot
    // list them.
    virtual QList<NetworkInterfaceInfo> listIpv4Interfaces() const = 0;
};

std::shared_ptr<NetworkInterfaces> createSystemNetworkInterfaces();

} // namespace velta
