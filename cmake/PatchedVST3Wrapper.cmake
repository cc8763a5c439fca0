# JUCE's VST3 wrapper, built from a patched copy.
#
# On restore the wrapper trusts the 64-bit size of its private data at the end of a state chunk:
# a project chunk with a size larger than the chunk makes it read far outside the chunk and crash
# the host. cmake/patches/juce_VST3_Wrapper-private-data-bounds.patch adds the bounds check. This
# step copies JUCE's VST3 translation unit and wrapper into the build tree, applies the patch's one
# hunk to the wrapper copy and builds the VST3 from the copies instead of JUCE's files. When the
# hunk does not match (another JUCE version) configuring stops: the unchecked wrapper is never
# built silently. Once JUCE checks the size itself, drop this file, the patch and its include.

set(ZANTORIA_VST3_WRAPPER_PATCH "${CMAKE_CURRENT_LIST_DIR}/patches/juce_VST3_Wrapper-private-data-bounds.patch")

# Splits a unified diff of one hunk into the text it replaces and the replacement, both without
# carriage returns. Text ahead of the hunk (its description, the file names) is ignored. Works on
# the text line by line rather than on CMake lists, which would split C++ at every semicolon.
function(zantoria_read_single_hunk patch_file out_original out_replacement)
    file(READ "${patch_file}" text)
    string(REPLACE "\r" "" text "${text}")
    string(REGEX REPLACE "\n+$" "\n" text "${text}")

    set(original "")
    set(replacement "")
    set(in_hunk FALSE)
    while(NOT text STREQUAL "")
        string(FIND "${text}" "\n" line_end)
        if(line_end EQUAL -1)
            set(line "${text}")
            set(text "")
        else()
            string(SUBSTRING "${text}" 0 ${line_end} line)
            math(EXPR rest "${line_end} + 1")
            string(SUBSTRING "${text}" ${rest} -1 text)
        endif()

        if(line MATCHES "^@@ -[0-9]+,([0-9]+) \\+[0-9]+,([0-9]+) @@")
            if(in_hunk)
                message(FATAL_ERROR "${patch_file}: more than one hunk; this step applies exactly one")
            endif()
            set(in_hunk TRUE)
            set(expected_original_lines ${CMAKE_MATCH_1})
            set(expected_replacement_lines ${CMAKE_MATCH_2})
            set(original_lines 0)
            set(replacement_lines 0)
        elseif(NOT in_hunk)
            continue()
        elseif(line STREQUAL "")
            # A blank context line whose leading space an editor removed.
            string(APPEND original "\n")
            string(APPEND replacement "\n")
            math(EXPR original_lines "${original_lines} + 1")
            math(EXPR replacement_lines "${replacement_lines} + 1")
        else()
            string(SUBSTRING "${line}" 0 1 marker)
            string(SUBSTRING "${line}" 1 -1 content)
            if(marker STREQUAL " ")
                string(APPEND original "${content}\n")
                string(APPEND replacement "${content}\n")
                math(EXPR original_lines "${original_lines} + 1")
                math(EXPR replacement_lines "${replacement_lines} + 1")
            elseif(marker STREQUAL "-")
                string(APPEND original "${content}\n")
                math(EXPR original_lines "${original_lines} + 1")
            elseif(marker STREQUAL "+")
                string(APPEND replacement "${content}\n")
                math(EXPR replacement_lines "${replacement_lines} + 1")
            else()
                message(FATAL_ERROR "${patch_file}: unexpected line in the hunk: ${line}")
            endif()
        endif()
    endwhile()

    if(NOT in_hunk)
        message(FATAL_ERROR "${patch_file}: no hunk found")
    endif()
    if(NOT original_lines EQUAL expected_original_lines OR NOT replacement_lines EQUAL expected_replacement_lines)
        message(FATAL_ERROR "${patch_file}: the hunk has ${original_lines} old and ${replacement_lines} new lines, "
            "its header says ${expected_original_lines} and ${expected_replacement_lines}")
    endif()

    set(${out_original} "${original}" PARENT_SCOPE)
    set(${out_replacement} "${replacement}" PARENT_SCOPE)
endfunction()

