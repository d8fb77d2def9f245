#pragma once

// How old a ticket may grow before the board calls for attention, then marks it critical, until the
// master register sends its own thresholds. Whole minutes since the ticket was created. Here, below both
// the register client and the board rules, so that the two read the same numbers.

namespace velta {

inline constexpr int kKdsDefaultWarningMinutes = 8;
inline constexpr int kKdsDefaultUrgentMinutes = 15;

} // namespace velta
