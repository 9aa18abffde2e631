/*
 * Loads a VST 2 plug-in from a shared library with dlopen, gets its AEffect from the entry point
 * and wraps it as a HostedPlugin, so the host drives it through the same interface as other
 * formats. Calls into the plug-in go through dispatch or the effect's own function pointers, and
 * calls back from it arrive at the static hostCallback. That callback finds the wrapper through
 * effect->user, or through a thread-local pointer while the entry point is still running. The
 * expected order is open, prepare, process once per block, then release: prepare resumes the
 * plug-in, and release or the destructor suspends it again. The time info, MIDI event lists and
 * channel pointers are members kept between blocks, so they stay valid while the plug-in reads
 * them during a call.
 */
#include "HostedPlugin.h"
#include "X11Display.h"

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <dlfcn.h>

#include <cstring>
#include <vector>

// The host's own VST 2.4 loader. It speaks only the parts of the interface the headless host
// needs (identity, parameters, chunks, MIDI in and out, time info) and keeps every structure it
// hands to the plug-in at the size the interface documents, so nothing depends on guesses about
// array lengths the headers leave open.
namespace
{
// Used by getString, which also forces the last byte to zero so that an overlong answer still ends
// inside the buffer.
constexpr int vstStringBufferSize = 256; // far above every documented string length

class Vst2HostedPlugin;
// Set only around the entry-point call in open, because a plug-in may call hostCallback from
// inside its main before effect->user is set; thread_local keeps loads on different threads apart.
thread_local Vst2HostedPlugin* pluginBeingOpened = nullptr;

// Owns both the dlopen handle and the AEffect; it is created only by loadVst2Plugin, which
// discards it when open fails.
class Vst2HostedPlugin : public HostedPlugin
{
public:
    // Suspends a still-resumed plug-in before effClose, and unloads the library last, since the
    // effect's code lives in it.
    ~Vst2HostedPlugin() override
    {
        if (effect != nullptr)
        {
            if (resumed)
                dispatch(effMainsChanged, 0, 0);
            dispatch(effClose);
            effect = nullptr;
        }
        if (library != nullptr)
            dlclose(library);
    }

