#include "presets/TuningFileReader.h"

#include "processor/api/RegularFile.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace
{
// The text of the section to read, or nothing when the file has neither header.
std::optional<juce::String> findSection(const juce::String& text)
{
    for (const char* header : {"[Exact Tuning]", "[Tuning]"})
    {
        const int start = text.indexOfIgnoreCase(header);
        if (start < 0)
            continue;

        const auto rest = text.substring(start + (int)std::strlen(header));
        const int end = rest.indexOfChar('[');
        return end < 0 ? rest : rest.substring(0, end);
    }
    return std::nullopt;
}

// Leading blanks, an optional sign, then digits up to the first non-digit ("" reads 0). A number
// beyond the int range saturates instead of wrapping round into a valid note number.
int readNoteNumber(const juce::String& text)
{
    auto p = text.getCharPointer();
    while (p.isWhitespace())
        ++p;

    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }

    juce::int64 value = 0;
    constexpr juce::int64 limit = (juce::int64)std::numeric_limits<int>::max() + 1;
    while (p.isDigit())
    {
        value = std::min(limit, value * 10 + (juce::int64)(*p - '0'));
        ++p;
    }

    value = negative ? -value : value;
    return (int)juce::jlimit((juce::int64)std::numeric_limits<int>::min(),
                             (juce::int64)std::numeric_limits<int>::max(), value);
}

// Split at every "=", empty parts kept.
juce::StringArray splitAtEquals(const juce::String& text)
{
    juce::StringArray parts;
    int from = 0;
    for (;;)
    {
        const int at = text.indexOfChar(from, '=');
        if (at < 0)
        {
            parts.add(text.substring(from));
            return parts;
        }
        parts.add(text.substring(from, at));
        from = at + 1;
    }
}
} // namespace

namespace TuningFileReader
{
Table identity()
{
    Table table{};
    for (int n = 0; n < numNotes; ++n)
        table[(size_t)n] = (float)n;
    return table;
}

Table parse(const juce::String& text)
{
    auto table = identity();
    const auto section = findSection(text);
    if (!section)
        return table;

    // Lines end at line feeds only; the trim takes a carriage return with it.
    juce::StringArray lines;
    lines.addTokens(*section, "\n", "");
    for (auto line : lines)
    {
        line = line.trim();
        if (line.startsWith(";") || !line.startsWith("note"))
            continue;

        const auto parts = splitAtEquals(line.replace("note", "").trim());
        if (parts.size() < 2)
            continue;

        const int note = readNoteNumber(parts[0]);
        // Locale-independent, stops at the first character that cannot continue the number.
        const double cents = parts[1].getDoubleValue();
        const float pitch = (float)cents * 0.01f;

        // Infinity and NaN fail here too: a pitch the oscillators cannot play is no tuning.
        if (note >= 0 && note < numNotes && std::isfinite(pitch) && pitch >= 0.0f &&
            pitch <= maxPitchSemitones)
            table[(size_t)note] = pitch;
    }
    return table;
}

juce::String readText(const juce::File& file)
{
    return RegularFile::readText(file, maxFileBytes).value_or(juce::String());
}
} // namespace TuningFileReader
