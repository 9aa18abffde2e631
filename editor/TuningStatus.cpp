/*
 * Builds the microtuning status line, and turns a tuning master's raw scale-name bytes into text
 * with a bounded read and a Latin-1 fallback.
 */
#include "editor/TuningStatus.h"

#include "engine/MtsClient.h"

#include <cstring>

namespace TuningStatus
{
juce::String scaleNameFromBytes(const char* bytes)
{
    if (bytes == nullptr)
        return {};

    // strnlen stops at the limit, so a name with no terminator within 256 bytes is never read
    // further.
    auto length = (int)strnlen(bytes, (size_t)maxNameBytes);
    if (length == maxNameBytes)
    {
        // A longer name is cut at the limit: drop a character that the cut split in two.
        int lead = length - 1;
        // Walks back over continuation bytes to the lead byte of the last character.
        while (lead > 0 && ((unsigned char)bytes[lead] & 0xc0) == 0x80)
            --lead;
        const auto first = (unsigned char)bytes[lead];
        const int expected = first >= 0xf0 ? 4 : first >= 0xe0 ? 3 : first >= 0xc0 ? 2 : 1;
        // Example: a 3-byte character whose lead byte is at 254 needs bytes up to 256, past the
        // 256 read, so the name is cut to 254 bytes.
        if (lead + expected > length)
            length = lead;
    }
    if (juce::CharPointer_UTF8::isValidString(bytes, length))
        return juce::String::fromUTF8(bytes, length);

    juce::String latin1;
    latin1.preallocateBytes((size_t)length * 2);
    for (int i = 0; i < length; ++i)
        latin1 += juce::String::charToString((juce::juce_wchar)(unsigned char)bytes[i]);
    return latin1;
}

juce::String text(bool mtsActive, const MtsClient* client, const juce::String& tuningName,
                  const juce::String& unreadFile)
{
    if (mtsActive)
    {
        if (client != nullptr && MTS_HasMaster(client))
            return "MTS server connected: " + scaleNameFromBytes(MTS_GetScaleName(client));
        return "MTS server not connected!";
    }
    const auto current = tuningName.isNotEmpty() ? tuningName : juce::String("Microtuning Disabled");
    return unreadFile.isNotEmpty() ? "Could not read " + unreadFile + "; " + current : current;
}
} // namespace TuningStatus
