# JUCE's juce_core (Debian's JUCE 7.0.5) sizes a String made from UTF-8 bytes by decoding them and
# then copies the bytes themselves: where the bytes are not well-formed UTF-8 (a Latin-1 file name,
# an overlong form, a cut-off sequence) the decoding stops at a false null or counts fewer bytes,
# and the copy runs past the end of its allocation. File names reach String this way everywhere
# (JUCE's directory iterator, our folder readers, realpath, the home folder), so one bad name
# crashed the host. The same decoder also read such a byte as U+0000 and cut the text there.
#
# The patch (cmake/juce-patches/juce_core_utf8.patch, with its own code in cmake/juce-patches/juce_core/,
# which the patched files include) gives CharPointer_UTF8 one decoder, in the manner of Python's
# "surrogateescape": each byte of a sequence that is not well-formed reads as a value of its own,
# U+DC00 plus the byte (U+DC80 to U+DCFF), one byte a step, and the UTF-8 writer writes such a
# value as that byte again. Well-formed UTF-8 never decodes to a surrogate, so names
# that differ in any byte stay different when compared, hashed or sorted (with one shared U+FFFD,
# "A\xe8" and "A\xe9" were one name, and preset stepping stopped between them), and a name keeps
# its bytes through UTF-16, UTF-32, substrings and case changes. The decoding never reads past a
# null, and a step never takes more bytes than its character takes when written again. Every
# well-formed form (ASCII, two, three and four bytes, whatever the lead byte) is decoded in the
# header, forced inline, forwards and backwards (GCC stops inlining in juce_core's large unit, and
# a call for every character made String several times slower on Thai, Hangul or emoji); only bytes
# that are not well-formed go to the out-of-line decoder. Two UTF-8 texts compare byte by byte up
# to their first difference, as equal bytes are equal characters here. UTF-8 is copied into UTF-8
# byte for byte and sized by its bytes. String(const char*) takes UTF-8 like the other 8-bit
# constructors. What a child process prints (the path zenity or kdialog answers) keeps its bytes
# too, instead of being read as Windows-1252 when it is not UTF-8. CharPointer_UTF16 pairs only a
# high surrogate with a low one (a lone U+DCxx took the next character along), and XmlElement
# writes a surrogate as U+FFFD, which a document can hold. Drawn text shows U+FFFD for such a byte
# (cmake/JuceGraphicsPatch.cmake).
#
# Which character a continuation byte belongs to is told by the bytes before it: a step back reads
# up to four of them, as Debian's did, and so cannot be safe on its own where the text begins with
# one (text from outside may, and a lone low surrogate may begin UTF-16), as it cannot know where
# the text begins. CharPointer_UTF8::stepBackNoFurtherThan() is told; every walk back in String and
# CharacterFunctions uses it or does not step back at all. What the callers of the changed code now
# see (before -> now):
# - String::endsWith, endsWithIgnoreCase: read before the other text (anyone's bytes: a heap
#   overrun) where it began with a continuation byte -> read none of it; same results.
# - String::endsWithChar, trim, trimEnd, trimCharactersAtEnd, getTrailingIntValue (also past the
#   first character of all digits), lastIndexOf, lastIndexOfIgnoreCase (also past the first
#   character whenever nothing was found): read before the String's text, into the header of its
#   own allocation -> read none of it; same results.
# - String::lastIndexOf, lastIndexOfIgnoreCase (so fromLastOccurrenceOf, upToLastOccurrenceOf):
#   counted the text, stepped forwards to the last place the needle fits, then back, out of line
#   for each character of two or three bytes (1.2-1.65x Debian's) -> step back from the end, every
#   well-formed form inline, and count the characters only up to a match;
#   a place whose first byte (lastIndexOf) or upper-case first character (lastIndexOfIgnoreCase)
#   differs from the needle's is passed without the full compare; same results.
# - CharacterFunctions::indexOf and indexOfIgnoreCase (String::indexOf, contains, indexOfIgnoreCase,
#   containsIgnoreCase): compared the whole needle at every place (for the latter, each first
#   character upper-cased there), then read the character again to step on -> each character read
#   once, the whole needle compared only where the text's character matches its first (upper-cased
#   once), as lastIndexOf and lastIndexOfIgnoreCase do; same results.
# - CharacterFunctions::findEndOfToken (StringArray::addTokens, fromTokens; the command line on
#   Windows): stepped back off a break character, past the start where the text began with one ->
#   returns the start it kept; same results.
# - CharPointer_UTF8::operator--: the same bytes read, every well-formed form inline.
# - CharPointer_UTF8::length (String::length), String::substring, and the steps of String::indexOf
#   and indexOfIgnoreCase from a start index and of replaceSection (so replace): stepped one
#   character at a time -> past the first 16 characters, read 16 bytes at a time (SSE2) while the
#   bytes are well-formed UTF-8, one character at a time from a block that is not; no byte past the
#   text's null is read (strlen first, or no further than the characters asked for can reach); same
#   results.
#   CharPointer_UTF16::operator--: unchanged; still needs the unit before a low surrogate to be the
#   text's.
# - String::createStringFromData of UTF-16 with a byte-order mark (File::loadFileAsString,
#   InputStream::readEntireStreamAsString, MemoryOutputStream::toString, XmlDocument): wrote each
#   unit alone, so a character past U+FFFF became two encoded surrogates and read as six bytes of
#   their own -> reads as CharPointer_UTF16 reads, a pair as one character; a lone surrogate is
#   written as before (U+DC80 to U+DCFF as the byte it stands for, any other as three bytes that
#   read as values of their own).
# - JSON::parse, JSON::fromString: the escapes of a pair (as JSON::toString writes a character past
#   U+FFFF) read as six bytes of their own -> as the one character; any other escape as before.
#
# juce_CharPointer_UTF8.h is a header that every user of juce_core compiles, so a patched copy of
# one file is not enough: quendel_patch_juce_core() copies the whole juce_core module folder into
# the build folder, patches the copy, puts the copy's parent folder ahead of every other include
# folder of every target in the project (juce_core.h's own includes are relative, so they then all
# resolve inside the copy), and compiles the copy's juce_core.cpp in place of the original. The
# patch's own files (cmake/juce-patches/juce_core/) are copied into the copy beside the files that
# include them, so they are read from the copy too.
# test "JuceCore.EveryObjectSeesThePatchedCopy" fails when any object still reads a file of the
# original folder. The originals' checksums are pinned: another JUCE version stops the
# configuration, so the patch is looked at again rather than applied blindly.
include(${CMAKE_CURRENT_LIST_DIR}/JucePatchSupport.cmake)

