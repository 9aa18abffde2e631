#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// One plug-in instance as the headless host drives it, whatever its format. The VST3 side is
// JUCE's hosting; the VST2 side is the host's own small loader on the fst headers.
class HostedPlugin
{
public:
    struct ParameterInfo
    {
        int index = 0;
        juce::String name;
        float defaultValue = 0.0f;
        float value = 0.0f;
        juce::String text;
        bool automatable = true;
    };

    virtual ~HostedPlugin() = default;

    virtual juce::String getFormatName() const = 0;
    virtual juce::String getName() const = 0;
    virtual juce::String getVendor() const = 0;
    virtual juce::String getVersion() const = 0;
    virtual juce::String getCategory() const = 0;
    virtual bool isInstrument() const = 0;
    virtual bool acceptsMidi() const = 0;
    virtual bool producesMidi() const = 0;
    virtual int getNumInputChannels() const = 0;
    virtual int getNumOutputChannels() const = 0;
    virtual juce::String getUniqueId() const = 0;

    virtual int getNumParameters() const = 0;
    virtual ParameterInfo getParameter(int index) const = 0;
    virtual void setParameter(int index, float normalisedValue) = 0;
    // Finds a parameter by its name (case-insensitive); -1 when there is none.
    int findParameter(const juce::String& name) const;

    virtual void prepare(double sampleRate, int maxBlockSize) = 0;
    // Renders one block into the buffer's channels; midi holds the input events and receives the
    // plug-in's MIDI output.
    virtual void process(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) = 0;
    virtual void release() = 0;

    virtual juce::MemoryBlock getState() = 0;
    virtual void setState(const juce::MemoryBlock& state) = 0;

    // The plug-in's own state bytes exactly as a host hands them over: the VST2 chunk, or the VST3
    // component state (which getState/setState wrap in JUCE's hosting document).
    virtual juce::MemoryBlock getPluginState() = 0;
    virtual void setPluginState(const juce::MemoryBlock& bytes) = 0;

    // Transport the plug-in sees while processing (VST3 play head / VST2 time info).
    struct Transport
    {
        bool playing = false;
        double bpm = 120.0;
        double ppqPosition = 0.0;
        juce::int64 samplePosition = 0;
        int numerator = 4, denominator = 4;
    };
    Transport transport;

    // Opens the plug-in's editor and closes it again; false when the format side cannot do that
    // here (no editor, or no display for a VST2 editor window).
    virtual bool openAndCloseEditor() = 0;

    // Whether the plug-in is told it renders offline (faster than real time) or in real time.
    virtual void setNonRealtime(bool offline) = 0;

    // The host's bypass switch for the following blocks: the VST3 side renders through JUCE's
    // bypassed processing (which sets the plug-in's bypass parameter), the VST2 side sends the
    // bypass call (effSetBypass).
    virtual void setBypassed(bool bypassed) = 0;

    // The plug-in's editor opened the way a DAW opens it: in a top-level window of the X display
    // (x11::open() must have connected first). Destroying it closes the editor and its window.
    class EditorWindow
    {
    public:
        virtual ~EditorWindow() = default;
        // The top-level X window that holds the editor.
        virtual unsigned long getWindowId() const = 0;
        // Lets the editor run for a moment: the host's and the plug-in's messages, timers, repaints.
        virtual void idle(int milliseconds) = 0;
    };
    // nullptr with error filled when the plug-in has no editor or it cannot be opened.
    virtual std::unique_ptr<EditorWindow> openEditorWindow(juce::String& error) = 0;
};

// Loads a plug-in file: a ".vst3" bundle through JUCE's VST3 hosting, a ".so" as VST2.
// Returns nullptr and fills error when the file is missing, not a plug-in, or fails to load.
std::unique_ptr<HostedPlugin> loadHostedPlugin(const juce::File& file, double sampleRate, int blockSize,
                                               juce::String& error);
std::unique_ptr<HostedPlugin> loadVst3Plugin(const juce::File& file, double sampleRate, int blockSize,
                                             juce::String& error);
std::unique_ptr<HostedPlugin> loadVst2Plugin(const juce::File& file, juce::String& error);
