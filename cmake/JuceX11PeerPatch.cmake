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
# The same module's desktop file dialog (native/juce_linux_FileChooser.cpp) resolved whatever zenity
# or kdialog printed against the host's working directory. zenity prints "(null)" for a file chosen
# in a folder whose name is not UTF-8, so a save there wrote "(null)" into the host's folder (the
# home folder for a host started from a desktop). cmake/juce-patches/juce_linux_FileChooser.patch
# takes only an absolute path as the chosen file. What the callers of the changed code now see:
# - FileChooser with the desktop's dialog on Linux, an answer that is not an absolute path: a file
#   of the working directory -> getResult() and getResults() empty, as after a cancel; getURLResult()
#   a URL of the scheme "unnamed:" holding the answer (so a caller can tell it from a cancel).
# - An absolute path, a cancel, and JUCE's own chooser: unchanged.
#
# quendel_patch_juce_x11_peer() compiles the module juce_gui_basics from a generated copy of its
# translation unit, juce_gui_basics.cpp, with the two window files patched by
# cmake/juce-patches/juce_linux_Windowing.patch and the file dialog by its own patch
# (quendel_compile_patched_juce_module in cmake/JucePatchSupport.cmake), so the plug-ins, the host, the tests and the benchmarks all run
# the patched window. The originals' checksums are pinned: another JUCE version stops the
# configuration, so the patch is looked at again rather than applied blindly. The patch keeps only
# the lines that hook into JUCE's own functions; the classes and functions it adds are the
# project's own files in cmake/juce-patches/juce_gui_basics/, which the patched files include
# (laid out and checked like the rest of the code, tools/check-format.sh).
include(${CMAKE_CURRENT_LIST_DIR}/JucePatchSupport.cmake)

set(QUENDEL_JUCE_GUI_BASICS_SHA256 c75a116dd99316638ab3e24b352aea1bb5b1f0d409acc5f657b21338a1dcadd6)
set(QUENDEL_JUCE_LINUX_WINDOWING_SHA256 20c9f9c5ca1276c63fff0ee6013ae73bb77ce47b82f3282e8bd2c358d0c3fd5c)
set(QUENDEL_JUCE_XWINDOWSYSTEM_SHA256 7df227ec74c7c5fabb6cf4047c662d4ef9f873081001ae0a8960baad40024d3d)
set(QUENDEL_JUCE_LINUX_FILE_CHOOSER_SHA256 fba1377b727332c25d298505af26e62e024d4f45cd2acfcc4895fd960959d7be)

function(quendel_patch_juce_x11_peer)
    set(module juce_gui_basics)
    get_target_property(module_path juce::${module} INTERFACE_JUCE_MODULE_PATH)
    set(module_dir "${module_path}/${module}")
    set(windowing "native/juce_linux_Windowing.cpp")
    set(xwindowsystem "native/x11/juce_linux_XWindowSystem.cpp")
    set(file_chooser "native/juce_linux_FileChooser.cpp")
    set(patch_file "${PROJECT_SOURCE_DIR}/cmake/juce-patches/juce_linux_Windowing.patch")
    set(file_chooser_patch "${PROJECT_SOURCE_DIR}/cmake/juce-patches/juce_linux_FileChooser.patch")

    foreach(pinned "${module}.cpp:QUENDEL_JUCE_GUI_BASICS_SHA256" "${windowing}:QUENDEL_JUCE_LINUX_WINDOWING_SHA256"
            "${xwindowsystem}:QUENDEL_JUCE_XWINDOWSYSTEM_SHA256")
        string(REPLACE ":" ";" pinned "${pinned}")
        list(GET pinned 0 file)
        list(GET pinned 1 variable)
        quendel_require_juce_checksum("${module_dir}/${file}" ${${variable}} "${patch_file}" ${variable}
                                      cmake/JuceX11PeerPatch.cmake)
    endforeach()
    quendel_require_juce_checksum("${module_dir}/${file_chooser}" ${QUENDEL_JUCE_LINUX_FILE_CHOOSER_SHA256}
                                  "${file_chooser_patch}" QUENDEL_JUCE_LINUX_FILE_CHOOSER_SHA256
                                  cmake/JuceX11PeerPatch.cmake)

    quendel_compile_patched_juce_module(${module} "${patch_file};${file_chooser_patch}"
                                        "JUCE's X11 window and file dialog" cmake/JuceX11PeerPatch.cmake
                                        "${windowing}" "${xwindowsystem}" "${file_chooser}")

    # The patched files name the project's own code as "juce_gui_basics/<file>.h"; only the
    # module's translation unit (the copy quendel_compile_patched_juce_module writes) looks there.
    set_source_files_properties("${CMAKE_BINARY_DIR}/juce-patched/${module}/${module}.cpp" PROPERTIES
                                INCLUDE_DIRECTORIES "${PROJECT_SOURCE_DIR}/cmake/juce-patches")
endfunction()
