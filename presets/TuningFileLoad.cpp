#include "presets/TuningFileReader.h"

#include "engine/ParamHelper.h"
#include "processor/ZarnPropertiesBase.h"
#include "processor/api/RegularFile.h"
#include "processor/api/SafeXml.h"
#include "processor/api/ZarnConstants.h"

// Kept apart from the reader: the reader knows only files and text, while loading reaches the
// engine's tuning table and the settings, which sit above the reader's layer.
namespace TuningFileReader
{
bool load(const juce::File& file, ParamHelper& paramHelper, ZarnPropertiesBase& properties)
{
    properties.setProperty(tuningDirectoryProperty,
                           file.getFullPathName() + juce::File::getSeparatorString());

    // A file name's bytes need not be UTF-8: the name shown holds what they do say.
    const auto shownName = juce::File(SafeXml::readableText(file.getFullPathName())).getFileName();
    const auto text = RegularFile::readText(file, maxFileBytes);
    if (!text)
    {
        // Naming the tuning after a file whose notes never arrived would show a tuning that is not
        // playing: the one that plays stays, and the status tells the file was not read.
        paramHelper.setUnreadTuningFile(shownName);
        return false;
    }
    const auto table = parse(*text);

    paramHelper.tuningLocked = false;
    for (int n = 0; n < numNotes; ++n)
        paramHelper.noteToPitch[n] = table[(size_t)n];
    paramHelper.setTuningName(shownName);
    return true;
}
} // namespace TuningFileReader
