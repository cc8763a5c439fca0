# The benchmark program: runs the plug-in's processor as a host would and prints one table.
# Build it in Release without sanitizers (scripts/bench does).

if(NOT TARGET Zantoria)
    message(FATAL_ERROR "The benchmark runs the plug-in's processor: configure with -DZANTORIA_BUILD_PLUGIN=ON")
endif()

file(GLOB ZANTORIA_BENCH_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/bench/*.cpp")

add_executable(zantoria_bench ${ZANTORIA_BENCH_SOURCES})

# Same headers and definitions as the shared code, whose JUCE modules it links.
target_include_directories(zantoria_bench SYSTEM PRIVATE "$<TARGET_PROPERTY:Zantoria,INCLUDE_DIRECTORIES>")
target_compile_definitions(zantoria_bench PRIVATE "$<TARGET_PROPERTY:Zantoria,COMPILE_DEFINITIONS>")
target_compile_options(zantoria_bench PRIVATE -Wall -Wextra)
target_link_libraries(zantoria_bench PRIVATE Zantoria)
