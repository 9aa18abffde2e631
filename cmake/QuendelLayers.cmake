# The program's own code, one static library per layer. Each layer links only the layers below it
# and sees only their headers: its include root (build/layer-roots/<layer>) holds links to its own
# folders alone, so an include from a layer above does not compile. tools/check-layers.sh checks
# the same on the include lines (it also sees header-only includes that no build compiles).
#
#   quendel_processor_api  processor/api: contracts shared by the layers; nothing of ours
#   quendel_engine         engine/                                      (api)
#   quendel_presets_core   presets/ files on juce_core: catalogue, favourites, file actions and
#                          texts, metadata, save offer, tuning reader, preset-folder lister (api)
#   quendel_processor      processor/                   (api, engine, presets core)
#   quendel_look           look/                                        (api, processor)
#   quendel_presets        presets/ components                          (all the above)
#   quendel_editor         editor/                                      (all the above)
#   quendel_plugin         plugin/: the plug-in's entry and the editor factory       (all)

# quendel_add_layer(<target> [FOLDERS <folder>...] [HEADERS <file>...] SOURCES <file>... LINKS <target>...)
# FOLDERS and HEADERS (paths from the project root) make up the layer's include root.
function(quendel_add_layer target)
    cmake_parse_arguments(LAYER "" "" "FOLDERS;HEADERS;SOURCES;LINKS" ${ARGN})
    set(root "${CMAKE_BINARY_DIR}/layer-roots/${target}")
    foreach(path IN LISTS LAYER_FOLDERS LAYER_HEADERS)
        get_filename_component(parent "${root}/${path}" DIRECTORY)
        file(MAKE_DIRECTORY "${parent}")
        if(NOT EXISTS "${root}/${path}")
            file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${path}" "${root}/${path}" SYMBOLIC)
        endif()
    endforeach()
    add_library(${target} STATIC ${LAYER_SOURCES})
    target_include_directories(${target} PUBLIC "${root}")
    target_link_libraries(${target} PUBLIC ${LAYER_LINKS} quendel_juce)
    quendel_own_code(${target})
endfunction()

# quendel_own_code(<target>): the project's own flags, and unity builds. The flags go on the
# target: JUCE's recommended flags stay with JUCE's own sources (plugin/CMakeLists.txt), so nothing
# on the compile line overrides a sanitizer build's -O1, and JUCE keeps the flags of the Release
# build, whose objects the cache then serves.
# Parsing JUCE's headers is most of the time a small source file takes to compile, so a target's
# files are compiled a batch at a time, each batch one unit that parses them once. (A precompiled
# header of JUCE's, some 300 MB, cost more to load per file than it saved on the machines here.)
# A file that cannot share a unit with others sets SKIP_UNITY_BUILD_INCLUSION; types in a unit's
# anonymous namespaces are not a fault there, though GCC warns of them in an included file.
function(quendel_own_code target)
    target_compile_options(${target} PRIVATE ${QUENDEL_OWN_CODE_OPTIONS}
        $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QUENDEL_UNITY_BATCH})
endfunction()
set(QUENDEL_UNITY_BATCH 8 CACHE STRING "Source files compiled together in one unit (0: all of a target's)")

function(quendel_glob out)
    set(files)
    foreach(dir IN LISTS ARGN)
        file(GLOB dir_files CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${dir}/*.cpp" "${PROJECT_SOURCE_DIR}/${dir}/*.h")
        list(APPEND files ${dir_files})
    endforeach()
    set(${out} ${files} PARENT_SCOPE)
endfunction()

# Files that define a helper of the same name as a file in the same layer, each for itself, are
# compiled alone.
set_property(SOURCE "${PROJECT_SOURCE_DIR}/engine/VoiceFilter.cpp" "${PROJECT_SOURCE_DIR}/look/ImageSlider.cpp"
    "${PROJECT_SOURCE_DIR}/look/ImageToggleButton.cpp" "${PROJECT_SOURCE_DIR}/processor/StateDocument.cpp"
    PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)

quendel_glob(api_sources processor/api)
quendel_add_layer(quendel_processor_api FOLDERS processor/api SOURCES ${api_sources})

quendel_glob(engine_sources engine)
quendel_add_layer(quendel_engine FOLDERS engine SOURCES ${engine_sources} LINKS quendel_processor_api)
# The voice filter's eight-lane kernels have an AVX build of their own, chosen at run time on
# processors that have it; everything else stays at the x86-64 baseline (SSE2).
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$" AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    set_property(SOURCE "${PROJECT_SOURCE_DIR}/engine/FilterLanesAvx.cpp" APPEND PROPERTY COMPILE_OPTIONS -mavx)
    # Compiled alone: a unit's other files must stay at the baseline.
    set_property(SOURCE "${PROJECT_SOURCE_DIR}/engine/FilterLanesAvx.cpp" PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
endif()

set(presets_core_names
    PresetCatalogue PresetFavourites PresetFileActions PresetFileText PresetFolderLister PresetMetadata
    PresetSaveOffer TuningFileReader)
set(presets_core_headers)
set(presets_core_sources)
foreach(name IN LISTS presets_core_names)
    list(APPEND presets_core_headers "presets/${name}.h")
    list(APPEND presets_core_sources "${PROJECT_SOURCE_DIR}/presets/${name}.cpp" "${PROJECT_SOURCE_DIR}/presets/${name}.h")
endforeach()
quendel_add_layer(quendel_presets_core HEADERS ${presets_core_headers} SOURCES ${presets_core_sources}
    LINKS quendel_processor_api)

quendel_glob(processor_sources processor)
quendel_add_layer(quendel_processor FOLDERS processor SOURCES ${processor_sources}
    LINKS quendel_processor_api quendel_engine quendel_presets_core quendel_resources)

quendel_glob(look_sources look)
quendel_add_layer(quendel_look FOLDERS look SOURCES ${look_sources}
    LINKS quendel_processor_api quendel_processor)

quendel_glob(presets_sources presets)
list(REMOVE_ITEM presets_sources ${presets_core_sources})
quendel_add_layer(quendel_presets FOLDERS presets SOURCES ${presets_sources}
    LINKS quendel_presets_core quendel_processor quendel_look)

quendel_glob(editor_sources editor)
quendel_add_layer(quendel_editor FOLDERS editor SOURCES ${editor_sources}
    LINKS quendel_processor quendel_look quendel_presets)

quendel_glob(plugin_sources plugin)
quendel_add_layer(quendel_plugin FOLDERS plugin SOURCES ${plugin_sources} LINKS quendel_editor)

# The processor's editor factory (ZarnCore::createEditor) lives in the plug-in layer, the one layer
# that sees both the processor and the editor, while the processor's vtable names it: a program that
# makes a ZarnCore links the layers' archives as one group that the linker rescans.
set(quendel_layer_archives quendel_plugin quendel_editor quendel_presets quendel_look quendel_processor
    quendel_presets_core quendel_engine quendel_processor_api quendel_resources)
set(quendel_program_link_group -Wl,--start-group)
foreach(archive IN LISTS quendel_layer_archives)
    list(APPEND quendel_program_link_group $<TARGET_FILE:${archive}>)
endforeach()
list(APPEND quendel_program_link_group $<TARGET_FILE:quendel> -Wl,--end-group)

# quendel_link_program(<target>): links the whole program, the editor factory included.
function(quendel_link_program target)
    target_link_libraries(${target} PRIVATE quendel_plugin ${quendel_program_link_group})
endfunction()
