# Processor tests on the plug-in's shared code, and the host test that loads the built
# VST3 bundle through JUCE's VST3 hosting.

# The shared-code target compiles the JUCE modules privately; a test program takes the
# same headers and definitions so that it sees the same configuration.
function(zantoria_use_plugin_configuration target)
    target_include_directories(${target} SYSTEM PRIVATE
        "$<TARGET_PROPERTY:Zantoria,INCLUDE_DIRECTORIES>")
    target_compile_definitions(${target} PRIVATE
        "$<TARGET_PROPERTY:Zantoria,COMPILE_DEFINITIONS>")
endfunction()

file(GLOB ZANTORIA_PROCESSOR_TEST_SOURCES CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/tests/processor/*.cpp")

add_executable(zantoria_processor_tests ${ZANTORIA_PROCESSOR_TEST_SOURCES})
zantoria_use_plugin_configuration(zantoria_processor_tests)
target_include_directories(zantoria_processor_tests PRIVATE "${PROJECT_SOURCE_DIR}/tests")
target_link_libraries(zantoria_processor_tests PRIVATE Zantoria GTest::gtest_main)

gtest_discover_tests(zantoria_processor_tests
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${ZANTORIA_TEST_PROPERTIES})

# The host test compiles its own JUCE modules with VST3 hosting on.
file(GLOB ZANTORIA_HOST_TEST_SOURCES CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/tests/host/*.cpp")

# Debian's JUCE links the image codecs only into targets made by its own helpers.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(X11 REQUIRED)

# The host, editor and screenshot programs' session on the shared (Xvfb) desktop.
add_library(zantoria_desktop_session STATIC "${PROJECT_SOURCE_DIR}/tests/DesktopSession.cpp")
target_link_libraries(zantoria_desktop_session PUBLIC X11::X11 X11::X11_xcb X11::xcb)

add_executable(zantoria_host_tests ${ZANTORIA_HOST_TEST_SOURCES})
add_dependencies(zantoria_host_tests Zantoria_VST3)
target_include_directories(zantoria_host_tests PRIVATE "${PROJECT_SOURCE_DIR}/tests")
target_compile_definitions(zantoria_host_tests PRIVATE
    JUCE_PLUGINHOST_VST3=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    ZANTORIA_VST3_MODULE="$<TARGET_FILE:Zantoria_VST3>")
target_link_libraries(zantoria_host_tests PRIVATE
    zantoria_juce_settings
    juce::juce_audio_processors
    juce::juce_recommended_config_flags
    PNG::PNG
    JPEG::JPEG
    zantoria_desktop_session
    GTest::gtest_main)

# The editor's host test opens a window: one at a time with the editor tests.
gtest_discover_tests(zantoria_host_tests
    TEST_FILTER "-HostedEditor.*"
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${ZANTORIA_TEST_PROPERTIES})
gtest_discover_tests(zantoria_host_tests
    TEST_FILTER "HostedEditor.*"
    DISCOVERY_TIMEOUT 60
    PROPERTIES
        ${ZANTORIA_TEST_PROPERTIES}
        RESOURCE_LOCK desktop)
