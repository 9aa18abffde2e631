# JUCE's VST2 client and the VST3 client (when it replaces a VST2 build) include the VST 2.4 headers
# as "pluginterfaces/vst2.x/...". We serve them from Debian's fst headers through a folder generated
# here: fst.h is copied without its #warning lines (they break -Werror builds), and vstfxstore.h,
# which fst does not have, is our own description of the .fxp/.fxb layout.
#
# fst declares every constant whose number its authors had not confirmed with a placeholder: opcodes
# and enum values become 100000 + the header's line number, flags become 0. Compiled against those,
# a plug-in answers on numbers no host sends (a host's bypass request, 44, went unanswered while
# 100300 was) and calls the host with numbers it does not know. The table below gives each such
# constant its VST 2.4 number; quendel_check_vst2_constants() then fails the build if code that
# speaks VST2 still uses any placeholder, so an update of fst or JUCE cannot bring the fault back.
#
# Where the numbers were confirmed (open hosts and open headers; no header text is copied):
#   [ardour]   Ardour, libs/ardour/ardour/vestige/vestige.h: host opcodes 0..49 by name, effEditTop
#              20, effIdle 53, effBeginSetProgram 67, effEndSetProgram 68, time-info automation
#              flags (writing 1 << 6, reading 1 << 7), kVstLangEnglish 1.
#   [pipelined] pipelined/vst2, opcode.go: both opcode tables in full, numbered by position
#              (plug-in opcodes 0..79, host opcodes 0..49).
#   [fst177]   fst 0.177 (fst/fst.h, as vendored by UygunUmitcan/rnnoise-plugin under libs/FST):
#              audioMasterUpdateDisplay 42, effConnectInput/Output 31/32, effGetTailSize 52, effIdle
#              53, effKeysRequired 57, effGetNumMidiInput/OutputChannels 78/79, speaker
#              arrangements 2..27 and speakers 3..19.
#   [vstnet]   obiwanjacobi/vst.net, Source/Code/Jacobi.Vst.Core: VstPinProperties.cs (pin flags
#              active 1 << 0, stereo 1 << 1, use-speaker 1 << 2), VstTimeInfo.cs (SMPTE frame
#              rates), VstProcessLevels.cs (user 1), VstAutomationStates.cs (unsupported 0),
#              VstSpeakerProperties.cs (speaker types, undefined 0x7fffffff),
#              VstSpeakerArrangementType.cs (arrangements in order from -2).
#
# Each row: fst's macro kind | name | the kind we declare it with | value (a bit number for FLAG).
set(QUENDEL_VST2_KNOWN_CONSTANTS
    # Host opcodes, the plug-in's calls to the host [ardour] [pipelined]
    "HOST_OPCODE|Idle|HOST_OPCODE|3"
    "HOST_OPCODE|PinConnected|HOST_OPCODE|4"
    "HOST_OPCODE|SetTime|HOST_OPCODE|9"
    "HOST_OPCODE|GetNumAutomatableParameters|HOST_OPCODE|11"
    "HOST_OPCODE|GetParameterQuantization|HOST_OPCODE|12"
    "HOST_OPCODE|IOChanged|HOST_OPCODE|13"
    "HOST_OPCODE|NeedIdle|HOST_OPCODE|14"
    "HOST_OPCODE|GetInputLatency|HOST_OPCODE|18"
    "HOST_OPCODE|GetOutputLatency|HOST_OPCODE|19"
    "HOST_OPCODE|GetPreviousPlug|HOST_OPCODE|20"
    "HOST_OPCODE|GetNextPlug|HOST_OPCODE|21"
    "HOST_OPCODE|WillReplaceOrAccumulate|HOST_OPCODE|22"
    "HOST_OPCODE|GetAutomationState|HOST_OPCODE|24"
    "HOST_OPCODE|OfflineStart|HOST_OPCODE|25"
    "HOST_OPCODE|OfflineRead|HOST_OPCODE|26"
    "HOST_OPCODE|OfflineWrite|HOST_OPCODE|27"
    "HOST_OPCODE|OfflineGetCurrentPass|HOST_OPCODE|28"
    "HOST_OPCODE|OfflineGetCurrentMetaPass|HOST_OPCODE|29"
    "HOST_OPCODE|SetOutputSampleRate|HOST_OPCODE|30"
    "HOST_OPCODE|GetOutputSpeakerArrangement|HOST_OPCODE|31"
    "HOST_OPCODE|VendorSpecific|HOST_OPCODE|35"
    "HOST_OPCODE|SetIcon|HOST_OPCODE|36"
    "HOST_OPCODE|GetLanguage|HOST_OPCODE|38"
    "HOST_OPCODE|OpenWindow|HOST_OPCODE|39"
    "HOST_OPCODE|CloseWindow|HOST_OPCODE|40"
    "HOST_OPCODE|GetDirectory|HOST_OPCODE|41"
    "HOST_OPCODE|UpdateDisplay|HOST_OPCODE|42"
    "HOST_OPCODE|OpenFileSelector|HOST_OPCODE|45"
    "HOST_OPCODE|CloseFileSelector|HOST_OPCODE|46"
    "HOST_OPCODE|EditFile|HOST_OPCODE|47"
    "HOST_OPCODE|GetChunkFile|HOST_OPCODE|48"
    "HOST_OPCODE|GetInputSpeakerArrangement|HOST_OPCODE|49"
    # Plug-in opcodes, the host's calls to the plug-in [pipelined], confirmed by [ardour] / [fst177]
    "EFFECT_OPCODE|EditDraw|EFFECT_OPCODE|16"
    "EFFECT_OPCODE|EditMouse|EFFECT_OPCODE|17"
    "EFFECT_OPCODE|EditTop|EFFECT_OPCODE|20"
    "EFFECT_OPCODE|EditSleep|EFFECT_OPCODE|21"
    "EFFECT_OPCODE|ConnectInput|EFFECT_OPCODE|31"
    "EFFECT_OPCODE|ConnectOutput|EFFECT_OPCODE|32"
    "EFFECT_OPCODE|SetBypass|EFFECT_OPCODE|44"
    "EFFECT_OPCODE|GetTailSize|EFFECT_OPCODE|52"
    "EFFECT_OPCODE|Idle|EFFECT_OPCODE|53"
    "EFFECT_OPCODE|KeysRequired|EFFECT_OPCODE|57"
    "EFFECT_OPCODE|BeginSetProgram|EFFECT_OPCODE|67"
    "EFFECT_OPCODE|EndSetProgram|EFFECT_OPCODE|68"
    "EFFECT_OPCODE|GetNumMidiInputChannels|EFFECT_OPCODE|78"
    "EFFECT_OPCODE|GetNumMidiOutputChannels|EFFECT_OPCODE|79"
    # Speaker arrangement types, in order from kSpeakerArrUserDefined = -2 [vstnet] [fst177]
    "SPEAKER|ArrStereoSurround|SPEAKER|2"
    "SPEAKER|ArrStereoCenter|SPEAKER|3"
    "SPEAKER|ArrStereoSide|SPEAKER|4"
    "SPEAKER|ArrStereoCLfe|SPEAKER|5"
    "SPEAKER|Arr30Cine|SPEAKER|6"
    "SPEAKER|Arr30Music|SPEAKER|7"
    "SPEAKER|Arr31Cine|SPEAKER|8"
    "SPEAKER|Arr31Music|SPEAKER|9"
    "SPEAKER|Arr40Cine|SPEAKER|10"
    "SPEAKER|Arr40Music|SPEAKER|11"
    "SPEAKER|Arr41Cine|SPEAKER|12"
    "SPEAKER|Arr41Music|SPEAKER|13"
    "SPEAKER|Arr50|SPEAKER|14"
    "SPEAKER|Arr51|SPEAKER|15"
    "SPEAKER|Arr60Cine|SPEAKER|16"
    "SPEAKER|Arr60Music|SPEAKER|17"
    "SPEAKER|Arr61Cine|SPEAKER|18"
    "SPEAKER|Arr61Music|SPEAKER|19"
    "SPEAKER|Arr70Cine|SPEAKER|20"
    "SPEAKER|Arr70Music|SPEAKER|21"
    "SPEAKER|Arr71Cine|SPEAKER|22"
    "SPEAKER|Arr71Music|SPEAKER|23"
    "SPEAKER|Arr80Cine|SPEAKER|24"
    "SPEAKER|Arr80Music|SPEAKER|25"
    "SPEAKER|Arr81Cine|SPEAKER|26"
    "SPEAKER|Arr81Music|SPEAKER|27"
    # Speaker types [vstnet] [fst177]
    "SPEAKER|C|SPEAKER|3"
    "SPEAKER|Lfe|SPEAKER|4"
    "SPEAKER|Ls|SPEAKER|5"
    "SPEAKER|Rs|SPEAKER|6"
    "SPEAKER|Lc|SPEAKER|7"
    "SPEAKER|Rc|SPEAKER|8"
    "SPEAKER|S|SPEAKER|9"
    "SPEAKER|Sl|SPEAKER|10"
    "SPEAKER|Sr|SPEAKER|11"
    "SPEAKER|Tm|SPEAKER|12"
    "SPEAKER|Tfl|SPEAKER|13"
    "SPEAKER|Tfc|SPEAKER|14"
    "SPEAKER|Tfr|SPEAKER|15"
    "SPEAKER|Trl|SPEAKER|16"
    "SPEAKER|Trc|SPEAKER|17"
    "SPEAKER|Trr|SPEAKER|18"
    "SPEAKER|Lfe2|SPEAKER|19"
    "SPEAKER|Undefined|SPEAKER|0x7fffffff"
    # Time-info flags [ardour] [vstnet]
    "FLAG|AutomationWriting|FLAG|6"
    "FLAG|AutomationReading|FLAG|7"
    # Pin property flags [vstnet]
    "FLAG|PinIsActive|FLAG|0"
    "FLAG|PinIsStereo|FLAG|1"
    "FLAG|PinUseSpeaker|FLAG|2"
    # audioMasterGetAutomationState's "not supported" answer [vstnet]
    "FLAG|AutomationUnsupported|CONSTANT|0"
    # SMPTE frame rates of the host's time info [vstnet]
    "CONSTANT|Smpte24fps|CONSTANT|0"
    "CONSTANT|Smpte25fps|CONSTANT|1"
    "CONSTANT|Smpte2997fps|CONSTANT|2"
    "CONSTANT|Smpte30fps|CONSTANT|3"
    "CONSTANT|Smpte2997dfps|CONSTANT|4"
    "CONSTANT|Smpte30dfps|CONSTANT|5"
    "CONSTANT|SmpteFilm16mm|CONSTANT|6"
    "CONSTANT|SmpteFilm35mm|CONSTANT|7"
    "CONSTANT|Smpte239fps|CONSTANT|10"
    "CONSTANT|Smpte249fps|CONSTANT|11"
    "CONSTANT|Smpte599fps|CONSTANT|12"
    "CONSTANT|Smpte60fps|CONSTANT|13"
    # Process level "user thread" [vstnet]; host language English [ardour]
    "CONSTANT|ProcessLevelUser|CONSTANT|1"
    "CONSTANT|LangEnglish|CONSTANT|1")

