#include "host/win32/win32_host.h"

#include <objbase.h>
#include <windows.h>

namespace velta::win32 {

// S_FALSE (already initialised on this thread) is a success too and must be balanced the same way.
ComApartment::ComApartment()
    : _initialized(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}

ComApartment::~ComApartment() {
    if (_initialized) {
        CoUninitialize();
    }
}

} // namespace velta::win32
