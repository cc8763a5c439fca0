# JUCE's VST3 wrapper, built from a patched copy.
#
# On restore the wrapper trusts what JUCE's private data at the end of a state chunk declares:
# its 64-bit size (a size larger than the chunk makes it read far outside the chunk and crash
# the host) and the counts and sizes inside it (a few bytes can keep the host busy for minutes or
# make it allocate gigabytes). cmake/patches/juce_VST3_Wrapper-private-data-bounds.patch adds the
# checks; the counts are checked by processor/ValueTreeDataCheck.h, which the patched wrapper
# includes. This step copies JUCE's VST3 translation unit and wrapper into the build tree, applies
# each of the patch's hunks to the wrapper copy and builds the VST3 from the copies instead of
# JUCE's files. Unless every hunk's text occurs exactly once (another JUCE version) configuring
# stops: the unchecked wrapper is never built silently. Once JUCE checks the data itself, drop this
# file, the patch, the header and this file's include in CMakeLists.txt.

set(ZANTORIA_VST3_WRAPPER_PATCH "${CMAKE_CURRENT_LIST_DIR}/patches/juce_VST3_Wrapper-private-data-bounds.patch")

# Splits a unified diff into its hunks: <prefix>_count, and for each hunk i from 1 the text it
# replaces, <prefix>_original_<i>, and the replacement, <prefix>_replacement_<i>, both without
# carriage returns. Text ahead of the first hunk (its description, the file names) is ignored.
# Works on the text line by line rather than on CMake lists, which would split C++ at every
# semicolon.
function(zantoria_read_hunks patch_file prefix)
    file(READ "${patch_file}" text)
    string(REPLACE "\r" "" text "${text}")
    string(REGEX REPLACE "\n+$" "\n" text "${text}")

    set(count 0)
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
            if(count GREATER 0)
                zantoria_check_hunk_lengths()
            endif()
            math(EXPR count "${count} + 1")
            set(expected_original_lines ${CMAKE_MATCH_1})
            set(expected_replacement_lines ${CMAKE_MATCH_2})
            set(original_lines 0)
            set(replacement_lines 0)
            set(${prefix}_original_${count} "")
            set(${prefix}_replacement_${count} "")
        elseif(count EQUAL 0)
            continue()
        elseif(line STREQUAL "")
            # A blank context line whose leading space an editor removed.
            string(APPEND ${prefix}_original_${count} "\n")
            string(APPEND ${prefix}_replacement_${count} "\n")
            math(EXPR original_lines "${original_lines} + 1")
            math(EXPR replacement_lines "${replacement_lines} + 1")
        else()
            string(SUBSTRING "${line}" 0 1 marker)
            string(SUBSTRING "${line}" 1 -1 content)
            if(marker STREQUAL " ")
                string(APPEND ${prefix}_original_${count} "${content}\n")
                string(APPEND ${prefix}_replacement_${count} "${content}\n")
                math(EXPR original_lines "${original_lines} + 1")
                math(EXPR replacement_lines "${replacement_lines} + 1")
            elseif(marker STREQUAL "-")
                string(APPEND ${prefix}_original_${count} "${content}\n")
                math(EXPR original_lines "${original_lines} + 1")
            elseif(marker STREQUAL "+")
                string(APPEND ${prefix}_replacement_${count} "${content}\n")
                math(EXPR replacement_lines "${replacement_lines} + 1")
            else()
                message(FATAL_ERROR "${patch_file}: unexpected line in hunk ${count}: ${line}")
            endif()
        endif()
    endwhile()

    if(count EQUAL 0)
        message(FATAL_ERROR "${patch_file}: no hunk found")
    endif()
    zantoria_check_hunk_lengths()

    set(${prefix}_count ${count} PARENT_SCOPE)
    foreach(i RANGE 1 ${count})
        set(${prefix}_original_${i} "${${prefix}_original_${i}}" PARENT_SCOPE)
        set(${prefix}_replacement_${i} "${${prefix}_replacement_${i}}" PARENT_SCOPE)
    endforeach()
endfunction()

# Within zantoria_read_hunks: the hunk just read has as many lines as its header says.
macro(zantoria_check_hunk_lengths)
    if(NOT original_lines EQUAL expected_original_lines OR NOT replacement_lines EQUAL expected_replacement_lines)
        message(FATAL_ERROR "${patch_file}: hunk ${count} has ${original_lines} old and ${replacement_lines} new "
            "lines, its header says ${expected_original_lines} and ${expected_replacement_lines}")
    endif()
endmacro()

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

zantoria_read_hunks("${ZANTORIA_VST3_WRAPPER_PATCH}" hunk)

file(READ "${juce_vst3_wrapper}" wrapper_text)
string(REPLACE "\r" "" wrapper_text "${wrapper_text}")
foreach(i RANGE 1 ${hunk_count})
    string(LENGTH "${wrapper_text}" wrapper_length)
    string(REPLACE "${hunk_original_${i}}" "" without_original "${wrapper_text}")
    string(LENGTH "${without_original}" without_length)
    string(LENGTH "${hunk_original_${i}}" original_length)
    math(EXPR matches "(${wrapper_length} - ${without_length}) / ${original_length}")
    if(NOT matches EQUAL 1)
        message(FATAL_ERROR
            "The private-data checks do not apply to JUCE ${JUCE_VERSION}: the text that hunk ${i} of "
            "${ZANTORIA_VST3_WRAPPER_PATCH} replaces occurs ${matches} times in ${juce_vst3_wrapper} "
            "(expected once). The VST3 will not be built from the unchecked wrapper. If this JUCE "
            "checks the private data in JuceVST3Component itself, drop cmake/PatchedVST3Wrapper.cmake, "
            "the patch, processor/ValueTreeDataCheck.h and the include in CMakeLists.txt; otherwise "
            "re-make the patch for this version.")
    endif()
    string(REPLACE "${hunk_original_${i}}" "${hunk_replacement_${i}}" wrapper_text "${wrapper_text}")
endforeach()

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
