# Test programs, run by ctest. Each program compiles the JUCE modules it needs once.

find_package(GTest REQUIRED)
include(GoogleTest)

# Sanitizer options as test properties, one variable per property: gtest_discover_tests
# quotes each list element on its own, so a two-element ENVIRONMENT would keep only its
# first entry and swallow the properties after it.
if(ZANTORIA_SANITIZE_THREAD)
    set(ZANTORIA_TEST_PROPERTIES
        ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${PROJECT_SOURCE_DIR}/tests/tsan-suppressions.txt")
else()
    set(ZANTORIA_TEST_PROPERTIES
        ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1"
        ENVIRONMENT_MODIFICATION "UBSAN_OPTIONS=set:halt_on_error=1:print_stacktrace=1")
endif()

# A ThreadSanitizer build has every test program but the screenshot program, which runs on
# one thread; threads meet in each of the others: the engine tests prepare engines on several
# threads at once, the processor, real-time and host tests run audio and host threads, and
# editor tests run host or audio threads against the editor.

# Engine tests: headless, on the engine library alone.
# ZANTORIA_ENGINE_TEST_GLOB narrows the program to some test files while working on them.
set(ZANTORIA_ENGINE_TEST_GLOB "*" CACHE STRING "File name pattern of the engine test sources to build")
file(GLOB ZANTORIA_ENGINE_TEST_SOURCES CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/tests/engine/${ZANTORIA_ENGINE_TEST_GLOB}.cpp")

add_executable(zantoria_engine_tests ${ZANTORIA_ENGINE_TEST_SOURCES})
target_include_directories(zantoria_engine_tests PRIVATE "${PROJECT_SOURCE_DIR}/tests")
target_compile_definitions(zantoria_engine_tests PRIVATE JUCE_USE_FLAC=0 JUCE_USE_OGGVORBIS=0)
target_link_libraries(zantoria_engine_tests PRIVATE
    zantoria_engine
    juce::juce_dsp
    GTest::gtest_main)

gtest_discover_tests(zantoria_engine_tests
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${ZANTORIA_TEST_PROPERTIES})

# Processor and host tests are added with the plug-in.
if(EXISTS "${PROJECT_SOURCE_DIR}/cmake/PluginTests.cmake" AND ZANTORIA_BUILD_PLUGIN)
    include("${PROJECT_SOURCE_DIR}/cmake/PluginTests.cmake")
    include("${PROJECT_SOURCE_DIR}/cmake/RealtimeTests.cmake")
    include("${PROJECT_SOURCE_DIR}/cmake/EditorTests.cmake")
endif()
