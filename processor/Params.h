#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/api/AudioProcessorDummy.h"
#include "processor/ITreeStateWrapper.h"
#include "processor/api/IEngineParameters.h"
#include "processor/api/MidiLearnMap.h"
#include "processor/api/PresetData.h"
#include "processor/api/RateText.h"
#include "processor/api/ZarnConstants.h"

#include <functional>
#include <memory>

// The parameter registry of one plug-in instance.
//
// It creates every parameter from one fixed table into two trees: the host tree "ZARN-Quendel-7"
// (75 parameters, handed to the owning processor, so the host sees, automates and stores them) and
// the no-host tree "ZARN-Quendel-7 No Host" with the pitch and modulation wheels on a silent
// processor of their own. Every parameter is a continuous float from 0 to its maximum; the engine
// interprets switches and modes itself. The registry also holds what belongs to the current program
// but is no parameter: name, path, category, metadata, the MIDI-learn map and the two rate texts
// that "lforate" and "arpseqtempo" show as their value text.
//
// Threads:
// - Construction and destruction: the thread that creates the processor. After construction the
//   set of parameters, both maps and both trees never change, so lookups by id or index take no
//   lock and allocate nothing (audio thread included, ids passed as existing juce::Strings).
// - Parameter values are the framework's atomics; listeners run on the thread that changes a value.
// - Program name, path, category and metadata: written by preset loads and state restores, read by
//   the editor, the browser and the state writer, behind a lock that the audio thread never takes.
// - midiLearnMap: atomic entries (see MidiLearnMap).
// - lfoRateText, arpSeqRateText: published lock-free by the engine on any thread, formatted by the
//   reader (see RateText).
class Params final : public ITreeStateWrapper, public IEngineParameters
{
public:
    static constexpr int numHostParameters = 75;
    static constexpr int numParameters = numParameterIds;

    // Builds both trees; the host parameters are added to `processor`, which must have no other
    // parameters. Call it from the processor's constructor, before anything that needs parameters.
    explicit Params(juce::AudioProcessor& processor);
    ~Params();

    //==============================================================================
    // Lookups (any thread, no allocation).

    // The parameter with this id in either tree (exact case), or nullptr.
    juce::RangedAudioParameter* getParameter(const juce::String& id) override;

    // The parameter with this creation index (0..76), or nullptr.
    juce::RangedAudioParameter* getParameterByIndex(int index) const override;

    // The creation index of the parameter with this id, or -1.
    int getParameterIndex(const juce::String& id) const override;

    // The current normalised value 0..1 (the plain value divided by the maximum); 0 for an id that is
    // not registered.
    float getValue(const juce::String& id) const override;

    //==============================================================================
    // What the engine uses besides the lookups (see IEngineParameters).
    void forEachParameter(const ParameterVisitor& visit) override;
    RateText& getLfoRateText() override { return lfoRateText; }
    RateText& getArpSeqRateText() override { return arpSeqRateText; }
    void clearMidiLearn() override { midiLearnMap.clear(); }

    //==============================================================================
    // The current program (any thread but the audio thread).
    juce::String getProgramName() const;
    // A name from anywhere but the program's own file (a document, the host).
    void setProgramName(const juce::String& name);
    // The name of the program's own file as a load takes it, after the load's document: see
    // isProgramNameFromFile.
    void setProgramNameFromFile(const juce::String& name);
    juce::String getProgramPath() const;
    // The file the program was loaded from or saved to, by the bytes of its path. A name the program
    // holds that is that file's name as shown counts as taken from the file: a save names the
    // program after its file before it takes the file.
    void setProgramPath(const juce::String& path);
    // A path read from a document (a host's state): a document holds a name only in UTF-8, with
    // U+FFFD for each sequence of the name that was not, so the path need not name its file.
    void setProgramPathFromDocument(const juce::String& path);
    // True while the program's path is one read from a document.
    bool isProgramPathFromDocument() const;
    // True while the program's name is the one a load or a save took from the file at its path.
    // Names that differ only in bytes that are not UTF-8 show alike (each such sequence as U+FFFD):
    // only so is the file told from its twins once a document or the host has named the program.
    bool isProgramNameFromFile() const;
    juce::String getProgramCategory() const;
    void setProgramCategory(const juce::String& category);
    PresetData getPresetData() const;
    void setPresetData(const PresetData& data);

    //==============================================================================
    // Layout construction (used by the constructor; public for the framework's layout idiom).
    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayoutNoHost();

    using ValueToText = std::function<juce::String(float value, int maximumLength)>;

    void setupParamOv(juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& id,
                      const juce::String& name, float min, float max, float defaultValue,
                      ValueToText valueToText, bool meta, bool automatable);
    void setupParam(juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& id,
                    const juce::String& name, float min, float max, float defaultValue, bool meta,
                    bool automatable);

    //==============================================================================
    // Fields in declaration order. The trees are released first by the destructor, then the dummy
    // processor that carries the no-host tree.
    std::unique_ptr<AudioProcessorDummy> audioProcessorDummy;

    // Every parameter of both trees by id (77 entries, 101 slots) and by creation index; not owning.
    // Iteration order (slot by slot, newest first within a slot) is the engine's registration order.
    juce::HashMap<juce::String, juce::RangedAudioParameter*> parameterMap{101};
    juce::HashMap<int, juce::RangedAudioParameter*> parameterIndexMap{101};

    std::unique_ptr<juce::AudioProcessorValueTreeState> hostTree;
    std::unique_ptr<juce::AudioProcessorValueTreeState> noHostTree;

    // The processor that owns the host parameters; the state writer walks its parameter list.
    juce::AudioProcessor& processor;

    // Records the host tree's value changes for the editor's undo and redo.
    juce::UndoManager undoManager{100, 100};

    MidiLearnMap midiLearnMap;

    // Shared with the value-to-text functions of "arpseqtempo" and "lforate", which the processor may
    // keep beyond this registry (it owns the host parameters and is destroyed after us).
    const std::shared_ptr<RateText> arpSeqRateTextHolder = std::make_shared<RateText>();
    const std::shared_ptr<RateText> lfoRateTextHolder = std::make_shared<RateText>();
    RateText& arpSeqRateText = *arpSeqRateTextHolder;
    RateText& lfoRateText = *lfoRateTextHolder;

    // Creation index of the next parameter: 75 after the host layout, 77 after the no-host layout.
    int parameterCount = 0;

private:
    juce::HashMap<juce::String, int> indexById{101};

    mutable juce::CriticalSection programLock;
    PresetData presetData;
    juce::String programName;
    juce::String programPath;
    bool programPathFromDocument = false;
    bool programNameFromFile = false;
    juce::String programCategory;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Params)
};
