#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class ZarnCore;
class ZarnDialogComponent;

// Writes the current program into a preset file, for "Save Preset...", the panel's save icon and
// "Set as Default Preset". The program's metadata texts (author, sound bank, tags, description) go
// into the file whole, as the program was loaded with them, however long. Only where the whole
// document would pass the reader's bounds (SafeXml) are they cut to SafeXml::maxTextLength, and
// only once the user has agreed to it in a question over `questionOwner`. Message thread only.
class ProgramFileSave
{
public:
    ProgramFileSave();
    ~ProgramFileSave();

    // Writes the program's document to `target`. A non-empty programName is the document's program
    // name, and becomes the program's once the file holds the document: a save that is not written
    // (or not yet, while the question shows) leaves the program's name and where it came from as
    // they were. `done` is told whether the file was written, at once or when the question is
    // answered with SAVE; not at all when it is answered with CANCEL, which leaves the file and the
    // program as they were. `core` must outlive this.
    void save(ZarnCore& core, const juce::File& target, const juce::String& programName,
              std::function<void(bool written)> done);

    // The component that the question covers (the editor panel). Without one, a save that would
    // cut a text is not made, and `done` is told so.
    juce::Component::SafePointer<juce::Component> questionOwner;
    // The question asked last (nullptr before the first); replaced by the next one.
    std::unique_ptr<ZarnDialogComponent> question;

    static constexpr const char* cancelAnswer = "CANCEL";
    static constexpr const char* saveAnswer = "SAVE";

private:
    void write(ZarnCore& core, const juce::File& target, const juce::String& programName,
               const std::function<void(bool)>& done, bool cutAgreed);
    void ask(ZarnCore& core, const juce::File& target, const juce::String& programName,
             const std::function<void(bool)>& done, const juce::StringArray& cutTexts);

    JUCE_DECLARE_WEAK_REFERENCEABLE(ProgramFileSave)
    JUCE_DECLARE_NON_COPYABLE(ProgramFileSave)
};
