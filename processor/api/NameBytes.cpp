/*
 * Lower-cases names and strips extensions by working on the raw UTF-8 bytes of a juce::String
 * rather than on JUCE's decoded characters. lowerCase walks those bytes, and wellFormedAt
 * recognises each strict UTF-8 sequence, refusing overlong forms, surrogates and anything past
 * U+10FFFF. Each recognised character is lower-cased and re-encoded by appendUtf8; every other
 * byte is copied unchanged.
 */
#include "processor/api/NameBytes.h"

#include <cstring>
#include <string>

namespace NameBytes
{
namespace
{
// The length of the well-formed UTF-8 sequence at `s` (at most `size` bytes) and its character,
// or 0 where the bytes there are no such sequence.
int wellFormedAt(const unsigned char* s, size_t size, juce::juce_wchar& character)
{
    const unsigned lead = s[0];
    if (lead < 0x80)
    {
        character = (juce::juce_wchar)lead;
        return 1;
    }
    int extra = 0;
    unsigned value = 0, lowest = 0x80, highest = 0xbf;
    // Lead bytes C0 and C1 could only start overlong two-byte forms, so they fall to the final
    // else.
    if (lead >= 0xc2 && lead <= 0xdf)
    {
        extra = 1;
        value = lead & 0x1f;
    }
    else if (lead >= 0xe0 && lead <= 0xef)
    {
        extra = 2;
        value = lead & 0x0f;
        lowest = lead == 0xe0 ? 0xa0 : 0x80;  // shorter forms are overlong
        highest = lead == 0xed ? 0x9f : 0xbf; // D800-DFFF are surrogates
    }
    else if (lead >= 0xf0 && lead <= 0xf4)
    {
        extra = 3;
        value = lead & 0x07;
        lowest = lead == 0xf0 ? 0x90 : 0x80;
        highest = lead == 0xf4 ? 0x8f : 0xbf; // beyond U+10FFFF
    }
    else
        return 0;
    // A sequence cut off by the end is refused: lead E2 with two bytes left gives extra 2 >= size
    // 2.
    if ((size_t)extra >= size)
        return 0;
    for (int i = 1; i <= extra; ++i)
    {
        const unsigned next = s[i];
        if (next < lowest || next > highest)
            return 0;
        // For E2 82 AC, value goes 2, then 0x82, then 0x20AC.
        value = (value << 6) | (next & 0x3f);
        // Only the first continuation byte has the narrowed range; later ones take any of 80..BF.
        lowest = 0x80;
        highest = 0xbf;
    }
    character = (juce::juce_wchar)value;
    return extra + 1;
}

void appendUtf8(std::string& out, juce::juce_wchar c)
{
    char bytes[4];
    const auto length = juce::CharPointer_UTF8(bytes).getBytesRequiredFor(c);
    juce::CharPointer_UTF8 writer(bytes);
    writer.write(c);
    out.append(bytes, length);
}
} // namespace

bool same(const juce::String& a, const juce::String& b)
{
    return std::strcmp(a.toRawUTF8(), b.toRawUTF8()) == 0;
}

juce::String lowerCase(const juce::String& text)
{
    const auto* raw = text.toRawUTF8();
    const auto size = std::strlen(raw);
    const auto* bytes = reinterpret_cast<const unsigned char*>(raw);
    std::string out;
    out.reserve(size);
    for (size_t i = 0; i < size;)
    {
        juce::juce_wchar c = 0;
        if (const int length = wellFormedAt(bytes + i, size - i, c); length > 0)
        {
            appendUtf8(out, juce::CharacterFunctions::toLowerCase(c));
            i += (size_t)length;
        }
        else
            out.push_back(raw[i++]);
    }
    return juce::String::fromUTF8(out.data(), (int)out.size());
}

juce::String fileNameWithoutExtension(const juce::String& path)
{
    const std::string bytes = path.toRawUTF8();
    const auto slash = bytes.rfind('/');
    // A path ending in '/' gives an empty name and so an empty stem.
    const auto name = slash == std::string::npos ? bytes : bytes.substr(slash + 1);
    const auto dot = name.rfind('.');
    // A dot that starts the name starts no extension.
    const auto stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    return juce::String::fromUTF8(stem.data(), (int)stem.size());
}
} // namespace NameBytes
