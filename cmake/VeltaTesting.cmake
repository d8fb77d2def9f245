# velta_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [TIMEOUT s] [QML])
# One QtTest executable = one CTest test. Each test gets its own HOME and XDG folders under the build
# tree so that preferences, keyrings and caches never touch the developer's own, and tests can run in
# parallel. QML marks a test that renders Qt Quick: the sanitizer run leaves those out.
function(velta_add_test name)
    cmake_parse_arguments(T "QML" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test velta_test_support ${T_LIBS})
    velta_target_warnings(${name})
    set(home "${CMAKE_CURRENT_BINARY_DIR}/${name}.home")
    file(MAKE_DIRECTORY "${home}/config" "${home}/data" "${home}/cache" "${home}/run")
    file(CHMOD "${home}/run" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    add_test(NAME ${name} COMMAND ${name})
    set(labels ${T_LABELS})
    if(T_QML)
        list(APPEND labels qml)
    endif()
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${T_TIMEOUT}
        LABELS "${labels}"
        ENVIRONMENT "VELTA_KDS_TEST_RUN=1;QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software;HOME=${home};XDG_CONFIG_HOME=${home}/config;XDG_DATA_HOME=${home}/data;XDG_CACHE_HOME=${home}/cache;XDG_RUNTIME_DIR=${home}/run;DBUS_SESSION_BUS_ADDRESS=disabled:;ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;QT_LOGGING_RULES=qt.qpa.*=false")
endfunction()
