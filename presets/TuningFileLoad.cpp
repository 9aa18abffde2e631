#include "presets/TuningFileReader.h"

#include "engine/ParamHelper.h"
#include "processor/ZarnPropertiesBase.h"
#include "processor/api/SafeXml.h"
#include "processor/api/ZarnConstants.h"

// Kept apart from the reader: the reader knows only files and text, while loading reaches the
// engine's tuning table and the settings, which sit above the reader's layer.
namespace TuningFileReader
{
void load(const juce::File& file, ParamHelper& paramHelper, ZarnPropertiesBase& properties)
{
    const auto table = parse(readText(file));

    paramHelper.tuningLocked = false;
    for (int n = 0; n < numNotes; ++n)
        paramHelper.noteToPitch[n] = table[(size_t)n];
    paramHelper.setTuningName(juce::File(SafeXml::readableText(file.getFullPathName())).getFileName());

    properties.setProperty(tuningDirectoryProperty,
                           file.getFullPathName() + juce::File::getSeparatorString());
}
} // namespace TuningFileReader
