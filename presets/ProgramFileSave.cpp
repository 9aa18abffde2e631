#include "presets/ProgramFileSave.h"

#include "presets/PresetFileText.h"
#include "presets/ZarnDialogComponent.h"
#include "processor/api/SafeXml.h"
#include "processor/api/ZarnConstants.h"
#include "processor/Params.h"
#include "processor/StateDocument.h"
#include "processor/ZarnCore.h"

// The question names the length.
static_assert(SafeXml::maxTextLength == 4096);

namespace
{
bool sameTexts(const PresetData& a, const PresetData& b)
{
    return a.author == b.author && a.description == b.description && a.bankKey == b.bankKey &&
           a.tags == b.tags;
}

// "description", "author and description", "author, sound bank and tags".
juce::String listed(const juce::StringArray& attributes)
{
    juce::StringArray words;
    for (const auto& name : attributes)
        words.add(name == SoundbankXmlName ? juce::String("sound bank") : name);
    if (words.size() <= 1)
        return words.joinIntoString({});
    return words.joinIntoString(", ", 0, words.size() - 1) + " and " + words[words.size() - 1];
}
} // namespace

ProgramFileSave::ProgramFileSave() = default;

ProgramFileSave::~ProgramFileSave() = default;

void ProgramFileSave::save(ZarnCore& core, const juce::File& target, const juce::String& programName,
                           std::function<void(bool written)> done)
{
    write(core, target, programName, done, false);
}

void ProgramFileSave::write(ZarnCore& core, const juce::File& target, const juce::String& programName,
                            const std::function<void(bool)>& done, bool cutAgreed)
{
    // Only the document carries the new name until the file holds it: a save that is not made
    // leaves the program as it was, its name and where that name came from (a name put back would
    // no longer count as its file's, and Save Preset... would stop offering that file).
    const auto document = core.getCurrentProgramDocument(programName);
    const bool mustAsk = !document.cutTexts.isEmpty() && !cutAgreed;
    const bool written = !mustAsk && PresetFileText::write(target, document.text);
    if (written && programName.isNotEmpty())
        core.setProgramNameInternal(programName);

    if (mustAsk && questionOwner != nullptr)
    {
        ask(core, target, programName, done, document.cutTexts);
        return;
    }
    if (done)
        done(written);
}

void ProgramFileSave::ask(ZarnCore& core, const juce::File& target, const juce::String& programName,
                          const std::function<void(bool)>& done, const juce::StringArray& cutTexts)
{
    const bool one = cutTexts.size() == 1;
    const auto message = "The " + listed(cutTexts) + " of this sound " + (one ? "is" : "are") +
                         " too long for a preset file: saving \"" +
                         SafeXml::readableText(target.getFileNameWithoutExtension()) +
                         "\" keeps only the first 4,096 characters of " + (one ? "it" : "each") +
                         ", and the rest is lost.";

    // The answer cuts the texts it was asked about, and no others.
    const auto asked = core.getParams().getPresetData();
    const auto answered = [this, &core, target, programName, done, asked](int answer)
    {
        if (answer < 1)
            return;
        if (sameTexts(core.getParams().getPresetData(), asked))
        {
            write(core, target, programName, done, true);
            return;
        }
        // Another sound came meanwhile (a program change, a host's restore): saved as a new save
        // of its own. Not from inside the answer: a new question replaces this one.
        juce::MessageManager::callAsync(
            [weak = juce::WeakReference<ProgramFileSave>(this), &core, target, programName, done]
            {
                if (auto* self = weak.get())
                    self->save(core, target, programName, done);
            });
    };

    question = ZarnDialogComponent::over(*questionOwner, message, juce::StringArray(cancelAnswer, saveAnswer),
                                         answered);
}
