# include() from a test folder's CMakeLists.txt: makes velta_qml_test_host available there.
if(NOT TARGET velta_qml_test_host)
    add_subdirectory("${PROJECT_SOURCE_DIR}/tests/support/qml" "${CMAKE_BINARY_DIR}/tests/support/qml")
endif()