set(QUENDEL_JUCE_CORE_PATCHED_FILES text/juce_CharPointer_UTF8.h text/juce_CharPointer_UTF16.h
                                     text/juce_CharacterFunctions.h text/juce_String.cpp javascript/juce_JSON.cpp
                                     threads/juce_ChildProcess.cpp xml/juce_XmlElement.cpp)
set(QUENDEL_JUCE_CORE_SHA256
    9f19ba04e02fad003ed9506f1486cd181e20e5aad67dbe8f40bd4b2bc9140c67  # text/juce_CharPointer_UTF8.h
    052e5b22da53173b2cab2ab10da06be4f63af31f8440d6ea9103e85d1dee6a1e  # text/juce_CharPointer_UTF16.h
    86155b924a3fb2646ffde0b7503aa910a3e71f1341b917e585089b1dbd52b2d4  # text/juce_CharacterFunctions.h
    2868945485f83490ceb099b9cb2c23233719bbe7c5ee3de22aea8a4bd558aac1  # text/juce_String.cpp
    696c89a03b8d261fb1599f5f87b8d2577056e18e81c044b6c1db2f14dba8a09a  # javascript/juce_JSON.cpp
    1d9a8503d34bdadaf0412565e6323022aea9d4d7cc6e967e7f1956767a14a88f  # threads/juce_ChildProcess.cpp
    016f296ea2d84942f04aeb575d595c9cd7500dc84e7091bee6e6ff41b353ef3b) # xml/juce_XmlElement.cpp

# The folder that holds the patched juce_core, put ahead on every include path.
set(QUENDEL_JUCE_PATCHED_MODULES "${CMAKE_BINARY_DIR}/juce-patched-modules")

