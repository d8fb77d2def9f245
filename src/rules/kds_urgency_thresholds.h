#pragma once

// How old a ticket may grow before the board calls for attention, then marks it critical, until the
// master register sends its own thresholds. Whole minutes since the ticket was created.

namespace velta {

inline constexpr int kKdsDefaultWarningMinutes = 8;
inline constexpr int kKdsDefaultUrgentMinutes = 15;

} // namespace velta
