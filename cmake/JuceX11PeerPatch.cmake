# JUCE's X11 window (juce_linux_Windowing.cpp and x11/juce_linux_XWindowSystem.cpp of Debian's
# JUCE 7.0.5 module source) takes the X input focus on every mouse press, also in a window a host
# embedded it in: a click on a knob of the plug-in's editor leaves the host's space bar and
# shortcuts dead until the user clicks back into the host (JUCE's own tracker has this open as
# "Components permanently steal X11 focus when clicked"). The editor's own code cannot keep the
# press from taking the focus; handing it back afterwards raced with JUCE's pop-up menus, which
# close themselves when no window of the process holds the focus, and with host windows that go
# away. So the window is changed where it decides: an embedded window takes the focus only for a
# press on a text field, reads keys only while it holds it, a modal pop-up of the editor (a menu)
# holds it while open and hands it to the host's top-level window when it closes, the process
# counts as in the foreground while the host's window that holds an editor has the keyboard, and
# the errors of these X calls are trapped so that none reaches the host's X error handler (see the
# comment at the top of the patched juce_linux_Windowing.cpp).
#
# quendel_patch_juce_x11_peer() compiles the module juce_gui_basics from a generated copy of its
# translation unit, juce_gui_basics.cpp: the copy names the module's files through the module
# folder (it lives in the build folder), except the two window files, which are copies in the
# build folder (as LF text) with cmake/juce-patches/juce_linux_Windowing.patch applied. The module
# is compiled once, into the shared-code library that the plug-ins, the host, the tests and the
# benchmarks link, so all of them run the patched window. The originals' checksums are pinned:
# another JUCE version stops the configuration, so the patch is looked at again rather than
# applied blindly.
set(QUENDEL_JUCE_GUI_BASICS_SHA256 c75a116dd99316638ab3e24b352aea1bb5b1f0d409acc5f657b21338a1dcadd6)
set(QUENDEL_JUCE_LINUX_WINDOWING_SHA256 20c9f9c5ca1276c63fff0ee6013ae73bb77ce47b82f3282e8bd2c358d0c3fd5c)
set(QUENDEL_JUCE_XWINDOWSYSTEM_SHA256 7df227ec74c7c5fabb6cf4047c662d4ef9f873081001ae0a8960baad40024d3d)

function(quendel_patch_juce_x11_peer)
    set(module juce_gui_basics)
    get_target_property(module_path juce::${module} INTERFACE_JUCE_MODULE_PATH)
    set(module_dir "${module_path}/${module}")
    set(windowing "native/juce_linux_Windowing.cpp")
    set(xwindowsystem "native/x11/juce_linux_XWindowSystem.cpp")
    set(patch_file "${PROJECT_SOURCE_DIR}/cmake/juce-patches/juce_linux_Windowing.patch")
    set(out_dir "${CMAKE_BINARY_DIR}/juce-patched/${module}")
    set(staging "${CMAKE_BINARY_DIR}/juce-patched-staging/${module}")
    set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 "${module_dir}/${module}.cpp" "${module_dir}/${windowing}" "${module_dir}/${xwindowsystem}"
                 "${patch_file}")

    foreach(pinned "${module}.cpp:QUENDEL_JUCE_GUI_BASICS_SHA256" "${windowing}:QUENDEL_JUCE_LINUX_WINDOWING_SHA256"
            "${xwindowsystem}:QUENDEL_JUCE_XWINDOWSYSTEM_SHA256")
        string(REPLACE ":" ";" pinned "${pinned}")
        list(GET pinned 0 file)
        list(GET pinned 1 variable)
        file(SHA256 "${module_dir}/${file}" hash)
        if(NOT hash STREQUAL ${variable})
            message(FATAL_ERROR "${module_dir}/${file} is not the file cmake/juce-patches/juce_linux_Windowing.patch "
                                "was made for (SHA-256 ${hash}); review the patch for this JUCE version and update "
                                "${variable} in cmake/JuceX11PeerPatch.cmake.")
        endif()
    endforeach()

    # Patched in a staging folder and copied only when the result differs, so that configuring
    # again does not make the module compile again.
    find_program(QUENDEL_PATCH_PROGRAM patch REQUIRED)
    file(REMOVE_RECURSE "${staging}")
    foreach(file "${windowing}" "${xwindowsystem}")
        file(READ "${module_dir}/${file}" text)
        string(REPLACE "\r\n" "\n" text "${text}")
        file(WRITE "${staging}/${file}" "${text}")
    endforeach()
    execute_process(
        COMMAND "${QUENDEL_PATCH_PROGRAM}" --quiet --forward --batch -p1 -i "${patch_file}"
        WORKING_DIRECTORY "${staging}"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "Patching JUCE's X11 window failed:\n${output}")
    endif()

    # The module's translation unit: its includes name the module folder, the two window files
    # the patched copies beside it.
    file(READ "${module_dir}/${module}.cpp" text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REGEX REPLACE "#include \"([^\"]+)\"" "#include <${module}/\\1>" text "${text}")
    foreach(file "${windowing}" "${xwindowsystem}")
        string(FIND "${text}" "#include <${module}/${file}>" at)
        if(at EQUAL -1)
            message(FATAL_ERROR "${module_dir}/${module}.cpp does not include ${file}")
        endif()
        string(REPLACE "#include <${module}/${file}>" "#include \"${file}\"" text "${text}")
    endforeach()
    file(WRITE "${staging}/${module}.cpp"
         "// Generated by cmake/JuceX11PeerPatch.cmake: JUCE's ${module} with the patched X11 window.\n${text}")

    foreach(file "${module}.cpp" "${windowing}" "${xwindowsystem}")
        get_filename_component(dir "${out_dir}/${file}" DIRECTORY)
        file(MAKE_DIRECTORY "${dir}")
        file(COPY_FILE "${staging}/${file}" "${out_dir}/${file}" ONLY_IF_DIFFERENT)
    endforeach()

    get_target_property(sources ${module} INTERFACE_SOURCES)
    list(FILTER sources EXCLUDE REGEX "/${module}/${module}\\.cpp$")
    list(APPEND sources "${out_dir}/${module}.cpp")
    set_target_properties(${module} PROPERTIES INTERFACE_SOURCES "${sources}")
endfunction()
