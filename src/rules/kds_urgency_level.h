#pragma once

namespace velta {

// How late or in which special state a ticket is; it picks the ticket header colour and its callout.
enum class KdsUrgencyLevel {
    normal,     // on time
    attention,  // past the warning threshold
    critique,   // past the urgent threshold
    held,       // waits for the floor to call the next course
    voidNotice, // announces a cancellation
};

} // namespace velta
