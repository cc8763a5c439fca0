# Third-party packages, compiler launcher and project-wide compile options.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    set(CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)

# Debian's JUCE links zlib, png and jpeg itself but not the FLAC and Ogg Vorbis libraries.
pkg_check_modules(ZANTORIA_AUDIO_CODECS REQUIRED IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg)

# juce::dsp::FFT on FFTW is several times faster than JUCE's own engine (scripts/bench
# measures both), but FFTW's plans as JUCE makes them allocate a buffer on every transform
# of 256 points or more, which the audio thread must not do (the real-time tests catch it).
# JUCE's engine stays the default; the option builds FFTW in for comparison.
option(ZANTORIA_USE_FFTW "Run juce::dsp::FFT on FFTW (libfftw3-dev) instead of JUCE's built-in engine" OFF)
if(ZANTORIA_USE_FFTW)
    pkg_check_modules(ZANTORIA_FFTW REQUIRED IMPORTED_TARGET fftw3f)
endif()

if(ZANTORIA_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)

    # JUCE's own module sources build without instrumentation or debug info: they are
    # most of the build time, and the checks are there for our code.
    file(GLOB ZANTORIA_JUCE_MODULE_SOURCES "${JUCE_MODULES_DIR}/*/*.cpp")
    set_source_files_properties(${ZANTORIA_JUCE_MODULE_SOURCES} PROPERTIES COMPILE_OPTIONS "-fno-sanitize=all;-g0")
endif()

# JUCE settings shared by every binary, so that all translation units see the same configuration.
add_library(zantoria_juce_settings INTERFACE)
target_compile_definitions(zantoria_juce_settings INTERFACE
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0)

if(ZANTORIA_USE_FFTW)
    target_compile_definitions(zantoria_juce_settings INTERFACE JUCE_DSP_USE_STATIC_FFTW=1)
    target_link_libraries(zantoria_juce_settings INTERFACE PkgConfig::ZANTORIA_FFTW)
endif()
