# Real-time checks on the plug-in's shared code: heap allocations inside processBlock and a
# robustness sweep over every mode. A program of its own, because it replaces the global
# operator new and delete to count allocations.

file(GLOB ZANTORIA_REALTIME_TEST_SOURCES CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/tests/realtime/*.cpp"
    "${PROJECT_SOURCE_DIR}/tests/realtime/*.h")

add_executable(zantoria_realtime_tests ${ZANTORIA_REALTIME_TEST_SOURCES})
zantoria_use_plugin_configuration(zantoria_realtime_tests)
target_include_directories(zantoria_realtime_tests PRIVATE "${PROJECT_SOURCE_DIR}/tests")
target_link_libraries(zantoria_realtime_tests PRIVATE Zantoria GTest::gtest_main)

gtest_discover_tests(zantoria_realtime_tests
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${ZANTORIA_TEST_PROPERTIES})