function(quendel_make_vst2_shim out_dir)
    set(fst_dir "/usr/include/pluginterfaces/fst")
    if(NOT EXISTS "${fst_dir}/fst.h")
        message(FATAL_ERROR "fst headers not found in ${fst_dir}: install the Debian package fst-dev")
    endif()

    set(shim "${out_dir}/pluginterfaces/vst2.x")
    file(MAKE_DIRECTORY "${shim}")

    file(READ "${fst_dir}/fst.h" fst_text)
    string(REGEX REPLACE "\n# *warning[^\n]*" "\n" fst_text "${fst_text}")

    # Give every constant of the table its number. A row whose name fst already declares with a
    # number (a later fst) is skipped; the constant check below still sees what is left unknown.
    foreach(row IN LISTS QUENDEL_VST2_KNOWN_CONSTANTS)
        string(REPLACE "|" ";" fields "${row}")
        list(GET fields 0 fst_kind)
        list(GET fields 1 name)
        list(GET fields 2 kind)
        list(GET fields 3 value)
        string(REPLACE "FST_${fst_kind}_UNKNOWN(${name})" "FST_${kind}(${name}, ${value})" fst_text "${fst_text}")
    endforeach()

    # fst's time-info structure places the SMPTE offset and frame rate after the flags, so a plug-in
    # built on it reads them 8 bytes past the end of the structure a host hands it, and never sees
    # the host's frame rate. VST 2.4 has them right after the time signature, where fst has two
    # fields of its own invention [ardour, struct _VstTimeInfo]. The constant check verifies the
    # layout, so a changed fst that this edit no longer matches stops the build.
    string(REGEX REPLACE "int FST_UNKNOWN\\(currentBar\\), FST_UNKNOWN\\(magic\\);[^\n]*"
           "int smpteOffset; int smpteFrameRate; /* VST 2.4 order, set by the project's shim */" fst_text "${fst_text}")
    string(REGEX REPLACE "\n *FST_UNKNOWN\\(int\\) smpteFrameRate;[^\n]*" "" fst_text "${fst_text}")
    string(REGEX REPLACE "\n *FST_UNKNOWN\\(int\\) smpteOffset;[^\n]*" "" fst_text "${fst_text}")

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