    // Returns false with a message in error on each failure; library is already set by then, so
    // the destructor still unloads it after a later step fails.
    bool open(const juce::File& file, juce::String& error)
    {
        library = dlopen(file.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
        {
            error = "cannot load VST2 library: " + juce::String(dlerror());
            return false;
        }

        using EntryPoint = AEffect* (*)(audioMasterCallback);
        // VSTPluginMain is tried first and the older name main second.
        auto entry = reinterpret_cast<EntryPoint>(dlsym(library, "VSTPluginMain"));
        if (entry == nullptr)
            entry = reinterpret_cast<EntryPoint>(dlsym(library, "main"));
        if (entry == nullptr)
        {
            error = "not a VST2 plug-in (no VSTPluginMain entry point): " + file.getFullPathName();
            return false;
        }

        pluginBeingOpened = this;
        effect = entry(&hostCallback);
        pluginBeingOpened = nullptr;

        // The magic check rejects an entry point that returns something other than an AEffect;
        // effect is reset so that the destructor sends no effClose to it.
        if (effect == nullptr || effect->magic != kEffectMagic)
        {
            effect = nullptr;
            error = "the VST2 entry point returned no valid effect";
            return false;
        }
        // From here on hostCallback reaches this wrapper through user rather than through the
        // thread-local pointer.
        effect->user = this;
        dispatch(effOpen);
        // Reserves 64 KiB in midiOut ahead of processing; receiveEvents fills it during the
        // plug-in's calls.
        midiOut.ensureSize(64 * 1024);
        return true;
    }

    juce::String getFormatName() const override { return "VST"; }
    juce::String getName() const override { return getString(effGetEffectName); }
    juce::String getVendor() const override { return getString(effGetVendorString); }

    // The version is read as three bytes from high to low, and anything above the third byte is
    // dropped: 0x010203 gives "1.2.3".
    juce::String getVersion() const override
    {
        const auto v = (int)dispatch(effGetVendorVersion);
        return juce::String((v >> 16) & 0xff) + "." + juce::String((v >> 8) & 0xff) + "." +
               juce::String(v & 0xff);
    }

    juce::String getCategory() const override
    {
        // Only the synth category is told apart; every other category reports "Effect".
        return dispatch(effGetPlugCategory) == kPlugCategSynth ? "Synth" : "Effect";
    }

    bool isInstrument() const override { return (effect->flags & effFlagsIsSynth) != 0; }
    // Both MIDI directions are reported for every plug-in, whatever it supports.
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    int getNumInputChannels() const override { return effect->numInputs; }
    int getNumOutputChannels() const override { return effect->numOutputs; }

    juce::String getUniqueId() const override
    {
        const auto id = (juce::uint32)effect->uniqueID;
        // The 32-bit ID is spelled as its four bytes, most significant first, plus a terminator; a
        // zero byte inside the ID ends the string early.
        char text[5] = {(char)(id >> 24), (char)(id >> 16), (char)(id >> 8), (char)id, 0};
        return text;
    }

    int getNumParameters() const override { return effect->numParams; }

    ParameterInfo getParameter(int index) const override
    {
        ParameterInfo info;
        // An index outside 0..numParams-1 returns a default-constructed ParameterInfo and never
        // reaches the plug-in.
        if (index < 0 || index >= effect->numParams)
            return info;
        info.index = index;
        info.name = getString(effGetParamName, index);
        info.value = effect->getParameter(effect, index);
        info.defaultValue = info.value;
        info.text = getString(effGetParamDisplay, index);
        info.automatable = dispatch(effCanBeAutomated, index) != 0;
        return info;
    }

    void setParameter(int index, float value) override
    {
        if (index >= 0 && index < effect->numParams)
            effect->setParameter(effect, index, value);
    }

    // Suspends first when already resumed, because rate and block size are set while the plug-in
    // is suspended, and then resumes it with effMainsChanged 1. The rate goes in the float opt
    // argument and the block size in value. The reserves let event lists of up to 1024 events be
    // built without allocating.
    void prepare(double rate, int maxBlockSize) override
    {
        if (resumed)
            dispatch(effMainsChanged, 0, 0);
        sampleRate = rate;
        blockSize = maxBlockSize;
        dispatch(effSetSampleRate, 0, 0, nullptr, (float)rate);
        dispatch(effSetBlockSize, 0, maxBlockSize);
        ensureScratch(maxBlockSize);
        midiEvents.reserve(1024);
        eventList.reserve(sizeof(VstEvents) + 1024 * sizeof(VstEvent*));
        dispatch(effMainsChanged, 0, 1);
        resumed = true;
    }

    // Order matters here. The time info and incoming events are handed over before
    // processReplacing, and midiOut is cleared before it because output events arrive through
    // hostCallback. Afterwards midi is swapped with the output, so it holds only what the plug-in
    // sent, and the sample position advances.
    void process(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        const int numSamples = buffer.getNumSamples();
        updateTimeInfo();
        sendEvents(midi);
        midiOut.clear();

        // The plug-in may have more or fewer channels than the buffer: give it its own counts. The
        // channel pointers and spare buffers are kept between blocks, so a block allocates nothing
        // unless it is longer than any before.
        ensureScratch(numSamples);
        for (int ch = 0; ch < (int)outputs.size(); ++ch)
        {
            if (ch < buffer.getNumChannels())
                outputs[(size_t)ch] = buffer.getWritePointer(ch);
            else
            {
                // Channels the buffer lacks write into spare channels that are cleared each block;
                // their output is discarded.
                outputs[(size_t)ch] = spareOutputs.getWritePointer(ch);
                spareOutputs.clear(ch, 0, numSamples);
            }
        }
        // Every input points at the same silent channel, so the buffer's audio is not passed to
        // the plug-in's inputs.
        for (auto& input : inputs)
            input = silentInput.getWritePointer(0);
        silentInput.clear();

        effect->processReplacing(effect, inputs.data(), outputs.data(), numSamples);

        midi.swapWith(midiOut);
        midiOut.clear();
        // Only samplePosition advances here, so the next block's time info starts at the following
        // sample; ppqPosition is left unchanged by this class.
        transport.samplePosition += numSamples;
    }

    // Grows the spare buffers to at least the requested length and at least blockSize, and never
    // shrinks them. Both pointer arrays get at least one entry, so data() is usable for a plug-in
    // with no inputs. Example: with 2 outputs and blockSize 512, a 1024-sample block makes
    // spareOutputs 2 x 1024.
    void ensureScratch(int numSamples)
    {
        const int numOutputs = juce::jmax(1, effect->numOutputs);
        if (spareOutputs.getNumSamples() < numSamples || spareOutputs.getNumChannels() < numOutputs)
            spareOutputs.setSize(numOutputs, juce::jmax(numSamples, blockSize));
        if (silentInput.getNumSamples() < numSamples)
            silentInput.setSize(1, juce::jmax(numSamples, blockSize));
        inputs.resize((size_t)juce::jmax(1, effect->numInputs));
        outputs.resize((size_t)numOutputs);
    }

    bool openAndCloseEditor() override
    {
        // A VST2 editor needs a parent window; this host has none, so it asks for the editor's
        // size only, which makes the plug-in build and keep nothing.
        if ((effect->flags & effFlagsHasEditor) == 0)
            return false;
        ERect* rect = nullptr;
        dispatch(effEditGetRect, 0, 0, &rect);
        return true;
    }

    void setNonRealtime(bool isOffline) override { offline = isOffline; }

    // Bypass is passed to the plug-in with effSetBypass; process still calls processReplacing as
    // before.
    void setBypassed(bool bypassed) override { dispatch(effSetBypass, 0, bypassed ? 1 : 0); }

    // As a DAW does it: a top-level X window of the size the editor asks for, handed to the
    // plug-in as the parent of its editor; the host's idle calls drive the plug-in's messages and
    // its size requests resize the window.
    class Vst2EditorWindow : public EditorWindow
    {
    public:
        // Storing the window in editorWindow lets audioMasterSizeWindow resize it while the editor
        // is open.
        Vst2EditorWindow(Vst2HostedPlugin& p, unsigned long w) : plugin(p), window(w)
        {
            plugin.editorWindow = window;
        }

        // Closes the editor before destroying its parent window, and clears editorWindow so that
        // later size requests are refused.
        ~Vst2EditorWindow() override
        {
            plugin.dispatch(effEditClose);
            plugin.editorWindow = 0;
            x11::destroyWindow(window);
        }

        unsigned long getWindowId() const override { return window; }

        // Runs at least one pass, even for 0 ms: editor idle, then the host's X events, then a 5
        // ms pause, repeated until the deadline passes.
        void idle(int milliseconds) override
        {
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)juce::jmax(0, milliseconds);
            do
            {
                plugin.dispatch(effEditIdle);
                x11::processEvents();
                juce::Thread::sleep(5);
            } while (juce::Time::getMillisecondCounter() < end);
        }

    private:
        Vst2HostedPlugin& plugin;
        unsigned long window;
    };

