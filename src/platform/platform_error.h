#pragma once

#include <stdexcept>
#include <string>

namespace velta {

// A platform service (preferences file, credential store, folders) refused an operation. Raised by the
// platform layers only; the callers catch it where the behaviour says "errors are swallowed / logged".
class PlatformError : public std::runtime_error {
public:
    explicit PlatformError(const std::string& what)
        : std::runtime_error(what) {}
};

} // namespace velta
