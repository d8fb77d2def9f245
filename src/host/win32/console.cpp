#include "host/win32/win32_host.h"

#include <windows.h>

#include <cstdio>
#include <io.h>
#include <iostream>

namespace velta::win32 {
namespace {

bool hasUsableStream(FILE* stream) {
    const int fd = _fileno(stream);
    return fd >= 0 && _get_osfhandle(fd) != -1;
}

// Points stdout and stderr at the console. When CONOUT$ cannot be opened, the descriptor is made a copy
// of standard output's, which is the best the process has.
void reopenOnConsole(FILE* stream, int fd) {
    FILE* reopened = nullptr;
    if (freopen_s(&reopened, "CONOUT$", "w", stream) != 0) {
        _dup2(_fileno(stdout), fd);
    }
}

} // namespace

void attachConsole() {
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        // A GUI-subsystem process gets no standard streams from a console it attaches to later. Streams
        // that the parent redirected (to a file or a pipe) are kept as they are.
        if (!hasUsableStream(stdout)) {
            reopenOnConsole(stdout, 1);
        }
        if (!hasUsableStream(stderr)) {
            reopenOnConsole(stderr, 2);
        }
        std::ios::sync_with_stdio();
        return;
    }
    if (!IsDebuggerPresent() || !AllocConsole()) {
        return;
    }
    reopenOnConsole(stdout, 1);
    reopenOnConsole(stderr, 2);
    std::ios::sync_with_stdio();
}

} // namespace velta::win32
