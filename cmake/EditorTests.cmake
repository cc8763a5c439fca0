# Editor tests: the editor and its panels in real windows on the desktop (Xvfb under
# scripts/test), driven by mouse events. Each program has a pointer and keyboard focus of its
# own, and windows whose pixels no other window hides, so that other programs on the desktop
# disturb none of them; ctest runs them one at a time all the same.

file(GLOB ZANTORIA_EDITOR_TEST_SOURCES CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/tests/editor/*.cpp"
    "${PROJECT_SOURCE_DIR}/tests/editor/panels/*.cpp")

add_executable(zantoria_editor_tests ${ZANTORIA_EDITOR_TEST_SOURCES})
zantoria_use_plugin_configuration(zantoria_editor_tests)
target_include_directories(zantoria_editor_tests PRIVATE
    "${PROJECT_SOURCE_DIR}/tests"
    "${PROJECT_SOURCE_DIR}/tests/editor")
target_link_libraries(zantoria_editor_tests PRIVATE Zantoria GTest::gtest X11::X11 zantoria_desktop_session)

gtest_discover_tests(zantoria_editor_tests
    DISCOVERY_TIMEOUT 60
    PROPERTIES
        ${ZANTORIA_TEST_PROPERTIES}
        RESOURCE_LOCK desktop)

# The editor's layouts in both palettes as PNG files under the build folder, so that anyone
# can look at the window without a host. ctest runs it too; a ThreadSanitizer build leaves it
# out, since it runs on one thread.
if(ZANTORIA_SANITIZE_THREAD)
    return()
endif()

add_executable(zantoria_editor_screenshots
    "${PROJECT_SOURCE_DIR}/tests/editor/screenshots/EditorScreenshots.cpp")
zantoria_use_plugin_configuration(zantoria_editor_screenshots)
target_include_directories(zantoria_editor_screenshots PRIVATE
    "${PROJECT_SOURCE_DIR}/tests"
    "${PROJECT_SOURCE_DIR}/tests/editor")
target_compile_definitions(zantoria_editor_screenshots PRIVATE
    ZANTORIA_SCREENSHOT_FOLDER="${CMAKE_BINARY_DIR}/screenshots")
target_link_libraries(zantoria_editor_screenshots PRIVATE Zantoria zantoria_desktop_session)

add_test(NAME EditorScreenshots COMMAND zantoria_editor_screenshots)
set_tests_properties(EditorScreenshots PROPERTIES ${ZANTORIA_TEST_PROPERTIES} RESOURCE_LOCK desktop)