    // Fails without creating a window when the plug-in has no editor or reports a zero or negative
    // size; otherwise the window is created at the size from effEditGetRect.
    std::unique_ptr<EditorWindow> openEditorWindow(juce::String& error) override
    {
        if ((effect->flags & effFlagsHasEditor) == 0)
        {
            error = "the plug-in has no editor";
            return nullptr;
        }
        ERect* rect = nullptr;
        dispatch(effEditGetRect, 0, 0, &rect);
        const int width = rect != nullptr ? rect->right - rect->left : 0;
        const int height = rect != nullptr ? rect->bottom - rect->top : 0;
        if (width <= 0 || height <= 0)
        {
            error = "the plug-in reports no editor size";
            return nullptr;
        }

        const auto window = x11::createWindow(width, height, getName());
        if (window == 0)
        {
            error = "cannot create a window for the editor";
            return nullptr;
        }
        // The wrapper is built before effEditOpen, so a size request made during opening already
        // finds editorWindow; the X window id is passed as the ptr argument.
        auto editor = std::make_unique<Vst2EditorWindow>(*this, window);
        dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>((juce::pointer_sized_uint)window));
        return editor;
    }

    // Suspends only when resumed, so a second call, or a call before prepare, sends nothing.
    void release() override
    {
        if (resumed)
            dispatch(effMainsChanged, 0, 0);
        resumed = false;
    }

