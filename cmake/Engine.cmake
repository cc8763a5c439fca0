# The blend engine: our DSP code on juce_core, juce_audio_basics and juce_dsp only.
# It takes the modules' headers and definitions but not their sources: each final
# binary (plug-in, test program, benchmark) compiles the JUCE modules once itself.

file(GLOB ZANTORIA_ENGINE_SOURCES CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/engine/*.cpp"
    "${PROJECT_SOURCE_DIR}/engine/*.h")

add_library(zantoria_engine STATIC ${ZANTORIA_ENGINE_SOURCES})

set(ZANTORIA_ENGINE_JUCE_MODULES juce_core juce_audio_basics juce_audio_formats juce_dsp)
foreach(module IN LISTS ZANTORIA_ENGINE_JUCE_MODULES)
    target_include_directories(zantoria_engine SYSTEM PUBLIC
        "$<TARGET_PROPERTY:juce::${module},INTERFACE_INCLUDE_DIRECTORIES>")
    target_compile_definitions(zantoria_engine PUBLIC
        "$<TARGET_PROPERTY:juce::${module},INTERFACE_COMPILE_DEFINITIONS>")
endforeach()

target_include_directories(zantoria_engine PUBLIC "${PROJECT_SOURCE_DIR}")
target_link_libraries(zantoria_engine PUBLIC zantoria_juce_settings)
target_compile_options(zantoria_engine PRIVATE -Wall -Wextra)

# The engine reads no errno and enables no floating-point traps: without them the compiler
# runs square roots inline and turns the spectral rules' selects into SIMD lanes. Neither
# changes a result. Source properties, so they hold in every target that compiles the engine.
set_source_files_properties(${ZANTORIA_ENGINE_SOURCES} PROPERTIES COMPILE_OPTIONS "-fno-math-errno;-fno-trapping-math")