# A build step that fails when any VST2 constant the given sources use is still one of fst's
# placeholders: it lists the constants those sources name (with or without JUCE's "Vst2::"
# prefix) and compiles a check of each against the shim with fst's own marking of unknown
# constants kept on (an error here) and every value below fst's placeholder range. The named
# targets build only after the check has passed.
function(quendel_check_vst2_constants shim_dir)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "JUCE_SOURCES;SOURCES;TARGETS")

    # JUCE names every VST2 constant through its Vst2 namespace (its own names may look alike);
    # the project's loader uses them bare.
    set(constant "(eff[A-Z][A-Za-z0-9_]*|audioMaster[A-Z][A-Za-z0-9_]*|kVst[A-Z][A-Za-z0-9_]*|kSpeaker[A-Z][A-Za-z0-9_]*|kPlugCateg[A-Z][A-Za-z0-9_]*)")
    set(names)
    foreach(source IN LISTS arg_JUCE_SOURCES arg_SOURCES)
        file(READ "${source}" text)
        if(source IN_LIST arg_JUCE_SOURCES)
            string(REGEX MATCHALL "Vst2::${constant}" found "${text}")
            list(TRANSFORM found REPLACE "^Vst2::" "")
        else()
            # (A ';' before a name would split the match: CMake lists are ';'-separated.)
            string(REGEX MATCHALL "[^A-Za-z0-9_:;]${constant}" found "${text}")
            list(TRANSFORM found REPLACE "^." "")
        endif()
        list(APPEND names ${found})
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
    endforeach()
    list(REMOVE_DUPLICATES names)
    # Types and macros, not enumerators.
    list(REMOVE_ITEM names audioMasterCallback AudioMasterOpcodesX kVstVersion)
    list(SORT names)
    list(LENGTH names count)
    if(count LESS 10)
        message(FATAL_ERROR "VST2 constant check: only ${count} constants found in ${arg_JUCE_SOURCES} ${arg_SOURCES}")
    endif()

    set(checks "")
    foreach(name IN LISTS names)
        string(APPEND checks "static_assert(isNumbered(${name}), \"${name} is a placeholder of the fst headers: give it its VST 2.4 number in cmake/Vst2Shim.cmake\");\n")
    endforeach()

    set(check_source "${CMAKE_BINARY_DIR}/vst2-constant-check.cpp")
    set(text "// Generated by cmake/Vst2Shim.cmake: each of the ${count} VST2 constants named by code that speaks\n")
    string(APPEND text "// VST2 must have its real number. fst marks the constants it does not know as deprecated and\n")
    string(APPEND text "// numbers them from 100000 (flags: 0), so a placeholder fails one test or the other.\n")
    string(APPEND text "#pragma GCC diagnostic error \"-Wdeprecated-declarations\"\n")
    string(APPEND text "#define FST2VST 1\n#include \"pluginterfaces/vst2.x/fst.h\"\n\n")
    string(APPEND text "constexpr bool isNumbered(long long value) { return value < 100000; }\n\n")
    string(APPEND text "${checks}\n")
    string(APPEND text "// The time info as hosts lay it out: eight doubles, then six 32-bit fields.\n")
    string(APPEND text "#include <cstddef>\n")
    foreach(field_offset timeSigNumerator:64 timeSigDenominator:68 smpteOffset:72 smpteFrameRate:76
            samplesToNextClock:80 flags:84)
        string(REPLACE ":" ";" pair "${field_offset}")
        list(GET pair 0 field)
        list(GET pair 1 offset)
        string(APPEND text "static_assert(offsetof(VstTimeInfo, ${field}) == ${offset}, \"VstTimeInfo::${field} is not where hosts put it\");\n")
    endforeach()
    string(APPEND text "static_assert(sizeof(VstTimeInfo) == 88, \"VstTimeInfo is not the size hosts hand over\");\n")
    string(APPEND text "\nint quendelVst2ConstantCheck() { return ${count}; }\n")
    file(WRITE "${check_source}.tmp" "${text}")
    file(COPY_FILE "${check_source}.tmp" "${check_source}" ONLY_IF_DIFFERENT)
    file(REMOVE "${check_source}.tmp")

    add_library(quendel_vst2_constant_check OBJECT "${check_source}")
    target_include_directories(quendel_vst2_constant_check PRIVATE "${shim_dir}")
    foreach(target IN LISTS arg_TARGETS)
        if(TARGET ${target})
            add_dependencies(${target} quendel_vst2_constant_check)
        endif()
    endforeach()
endfunction()