    // effGetChunk returns the size and points data at the plug-in's bytes, which are copied into a
    // new block; a null pointer or a size of zero or less gives an empty block.
    juce::MemoryBlock getState() override
    {
        void* data = nullptr;
        const auto size = dispatch(effGetChunk, 0, 0, &data);
        if (data == nullptr || size <= 0)
            return {};
        return juce::MemoryBlock(data, (size_t)size);
    }

    void setState(const juce::MemoryBlock& state) override
    {
        // The size goes in value and the bytes in ptr; index 0 sends a whole bank chunk rather
        // than a single program.
        dispatch(effSetChunk, 0, (VstIntPtr)state.getSize(), const_cast<void*>(state.getData()));
    }

    // For VST2 the plug-in's own bytes and the host's state are the same chunk.
    juce::MemoryBlock getPluginState() override { return getState(); }
    void setPluginState(const juce::MemoryBlock& bytes) override { setState(bytes); }

private:
    // Every dispatcher call goes through here; it dereferences effect, so it is usable only after
    // open has succeeded.
    VstIntPtr dispatch(int opcode, int index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f) const
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }

    // The buffer is zeroed first, so a plug-in that writes nothing yields an empty string, and the
    // last byte is forced to zero whatever the plug-in wrote.
    juce::String getString(int opcode, int index = 0) const
    {
        char text[vstStringBufferSize] = {};
        dispatch(opcode, index, 0, text);
        text[vstStringBufferSize - 1] = 0;
        return juce::String::fromUTF8(text);
    }

    // Rebuilt from the transport before each block. hostCallback returns a pointer to this member
    // for audioMasterGetTime, which is why it is a field. barStartPos is the ppq position rounded
    // down to whole bars: in 3/4 a bar is 4*3/4 = 3 quarters, so ppq 7.5 gives 6.
    void updateTimeInfo()
    {
        std::memset(&timeInfo, 0, sizeof(timeInfo));
        timeInfo.samplePos = (double)transport.samplePosition;
        timeInfo.sampleRate = sampleRate;
        timeInfo.ppqPos = transport.ppqPosition;
        timeInfo.tempo = transport.bpm;
        timeInfo.timeSigNumerator = transport.numerator;
        timeInfo.timeSigDenominator = transport.denominator;
        const auto barLength = 4.0 * transport.numerator / juce::jmax(1, transport.denominator);
        timeInfo.barStartPos = std::floor(transport.ppqPosition / barLength) * barLength;
        timeInfo.flags = kVstPpqPosValid | kVstTempoValid | kVstTimeSigValid | kVstBarsValid |
                         (transport.playing ? kVstTransportPlaying : 0);
    }

    // Builds one VstMidiEvent for each message of three bytes or fewer, keeping them in midiEvents
    // so the pointers stay valid for the call. Nothing is sent when the block has no such
    // messages.
    void sendEvents(const juce::MidiBuffer& midi)
    {
        midiEvents.clear();
        for (const auto metadata : midi)
        {
            const auto message = metadata.getMessage();
            if (message.getRawDataSize() > 3)
                continue; // the host sends no SysEx
            VstMidiEvent event{};
            event.type = kVstMidiType;
            event.byteSize = sizeof(VstMidiEvent);
            event.deltaFrames = metadata.samplePosition;
            std::memcpy(event.midiData, message.getRawData(), (size_t)message.getRawDataSize());
            midiEvents.push_back(event);
        }
        if (midiEvents.empty())
            return;

        // VstEvents ends in an array of event pointers: allocate it at its real length.
        eventList.assign(sizeof(VstEvents) + midiEvents.size() * sizeof(VstEvent*), 0);
        auto* events = reinterpret_cast<VstEvents*>(eventList.data());
        events->numEvents = (int)midiEvents.size();
        for (size_t i = 0; i < midiEvents.size(); ++i)
            events->events[i] = reinterpret_cast<VstEvent*>(&midiEvents[i]);
        dispatch(effProcessEvents, 0, 0, events);
    }

    // Reached through audioMasterProcessEvents. Only MIDI events are kept, each with its length
    // taken from the status byte and any negative offset moved to 0.
    void receiveEvents(const VstEvents* events)
    {
        if (events == nullptr)
            return;
        for (int i = 0; i < events->numEvents; ++i)
        {
            const auto* event = events->events[i];
            if (event == nullptr || event->type != kVstMidiType)
                continue;
            const auto* midiEvent = reinterpret_cast<const VstMidiEvent*>(event);
            const auto size = juce::MidiMessage::getMessageLengthFromFirstByte(midiEvent->midiData[0]);
            midiOut.addEvent(midiEvent->midiData, size, juce::jmax(0, midiEvent->deltaFrames));
        }
    }

    // For opcodes that need the wrapper, a missing self falls back to 44100 Hz, 512 samples or 0.
    // Every opcode not listed returns 0, which the plug-in reads as unsupported.
    static VstIntPtr hostCallback(AEffect* fx, int opcode, int index, VstIntPtr value, void* ptr, float opt)
    {
        auto* self = fx != nullptr && fx->user != nullptr ? static_cast<Vst2HostedPlugin*>(fx->user)
                                                          : pluginBeingOpened;
        juce::ignoreUnused(opt);

        switch (opcode)
        {
        // 2400 announces VST 2.4 to the plug-in.
        case audioMasterVersion:
            return 2400;
        case audioMasterCurrentId:
            return 0;
        case audioMasterWantMidi:
            return 1;
        case audioMasterGetTime:
            return self != nullptr ? (VstIntPtr)&self->timeInfo : 0;
        case audioMasterProcessEvents:
            if (self != nullptr)
                self->receiveEvents(static_cast<const VstEvents*>(ptr));
            return 1;
        case audioMasterGetSampleRate:
            return self != nullptr ? (VstIntPtr)self->sampleRate : 44100;
        case audioMasterGetBlockSize:
            return self != nullptr ? self->blockSize : 512;
        case audioMasterGetCurrentProcessLevel:
            return self != nullptr && self->offline ? 4 : 2; // offline or real-time processing
        case audioMasterGetVendorString:
            if (ptr != nullptr)
                std::strcpy(static_cast<char*>(ptr), "ZARN-Nivomark");
            return 1;
        case audioMasterGetProductString:
            if (ptr != nullptr)
                std::strcpy(static_cast<char*>(ptr), "quendel-host");
            return 1;
        case audioMasterGetVendorVersion:
            return 0x0100;
        // Width arrives in index and height in value; the request is refused while no editor
        // window is open.
        case audioMasterSizeWindow:
            if (self == nullptr || self->editorWindow == 0)
                return 0;
            x11::resizeWindow(self->editorWindow, index, (int)value);
            return 1;
        // Returns 1 only for the capabilities named below and 0 for any other string.
        case audioMasterCanDo:
        {
            const juce::String what(static_cast<const char*>(ptr));
            return what == "sendVstEvents" || what == "sendVstMidiEvent" || what == "receiveVstEvents" ||
                   what == "receiveVstMidiEvent" || what == "sendVstTimeInfo" || what == "sizeWindow";
        }
        default:
            return 0;
        }
    }

    void* library = nullptr;
    AEffect* effect = nullptr;
    double sampleRate = 44100.0;
    int blockSize = 512;
    // True from the effMainsChanged 1 in prepare until the next suspend; prepare, release and the
    // destructor use it to decide whether to suspend first.
    bool resumed = false;
    bool offline = false;
    unsigned long editorWindow = 0; // the X window of an open editor
    // Read by the plug-in through the pointer that audioMasterGetTime hands out.
    VstTimeInfo timeInfo{};
    // midiEvents owns the events and eventList holds the VstEvents header with pointers into it,
    // so midiEvents must not change while effProcessEvents runs.
    std::vector<VstMidiEvent> midiEvents;
    std::vector<char> eventList;
    juce::MidiBuffer midiOut;
    // spareOutputs takes the output channels the buffer lacks; silentInput is the single zeroed
    // channel that every input points at.
    juce::AudioBuffer<float> spareOutputs, silentInput;
    std::vector<float*> inputs, outputs;
};
} // namespace

// Returns null with error set when open fails; the half-opened plug-in is destroyed there, which
// unloads the library.
std::unique_ptr<HostedPlugin> loadVst2Plugin(const juce::File& file, juce::String& error)
{
    auto plugin = std::make_unique<Vst2HostedPlugin>();
    if (!plugin->open(file, error))
        return nullptr;
    return plugin;
}
