# JUCE's VST2 client and the VST3 client (when it replaces a VST2 build) include the VST 2.4 headers
# as "pluginterfaces/vst2.x/...". We serve them from Debian's fst headers through a folder generated
# here: fst.h is copied without its #warning lines (they break -Werror builds), and vstfxstore.h,
# which fst does not have, is our own description of the .fxp/.fxb layout.
function(quendel_make_vst2_shim out_dir)
    set(fst_dir "/usr/include/pluginterfaces/fst")
    if(NOT EXISTS "${fst_dir}/fst.h")
        message(FATAL_ERROR "fst headers not found in ${fst_dir}: install the Debian package fst-dev")
    endif()

    set(shim "${out_dir}/pluginterfaces/vst2.x")
    file(MAKE_DIRECTORY "${shim}")

    file(READ "${fst_dir}/fst.h" fst_text)
    string(REGEX REPLACE "\n# *warning[^\n]*" "\n" fst_text "${fst_text}")
    file(WRITE "${shim}/fst.h.tmp" "${fst_text}")
    file(COPY_FILE "${shim}/fst.h.tmp" "${shim}/fst.h" ONLY_IF_DIFFERENT)
    file(REMOVE "${shim}/fst.h.tmp")

    foreach(name aeffect aeffectx)
        file(CONFIGURE OUTPUT "${shim}/${name}.h" CONTENT
"#pragma once
// Generated: VST 2.4 interface served by the fst headers.
#ifndef FST_DONT_DEPRECATE_UNKNOWN
 #define FST_DONT_DEPRECATE_UNKNOWN 1
#endif
#define FST2VST 1
#include \"fst.h\"
")
    endforeach()

    configure_file("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/vst2/vstfxstore.h" "${shim}/vstfxstore.h" COPYONLY)
endfunction()