# Writes only on a change, so that configuring again rebuilds nothing.
function(zantoria_write_if_changed file content)
    if(EXISTS "${file}")
        file(READ "${file}" current)
        if(current STREQUAL content)
            return()
        endif()
    endif()
    file(WRITE "${file}" "${content}")
endfunction()

set(juce_vst3_unit "${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp")
set(juce_vst3_wrapper "${JUCE_MODULES_DIR}/juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp")
set(patched_client_dir "${PROJECT_BINARY_DIR}/patched_juce/juce_audio_plugin_client")
set(patched_vst3_unit "${patched_client_dir}/juce_audio_plugin_client_VST3.cpp")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    "${ZANTORIA_VST3_WRAPPER_PATCH}" "${juce_vst3_unit}" "${juce_vst3_wrapper}")

zantoria_read_single_hunk("${ZANTORIA_VST3_WRAPPER_PATCH}" unchecked_text checked_text)

file(READ "${juce_vst3_wrapper}" wrapper_text)
string(REPLACE "\r" "" wrapper_text "${wrapper_text}")
string(LENGTH "${wrapper_text}" wrapper_length)
string(REPLACE "${unchecked_text}" "" without_unchecked "${wrapper_text}")
string(LENGTH "${without_unchecked}" without_length)
string(LENGTH "${unchecked_text}" unchecked_length)
math(EXPR matches "(${wrapper_length} - ${without_length}) / ${unchecked_length}")
if(NOT matches EQUAL 1)
    message(FATAL_ERROR
        "The private-data bounds check does not apply to JUCE ${JUCE_VERSION}: the text that "
        "${ZANTORIA_VST3_WRAPPER_PATCH} replaces occurs ${matches} times in ${juce_vst3_wrapper} "
        "(expected once). The VST3 will not be built from the unchecked wrapper. If this JUCE "
        "checks the size in JuceVST3Component::setStateInformation itself, drop "
        "cmake/PatchedVST3Wrapper.cmake, the patch and its include in CMakeLists.txt; otherwise "
        "re-make the patch for this version.")
endif()
string(REPLACE "${unchecked_text}" "${checked_text}" wrapper_text "${wrapper_text}")

# The unit includes "VST3/juce_VST3_Wrapper.cpp" relative to itself, so its copy takes the
# patched wrapper beside it.
file(READ "${juce_vst3_unit}" unit_text)
zantoria_write_if_changed("${patched_vst3_unit}" "${unit_text}")
zantoria_write_if_changed("${patched_client_dir}/VST3/juce_VST3_Wrapper.cpp" "${wrapper_text}")

# The wrapper's own "../utility/..." includes resolve through JUCE's VST3 folder; the copy
# compiles with the options JUCE's own unit has (cmake/Dependencies.cmake sets them).
get_source_file_property(juce_unit_options "${juce_vst3_unit}" COMPILE_OPTIONS)
set_source_files_properties("${patched_vst3_unit}" PROPERTIES
    INCLUDE_DIRECTORIES "${JUCE_MODULES_DIR}/juce_audio_plugin_client/VST3")
if(juce_unit_options)
    set_source_files_properties("${patched_vst3_unit}" PROPERTIES COMPILE_OPTIONS "${juce_unit_options}")
endif()

# JUCE's CMake hands the wrapper's translation unit to the VST3 target through this interface
# library, which only the VST3 target links.
if(NOT TARGET juce_audio_plugin_client_VST3)
    message(FATAL_ERROR "JUCE ${JUCE_VERSION} has no juce_audio_plugin_client_VST3 target: "
        "the VST3 cannot be built from the patched wrapper")
endif()
get_target_property(vst3_client_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list(FIND vst3_client_sources "${juce_vst3_unit}" unit_index)
if(unit_index EQUAL -1)
    message(FATAL_ERROR "JUCE ${JUCE_VERSION}'s juce_audio_plugin_client_VST3 does not build "
        "${juce_vst3_unit}: the VST3 cannot be built from the patched wrapper")
endif()
list(REMOVE_AT vst3_client_sources ${unit_index})
list(INSERT vst3_client_sources ${unit_index} "${patched_vst3_unit}")
set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES "${vst3_client_sources}")