function(quendel_patch_juce_core)
    get_target_property(core juce::juce_core ALIASED_TARGET)
    if(NOT core)
        set(core juce::juce_core)
    endif()
    get_target_property(module_parent ${core} INTERFACE_JUCE_MODULE_PATH)
    set(original "${module_parent}/juce_core")
    set(patch_file "${PROJECT_SOURCE_DIR}/cmake/juce-patches/juce_core_utf8.patch")
    # The patch's own code, in files of its own that the patched files include: copied into the
    # module folder of the copy at the same places, beside the files that include them.
    set(own_code_dir "${PROJECT_SOURCE_DIR}/cmake/juce-patches/juce_core")
    set(out_dir "${QUENDEL_JUCE_PATCHED_MODULES}/juce_core")
    set(staging "${CMAKE_BINARY_DIR}/juce-patched-staging/juce_core")

    foreach(file hash IN ZIP_LISTS QUENDEL_JUCE_CORE_PATCHED_FILES QUENDEL_JUCE_CORE_SHA256)
        quendel_require_juce_checksum("${original}/${file}" ${hash} "${patch_file}" QUENDEL_JUCE_CORE_SHA256
                                      cmake/JuceCorePatch.cmake)
    endforeach()

    # Every file of the module, so that the copy reconfigures when Debian's folder changes.
    file(GLOB_RECURSE module_files LIST_DIRECTORIES FALSE RELATIVE "${original}" "${original}/*")
    list(TRANSFORM module_files PREPEND "${original}/" OUTPUT_VARIABLE module_paths)
    file(GLOB_RECURSE own_files LIST_DIRECTORIES FALSE RELATIVE "${own_code_dir}" "${own_code_dir}/*")
    list(TRANSFORM own_files PREPEND "${own_code_dir}/" OUTPUT_VARIABLE own_paths)
    set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 ${module_paths} "${patch_file}" ${own_paths})

    # The patched files are patched as LF text in a staging folder; every file is copied into the
    # build folder only when it differs, so that configuring again recompiles nothing.
    quendel_stage_juce_patch("${original}" "${staging}" "${patch_file}" "JUCE's juce_core"
                             ${QUENDEL_JUCE_CORE_PATCHED_FILES})
    foreach(file IN LISTS module_files)
        if(file IN_LIST QUENDEL_JUCE_CORE_PATCHED_FILES)
            set(source "${staging}/${file}")
        else()
            set(source "${original}/${file}")
        endif()
        get_filename_component(folder "${out_dir}/${file}" DIRECTORY)
        file(MAKE_DIRECTORY "${folder}")
        file(COPY_FILE "${source}" "${out_dir}/${file}" ONLY_IF_DIFFERENT)
    endforeach()
    foreach(file IN LISTS own_files)
        if(file IN_LIST module_files)
            message(FATAL_ERROR "cmake/juce-patches/juce_core/${file} would replace a file of JUCE's juce_core")
        endif()
        get_filename_component(folder "${out_dir}/${file}" DIRECTORY)
        file(MAKE_DIRECTORY "${folder}")
        file(COPY_FILE "${own_code_dir}/${file}" "${out_dir}/${file}" ONLY_IF_DIFFERENT)
    endforeach()

    set(QUENDEL_JUCE_CORE_ORIGINAL "${original}" PARENT_SCOPE)
    # Without the patch the copy is still made: the String benchmarks (bench/string) compile both.
    if(NOT QUENDEL_PATCH_JUCE_CORE)
        message(STATUS "juce_core: Debian's, unpatched (QUENDEL_PATCH_JUCE_CORE=OFF, for measurements only)")
        return()
    endif()

    # Ahead of JUCE's own module folder for every target of the project: the directory property is
    # taken by each target defined below, before the include folders it gets from what it links.
    include_directories(BEFORE "${QUENDEL_JUCE_PATCHED_MODULES}")

    get_target_property(sources ${core} INTERFACE_SOURCES)
    list(TRANSFORM sources REPLACE "^${original}/" "${out_dir}/")
    set_target_properties(${core} PROPERTIES INTERFACE_SOURCES "${sources}")
endfunction()

# The address sanitizer's build instruments juce_core too (JUCE's other modules keep their normal
# flags): the String and file code that takes bytes from outside is where an overrun happens.
# Called after the folder that defines the shared-code target has been added.
function(quendel_instrument_juce_core shared_code_target)
    if(NOT QUENDEL_SANITIZE MATCHES "address")
        return()
    endif()
    get_target_property(folder ${shared_code_target} SOURCE_DIR)
    get_target_property(core juce::juce_core ALIASED_TARGET)
    get_target_property(sources ${core} INTERFACE_SOURCES)
    set_source_files_properties(${sources} DIRECTORY "${folder}" PROPERTIES COMPILE_OPTIONS
                                "-fsanitize=address;-fno-omit-frame-pointer;-g1")
endfunction()
