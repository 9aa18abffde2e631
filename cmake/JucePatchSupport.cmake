# What the patches of JUCE's files share: each pins the checksums of the Debian files it was made
# for, so that another JUCE version stops the configuration and the patch is looked at again rather
# than applied blindly, and each applies its patch to LF copies of those files in a staging folder
# of its own, from which the caller copies what differs into the build folder (so that configuring
# again compiles nothing again).

# quendel_require_juce_checksum(<file> <expected SHA-256> <patch file> <variable> <cmake file>)
# stops the configuration when <file> is not the one <patch file> was made for.
function(quendel_require_juce_checksum file expected patch_file variable cmake_file)
    file(SHA256 "${file}" hash)
    if(NOT hash STREQUAL expected)
        get_filename_component(patch_name "${patch_file}" NAME)
        message(FATAL_ERROR "${file} is not the file cmake/juce-patches/${patch_name} was made for "
                            "(SHA-256 ${hash}); review the patch for this JUCE version and update "
                            "${variable} in ${cmake_file}.")
    endif()
endfunction()

# quendel_stage_juce_patch(<original folder> <staging folder> <patch file> <what> <relative files>...)
# writes LF copies of the files into the emptied staging folder and applies the patch there.
function(quendel_stage_juce_patch original staging patch_file what)
    find_program(QUENDEL_PATCH_PROGRAM patch REQUIRED)
    file(REMOVE_RECURSE "${staging}")
    foreach(file IN LISTS ARGN)
        file(READ "${original}/${file}" text)
        string(REPLACE "\r\n" "\n" text "${text}")
        file(WRITE "${staging}/${file}" "${text}")
    endforeach()
    execute_process(
        COMMAND "${QUENDEL_PATCH_PROGRAM}" --quiet --forward --batch -p1 -i "${patch_file}"
        WORKING_DIRECTORY "${staging}"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "Patching ${what} failed:\n${output}")
    endif()
endfunction()
