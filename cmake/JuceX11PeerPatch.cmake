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
# comment at the top of the patched juce_linux_Windowing.cpp). JUCE dispatches X events only when
# its connection's socket becomes readable, so an event that a round trip made elsewhere (from a
# timer) read into Xlib's queue waited for the next event, seconds on an idle desktop: a FocusIn
# that should hand the keyboard back to the host, a click. Such events are dispatched at once.
# Where the keyboard is, which JUCE's tooltips and menus ask several times a second, is looked up
# from the server only when a focus event says it may have moved.
#
# quendel_patch_juce_x11_peer() compiles the module juce_gui_basics from a generated copy of its
# translation unit, juce_gui_basics.cpp, with the two window files patched by
# cmake/juce-patches/juce_linux_Windowing.patch (quendel_compile_patched_juce_module in
# cmake/JucePatchSupport.cmake), so the plug-ins, the host, the tests and the benchmarks all run
# the patched window. The originals' checksums are pinned: another JUCE version stops the
# configuration, so the patch is looked at again rather than applied blindly. The patch keeps only
# the lines that hook into JUCE's own functions; the classes and functions it adds are the
# project's own files in cmake/juce-patches/juce_gui_basics/, which the patched files include
# (laid out and checked like the rest of the code, tools/check-format.sh).
include(${CMAKE_CURRENT_LIST_DIR}/JucePatchSupport.cmake)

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

    foreach(pinned "${module}.cpp:QUENDEL_JUCE_GUI_BASICS_SHA256" "${windowing}:QUENDEL_JUCE_LINUX_WINDOWING_SHA256"
            "${xwindowsystem}:QUENDEL_JUCE_XWINDOWSYSTEM_SHA256")
        string(REPLACE ":" ";" pinned "${pinned}")
        list(GET pinned 0 file)
        list(GET pinned 1 variable)
        quendel_require_juce_checksum("${module_dir}/${file}" ${${variable}} "${patch_file}" ${variable}
                                      cmake/JuceX11PeerPatch.cmake)
    endforeach()

    quendel_compile_patched_juce_module(${module} "${patch_file}" "JUCE's X11 window" cmake/JuceX11PeerPatch.cmake
                                        "${windowing}" "${xwindowsystem}")

    # The patched files name the project's own code as "juce_gui_basics/<file>.h"; only the
    # module's translation unit (the copy quendel_compile_patched_juce_module writes) looks there.
    set_source_files_properties("${CMAKE_BINARY_DIR}/juce-patched/${module}/${module}.cpp" PROPERTIES
                                INCLUDE_DIRECTORIES "${PROJECT_SOURCE_DIR}/cmake/juce-patches")
endfunction()
