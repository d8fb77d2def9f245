# Shared settings for every target of the project.
option(VELTA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(VELTA_BUILD_BENCH "Build the benchmarks in bench/" ON)
# Shared project libraries keep a test build small: linked statically, every one of the test programs
# carries its own copy of every library, which with sanitizers and debug information is over 100 MB
# a program. The shipped layout (host + data/app.so) keeps them static.
option(VELTA_SHARED_LIBS "Build the project libraries (velta_core up to the screens) as shared libraries" OFF)
if(VELTA_SHARED_LIBS)
    set(VELTA_LIB_TYPE SHARED)
else()
    set(VELTA_LIB_TYPE STATIC)
endif()

set(CMAKE_POSITION_INDEPENDENT_CODE ON)

if(VELTA_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

# Warnings are errors on our own targets only (Qt and Boost headers come in as system headers).
function(velta_target_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
        -Wno-missing-field-initializers)
endfunction()

# velta_add_qml_module(<target> URI <uri> SOURCES ... [QML_FILES ...]): the target's QML module, its QML
# compiled ahead of time. Modules sit under the engine's built-in qrc:/qt-project.org/imports path, so
# `import <uri>` works in any engine without adding an import path. No plugin: the types register
# themselves on the first import of the module, as a static or a shared library, once the library is
# linked in (see each module's use...QmlModule()).
function(velta_add_qml_module target)
    cmake_parse_arguments(M "" "URI" "SOURCES;QML_FILES" ${ARGN})
    string(REPLACE "." "/" module_path "${M_URI}")
    set(qml_args)
    if(M_QML_FILES)
        set(qml_args QML_FILES ${M_QML_FILES})
    endif()
    qt_add_qml_module(${target}
        URI ${M_URI}
        VERSION 1.0
        NO_PLUGIN
        RESOURCE_PREFIX "/qt-project.org/imports"
        OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/qml/${module_path}"
        SOURCES ${M_SOURCES}
        ${qml_args})
endfunction()
