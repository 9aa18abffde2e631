# The patched juce_core reads each byte of a name that is not UTF-8 as a value of its own, from
# U+DC80 to U+DCFF (cmake/JuceCorePatch.cmake), so that such names stay apart and keep their bytes.
# No font has a glyph for those values: JUCE's text drawing (Debian's JUCE 7.0.5) showed the font's
# missing-glyph box for each, in our own components and in JUCE's (the file chooser's list, text
# fields, menus) alike. Every typeface on Linux is a CustomTypeface (the embedded DejaVu, Liberation
# and Lato faces and the system's fonts through FreeType), and every width, position and outline
# of one of its glyphs is looked up in CustomTypeface::findGlyph: the patch
# (cmake/juce-patches/juce_graphics_glyphs.patch) draws such a value there as U+FFFD, the sign for
# text that could not be read, as a name that is not UTF-8 showed before.
#
# quendel_patch_juce_graphics() compiles the module juce_graphics from a generated copy of its
# translation unit with the patched fonts/juce_CustomTypeface.cpp beside it
# (quendel_compile_patched_juce_module in cmake/JucePatchSupport.cmake). The originals' checksums
# are pinned: another JUCE version stops the configuration, so the patch is looked at again rather
# than applied blindly.
include(${CMAKE_CURRENT_LIST_DIR}/JucePatchSupport.cmake)

set(QUENDEL_JUCE_GRAPHICS_SHA256 a740bfe9e43e9e8a137550a44a5c921c9175d1c2a1eb2d5360dd869b1b7a72c4)
set(QUENDEL_JUCE_CUSTOM_TYPEFACE_SHA256 fd7f21e7bcb8069e42c25acc3e026825f87cc04cbc2bb44aa6dafda9478450f6)

function(quendel_patch_juce_graphics)
    set(module juce_graphics)
    get_target_property(module_path juce::${module} INTERFACE_JUCE_MODULE_PATH)
    set(module_dir "${module_path}/${module}")
    set(typeface "fonts/juce_CustomTypeface.cpp")
    set(patch_file "${PROJECT_SOURCE_DIR}/cmake/juce-patches/juce_graphics_glyphs.patch")

    quendel_require_juce_checksum("${module_dir}/${module}.cpp" ${QUENDEL_JUCE_GRAPHICS_SHA256} "${patch_file}"
                                  QUENDEL_JUCE_GRAPHICS_SHA256 cmake/JuceGraphicsPatch.cmake)
    quendel_require_juce_checksum("${module_dir}/${typeface}" ${QUENDEL_JUCE_CUSTOM_TYPEFACE_SHA256} "${patch_file}"
                                  QUENDEL_JUCE_CUSTOM_TYPEFACE_SHA256 cmake/JuceGraphicsPatch.cmake)

    quendel_compile_patched_juce_module(${module} "${patch_file}" "JUCE's glyph look-up"
                                        cmake/JuceGraphicsPatch.cmake "${typeface}")
endfunction()
