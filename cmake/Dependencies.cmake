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

# FFTW (single precision) runs the spectral modes' transforms on plans the engine makes
# itself. Linked as Debian's shared library: its static archive is not built
# position-independent, and the VST3 is a shared object.
pkg_check_modules(ZANTORIA_FFTW REQUIRED IMPORTED_TARGET fftw3f)

if(ZANTORIA_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)

    # JUCE's own module sources build without instrumentation or debug info: they are
    # most of the build time, and the checks are there for our code.
    file(GLOB ZANTORIA_JUCE_MODULE_SOURCES "${JUCE_MODULES_DIR}/*/*.cpp")
    set_source_files_properties(${ZANTORIA_JUCE_MODULE_SOURCES} PROPERTIES COMPILE_OPTIONS "-fno-sanitize=all;-g0")
endif()

if(ZANTORIA_SANITIZE_THREAD)
    if(ZANTORIA_SANITIZE)
        message(FATAL_ERROR "ThreadSanitizer cannot be combined with AddressSanitizer: use two build folders")
    endif()

    # JUCE's sources are instrumented too: the host-facing state they keep is where our
    # threads meet.
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()

# JUCE settings shared by every binary, so that all translation units see the same configuration.
add_library(zantoria_juce_settings INTERFACE)
target_compile_definitions(zantoria_juce_settings INTERFACE
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0)

# A build for the tests opens JUCE's own file chooser wherever it runs. Looking for a native
# one forks `which zenity` from a program whose threads are running, and under a sanitizer
# such a child can hang before it runs anything and outlive the test run.
if(ZANTORIA_BUILD_TESTS)
    target_compile_definitions(zantoria_juce_settings INTERFACE JUCE_DISABLE_NATIVE_FILECHOOSERS=1)
endif()

# Every binary that compiles the engine links these settings, so FFTW comes with them.
target_link_libraries(zantoria_juce_settings INTERFACE PkgConfig::ZANTORIA_FFTW)
