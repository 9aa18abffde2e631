#include "presets/PresetFavourites.h"

#include "processor/api/RegularFile.h"
#include "processor/api/VerifiedFile.h"

namespace PresetFavourites
{
juce::File fileIn(const juce::String& rootPath)
{
    return juce::File(rootPath).getChildFile(fileName);
}

juce::String storedKey(const juce::String& key)
{
    if (!key.containsAnyOf("\r\n"))
        return key;
    const juce::String newlineSymbol = juce::String::charToString((juce::juce_wchar)0x2424);
    return key.replace("\r", newlineSymbol).replace("\n", newlineSymbol);
}

juce::StringArray splitKeys(const juce::String& text)
{
    juce::StringArray keys;
    keys.addTokens(text, "\r\n", "");
    keys.removeEmptyStrings(false);
    return keys;
}

juce::StringArray readKeys(const juce::File& file)
{
    const auto bytes = RegularFile::readBytes(file, maxFileBytes);
    if (!bytes)
        return {};
    // A key holds the bytes of folder and file names, which need not be UTF-8, and is matched by
    // them: the file is read as written, not as Windows-1252 as the framework reads text that is
    // not UTF-8 (which made every such key another key). A UTF-8 byte-order mark changes nothing
    // of that and is passed over; only UTF-16, which a byte-order mark announces, is the
    // framework's to read.
    const auto* data = static_cast<const char*>(bytes->getData());
    const auto size = bytes->getSize();
    if (size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian(data) ||
                      juce::CharPointer_UTF16::isByteOrderMarkLittleEndian(data)))
        return splitKeys(juce::String::createStringFromData(data, (int)size));
    const size_t markBytes = size >= 3 && juce::CharPointer_UTF8::isByteOrderMark(data) ? 3 : 0;
    return splitKeys(juce::String::fromUTF8(data + markBytes, (int)(size - markBytes)));
}

KeySet::KeySet(const juce::StringArray& keys)
{
    for (const auto& key : keys)
        add(key);
}

void KeySet::add(const juce::String& key)
{
    lowerCaseKeys.insert(key.toLowerCase());
}

bool KeySet::contains(const juce::String& key) const
{
    return lowerCaseKeys.count(key.toLowerCase()) != 0;
}

juce::String composeText(const juce::Array<PresetData>& rows, const juce::StringArray& keysLastRead)
{
    juce::StringArray lines;
    KeySet rowKeys;
    for (const auto& row : rows)
    {
        const auto key = storedKey(row.getUniqueString());
        rowKeys.add(key);
        if (row.favourite)
            lines.add(key);
    }

    KeySet kept;
    for (const auto& key : keysLastRead)
    {
        if (rowKeys.contains(key) || kept.contains(key))
            continue;
        kept.add(key);
        lines.add(key);
    }
    return lines.joinIntoString("\r\n");
}

bool write(const juce::File& file, const juce::String& text)
{
    // Keys hold preset texts of any length: a file too large to be read again would lose every
    // favourite at the next reading.
    if ((juce::int64)text.getNumBytesAsUTF8() > maxFileBytes)
        return false;
    // Written as is: no byte-order mark, no line-end translation.
    return VerifiedFile::writeText(file, text);
}
} // namespace PresetFavourites
