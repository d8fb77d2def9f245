#pragma once

namespace velta {

// Preference keys of the client, defined once. The client's own keys carry the prefix
// "velta_mesh_" + app type code + "_"; this display is always the "kds" satellite.
namespace client_keys {
inline constexpr char kPrefsPrefix[] = "velta_mesh_kds_";
inline constexpr char kDeviceId[] = "velta_mesh_kds_device_id";
inline constexpr char kDeviceName[] = "velta_mesh_kds_device_name";
inline constexpr char kStationFilter[] = "velta_mesh_kds_station_filter";
inline constexpr char kMasterIp[] = "velta_mesh_kds_master_ip";
inline constexpr char kMasterPort[] = "velta_mesh_kds_master_port";
// Lives in the credential store only, never in the preferences.
inline constexpr char kLeaseToken[] = "velta_mesh_kds_lease_token";
} // namespace client_keys

} // namespace velta
