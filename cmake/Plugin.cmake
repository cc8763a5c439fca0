# The VST3 plug-in and the standalone app. The shared-code target "Zantoria" holds our
# processor and editor code and compiles the JUCE modules once; the VST3 and Standalone
# targets wrap it, and the processor tests link it too.

juce_add_plugin(Zantoria
    PRODUCT_NAME "Zantoria"
    COMPANY_NAME "Gorvane Audio"
    VERSION 1.0.3
    FORMATS VST3 Standalone
    PLUGIN_MANUFACTURER_CODE Gorv
    PLUGIN_CODE Zant
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES Fx
    COPY_PLUGIN_AFTER_BUILD ${ZANTORIA_INSTALL_VST3}
    VST3_COPY_DIR "$ENV{HOME}/.vst3")

file(GLOB ZANTORIA_PLUGIN_SOURCES CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/processor/*.cpp"
    "${PROJECT_SOURCE_DIR}/processor/*.h"
    "${PROJECT_SOURCE_DIR}/editor/*.cpp"
    "${PROJECT_SOURCE_DIR}/editor/*.h"
    "${PROJECT_SOURCE_DIR}/editor/panels/*.cpp"
    "${PROJECT_SOURCE_DIR}/editor/panels/*.h")

# The engine's sources are compiled into the shared code rather than linked as the
# static zantoria_engine: the VST3 is a shared object (the engine library is not built
# position-independent), and the engine needs JUCE's dsp objects, which sit in the
# shared-code archive ahead of it on the link line.
target_sources(Zantoria PRIVATE ${ZANTORIA_PLUGIN_SOURCES} ${ZANTORIA_ENGINE_SOURCES})
target_include_directories(Zantoria PUBLIC "${PROJECT_SOURCE_DIR}")
target_compile_options(Zantoria PRIVATE -Wall -Wextra)

# Debian's VST3 SDK lacks the VST2 headers that JUCE needs to let a VST3 replace a VST2.
target_compile_definitions(Zantoria PUBLIC JUCE_VST3_CAN_REPLACE_VST2=0)

target_link_libraries(Zantoria
    PRIVATE
        juce::juce_audio_utils
        juce::juce_dsp
        PkgConfig::ZANTORIA_AUDIO_CODECS
    PUBLIC
        zantoria_juce_settings
        juce::juce_recommended_config_flags)
