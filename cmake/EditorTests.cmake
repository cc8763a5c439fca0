# Editor tests: the editor and its panels in real windows on the desktop (Xvfb under
# scripts/test), driven by mouse events. They share one display and one pointer, so ctest
# runs them one at a time.

file(GLOB ZANTORIA_EDITOR_TEST_SOURCES CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/tests/editor/*.cpp"
    "${PROJECT_SOURCE_DIR}/tests/editor/panels/*.cpp")
list(APPEND ZANTORIA_EDITOR_TEST_SOURCES "${PROJECT_SOURCE_DIR}/tests/DesktopSession.cpp")

add_executable(zantoria_editor_tests ${ZANTORIA_EDITOR_TEST_SOURCES})
zantoria_use_plugin_configuration(zantoria_editor_tests)
target_include_directories(zantoria_editor_tests PRIVATE
    "${PROJECT_SOURCE_DIR}/tests"
    "${PROJECT_SOURCE_DIR}/tests/editor")
find_package(X11 REQUIRED)
target_link_libraries(zantoria_editor_tests PRIVATE Zantoria GTest::gtest X11::X11)

gtest_discover_tests(zantoria_editor_tests
    DISCOVERY_TIMEOUT 60
    PROPERTIES
        ${ZANTORIA_TEST_PROPERTIES}
        RESOURCE_LOCK desktop)
