// Functions of the patched juce_String.cpp's own (cmake/juce-patches/juce_core_utf8.patch includes
// this file at the top of it; cmake/JuceCorePatch.cmake copies it beside it and says what every
// caller now sees). Compiled in juce_core's one unit, inside JUCE's namespace.

namespace juce
{

// The searches from the end start from the end: counting the characters and stepping forwards to
// the last place where the needle fits walked the whole text twice before the search began, where
// only a text that holds the needle needs counting, up to it. A step back meets the places a step
// forwards does, and none is taken back from the first character.
static bool stepBackBy(String::CharPointerType& n, const String::CharPointerType text, int numChars) noexcept
{
    for (; numChars > 0; --numChars)
    {
        if (n == text)
            return false;

        n.stepBackNoFurtherThan(text);
    }

    return true;
}

// Where the room needed is one unit a byte, every character takes one byte (text that is all ASCII,
// most often): the bytes are then widened one to one, in a loop with no stepping, which the
// compiler vectorises. Anything else is decoded character by character.
template <class CharPointerType_Dest>
static void writeConverted(CharPointerType_Dest dest, CharPointer_UTF8 source, size_t numSourceBytes,
                           size_t numDestBytes) noexcept
{
    using DestChar = typename CharPointerType_Dest::CharType;

    if (numDestBytes != numSourceBytes * sizeof(DestChar))
    {
        dest.writeAll(source);
        return;
    }

    auto* d = dest.getAddress();
    auto* s = reinterpret_cast<const uint8*>(source.getAddress());

    for (size_t i = 0; i < numSourceBytes; ++i)
        d[i] = (DestChar)(s[i] < 0x80 ? (juce_wchar)s[i] : CharPointer_UTF8::valueOfByteThatIsNotUtf8(s[i]));

    d[numSourceBytes] = 0;
}

template <class CharPointerType_Dest>
static void writeConverted(CharPointerType_Dest dest, CharPointer_UTF32 source, size_t, size_t) noexcept
{
    dest.writeAll(source);
}

template <class CharPointerType_Dest>
static void writeConverted(CharPointerType_Dest dest, CharPointer_UTF16 source, size_t, size_t) noexcept
{
    dest.writeAll(source);
}

} // namespace juce
