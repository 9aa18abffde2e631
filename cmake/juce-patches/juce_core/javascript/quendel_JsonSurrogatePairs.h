// The patched juce_JSON.cpp's own function (cmake/juce-patches/juce_core_utf8.patch includes this
// file at the top of it; cmake/JuceCorePatch.cmake copies it beside it and says what every caller
// now sees). Compiled in juce_core's one unit, inside JUCE's namespace.

namespace juce
{

// The character of a surrogate pair when a \u escape of a low surrogate comes next at location
// (and is then taken), otherwise the high surrogate alone, with nothing taken.
static juce_wchar readLowSurrogateEscapeAfter(String::CharPointerType& location, const juce_wchar high)
{
    auto t = location;

    if (t.getAndAdvance() != '\\' || t.getAndAdvance() != 'u')
        return high;

    uint32 low = 0;

    for (int i = 0; i < 4; ++i)
    {
        const auto digitValue = CharacterFunctions::getHexDigitValue(t.getAndAdvance());

        if (digitValue < 0)
            return high;

        low = (low << 4) + (uint32)digitValue;
    }

    if (!CharPointer_UTF16::isLowSurrogate(low))
        return high;

    location = t;
    return (juce_wchar)(0x10000 + (((uint32)high - 0xd800) << 10) + (low - 0xdc00));
}

} // namespace juce
