# Shared settings for every target of the project.
option(VELTA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(VELTA_BUILD_BENCH "Build the benchmarks in bench/" ON)
# Shared project libraries keep a test build small: linked statically, every one of the test programs
# carries its own copy of all four libraries, which with sanitizers and debug information is over 100 MB
# a program. The shipped layout (host + data/app.so) keeps them static.
option(VELTA_SHARED_LIBS "Build velta_core, velta_platform, velta_mesh and velta_ui as shared libraries" OFF)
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

# Collects the sources of one part of the tree. Each folder owns its files; a new file is picked up on
# the next configure (CONFIGURE_DEPENDS), so folders worked on in parallel never edit a shared list.
function(velta_glob out)
    set(result)
    foreach(pattern IN LISTS ARGN)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${pattern}")
        list(APPEND result ${found})
    endforeach()
    set(${out} ${result} PARENT_SCOPE)
endfunction()
