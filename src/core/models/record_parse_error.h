#pragma once

#include <stdexcept>
#include <string>

namespace velta {

// The one failure a record reading can raise (for instance a text where a number is required).
// Callers that document a catch (snapshot, events) catch exactly this type and log it.
class RecordParseError : public std::runtime_error {
public:
    explicit RecordParseError(const std::string& what)
        : std::runtime_error(what) {}
};

} // namespace velta
