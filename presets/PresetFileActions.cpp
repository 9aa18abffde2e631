#include "presets/PresetFileActions.h"

#include "processor/api/RegularFile.h"
#include "processor/api/SafeXml.h"
#include "processor/api/ZarnConstants.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PresetFileActions
{
namespace
{
bool isSameFile(const juce::File& a, const juce::File& b)
{
    struct stat infoA
    {
    }, infoB{};
    return ::stat(a.getFullPathName().toRawUTF8(), &infoA) == 0 &&
           ::stat(b.getFullPathName().toRawUTF8(), &infoB) == 0 && infoA.st_dev == infoB.st_dev &&
           infoA.st_ino == infoB.st_ino;
}

bool exists(const juce::File& file)
{
    struct stat info
    {
    };
    // lstat: a dangling link is something too.
    return ::lstat(file.getFullPathName().toRawUTF8(), &info) == 0;
}
} // namespace

juce::File renameTarget(const juce::File& oldFile, const juce::String& newName)
{
    const auto name = newName.trim();
    if (name.isEmpty() || name == "." || name == ".." || name.containsAnyOf("/\\"))
        return {};
    for (auto c : name)
        if (c < 0x20 || c == 0x7f)
            return {};

    const auto folder = oldFile.getParentDirectory();
    const auto target = folder.getChildFile(name + oldFile.getFileExtension());
    if (target.getParentDirectory() != folder)
        return {};
    return target;
}

bool moveWithoutReplacing(const juce::File& from, const juce::File& to)
{
    if (from == juce::File() || to == juce::File() || !exists(from))
        return false;
    const auto source = from.getFullPathName().toRawUTF8();
    const auto target = to.getFullPathName().toRawUTF8();
    if (exists(to))
    {
        // Only a case-only rename on a file system that ignores case meets its own file here.
        return isSameFile(from, to) && std::rename(source, target) == 0;
    }
    // Atomic: nothing that appears at the target meanwhile is replaced.
    return ::renameat2(AT_FDCWD, source, AT_FDCWD, target, RENAME_NOREPLACE) == 0;
}

int maxNameBytes(const juce::File& folder)
{
    const auto limit = ::pathconf(folder.getFullPathName().toRawUTF8(), _PC_NAME_MAX);
    return limit > 0 && limit < 4096 ? (int)limit : 255;
}

juce::String cutToBytes(const juce::String& text, int maxBytes)
{
    if ((int)text.getNumBytesAsUTF8() <= maxBytes)
        return text;
    int bytes = 0;
    int characters = 0;
    for (auto c : text)
    {
        const int length = (int)juce::CharPointer_UTF8::getBytesRequiredFor(c);
        if (bytes + length > maxBytes)
            break;
        bytes += length;
        ++characters;
    }
    return text.substring(0, characters);
}

juce::File freeName(const juce::File& folder, const juce::String& base, const juce::String& baseEnd,
                    const juce::String& tail, bool plainFirst)
{
    if (folder == juce::File())
        return {};
    const int limit = maxNameBytes(folder);
    const auto candidate = [&](const juce::String& number) -> juce::File
    {
        const int room = limit - (int)(baseEnd + number + tail).getNumBytesAsUTF8();
        const auto shortened = cutToBytes(base, room);
        if (shortened.isEmpty() && base.isNotEmpty())
            return {};
        return folder.getChildFile(shortened + baseEnd + number + tail);
    };

    if (plainFirst)
    {
        const auto plain = candidate({});
        if (plain == juce::File())
            return {};
        if (!exists(plain))
            return plain;
    }
    for (int counter = 0; counter <= 999; ++counter)
    {
        const auto numbered = candidate("_" + juce::String(counter).paddedLeft('0', 4));
        if (numbered == juce::File())
            return {};
        if (!exists(numbered))
            return numbered;
    }
    // All numbered names are taken: a random suffix still never names an existing file.
    for (;;)
    {
        const auto numbered =
            candidate("_" + juce::String::toHexString(juce::Random::getSystemRandom().nextInt64()));
        if (numbered == juce::File())
            return {};
        if (!exists(numbered))
            return numbered;
    }
}

juce::File retiredName(const juce::File& file)
{
    return freeName(file.getParentDirectory(), file.getFileNameWithoutExtension(), file.getFileExtension(),
                    ".deleted", true);
}

juce::String normaliseTags(const juce::String& typed)
{
    const auto text = typed.replaceCharacters(",;", "  ").trim();
    if (text.isEmpty())
        return {};
    juce::StringArray words;
    for (auto word : juce::StringArray::fromTokens(text, " ", ""))
    {
        word = word.trim();
        if (word.isNotEmpty() && !words.contains(word, true))
            words.add(word);
    }
    return words.joinIntoString(" ");
}

WriteResult writeMetadata(const juce::File& file, const MetadataEdits& edits)
{
    struct stat info
    {
    };
    if (file == juce::File() || ::stat(file.getFullPathName().toRawUTF8(), &info) != 0 ||
        !S_ISREG(info.st_mode))
        return WriteResult::missing;
    auto document = SafeXml::parseFile(file);
    if (document == nullptr)
        return WriteResult::unreadable;

    // Typed or pasted text may hold what no XML text can (a lone surrogate): stored as U+FFFD, or
    // the whole preset would no longer read.
    using SafeXml::writableText;
    if (edits.authorChanged)
        document->setAttribute(AuthorXmlName, writableText(edits.author.trim()));
    if (edits.soundbankChanged)
        document->setAttribute(SoundbankXmlName, writableText(edits.soundbank.trim()));
    if (edits.tagsChanged)
        document->setAttribute(TagsXmlName, writableText(normaliseTags(edits.tags)));
    if (edits.descriptionChanged)
        document->setAttribute(DescriptionXmlName, writableText(edits.description));

    // A document from another tool may be close to the reader's bounds, and an edit can pass them:
    // a file the reader refuses would lose the preset, so it is only written when it reads back.
    const auto text = SafeXml::toText(*document);
    if (!SafeXml::isReadable(text))
        return WriteResult::tooLarge;

    // Through any link to the file itself, keeping its mode and owner: the document is the user's
    // file, only its attributes change.
    return RegularFile::replaceContents(file, text.toRawUTF8(), text.getNumBytesAsUTF8())
               ? WriteResult::written
               : WriteResult::writeFailed;
}
} // namespace PresetFileActions
