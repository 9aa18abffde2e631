/*
 * Wraps a VST3 plug-in loaded through JUCE's VST3PluginFormat as a HostedPlugin, passing most
 * calls on to the juce::AudioPluginInstance or to the description found when the module was
 * scanned. A TransportPlayHead holds references to the wrapper's transport and sampleRate, so the
 * plug-in reads the current position whenever it asks during a block. prepare and release pair
 * prepareToPlay with releaseResources through the prepared flag, and the destructor releases
 * before destroying the instance. getPluginState and setPluginState convert between the plug-in's
 * raw component bytes and the XML form that JUCE's state calls use.
 */
#include "HostedPlugin.h"
#include "X11Display.h"

namespace
{
// Tells the hosted plug-in where the host's transport is.
class TransportPlayHead : public juce::AudioPlayHead
{
public:
    // Keeps references, not copies, so both must outlive the play head; this holds because both
    // belong to the wrapper that owns it, and sampleRate is declared before playHead.
    explicit TransportPlayHead(const HostedPlugin::Transport& t, const double& rate)
        : transport(t), sampleRate(rate)
    {
    }

    // Rebuilt on each query. Time in seconds is 0 while the rate is not positive, and the last bar
    // start rounds down to whole bars: in 4/4, ppq 9.0 gives 8.0.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm(transport.bpm);
        info.setTimeSignature(TimeSignature{transport.numerator, transport.denominator});
        info.setIsPlaying(transport.playing);
        info.setPpqPosition(transport.ppqPosition);
        info.setTimeInSamples(transport.samplePosition);
        info.setTimeInSeconds(sampleRate > 0 ? (double)transport.samplePosition / sampleRate : 0.0);
        const auto barLength = 4.0 * transport.numerator / juce::jmax(1, transport.denominator);
        info.setPpqPositionOfLastBarStart(std::floor(transport.ppqPosition / barLength) * barLength);
        return info;
    }

private:
    const HostedPlugin::Transport& transport;
    const double& sampleRate;
};

class Vst3HostedPlugin : public HostedPlugin
{
public:
    // The play head is set once and stays valid as long as the instance, because instance is reset
    // inside the destructor body before playHead is destroyed.
    Vst3HostedPlugin(std::unique_ptr<juce::AudioPluginInstance> pluginInstance, juce::PluginDescription desc)
        : instance(std::move(pluginInstance)), description(std::move(desc)), playHead(transport, sampleRate)
    {
        instance->setPlayHead(&playHead);
    }

    ~Vst3HostedPlugin() override
    {
        if (prepared)
            instance->releaseResources();
        instance.reset();
    }

    juce::String getFormatName() const override { return "VST3"; }
    juce::String getName() const override { return description.name; }
    juce::String getVendor() const override { return description.manufacturerName; }
    juce::String getVersion() const override { return description.version; }
    juce::String getCategory() const override { return description.category; }
    bool isInstrument() const override { return description.isInstrument; }
    bool acceptsMidi() const override { return instance->acceptsMidi(); }
    bool producesMidi() const override { return instance->producesMidi(); }
    int getNumInputChannels() const override { return instance->getTotalNumInputChannels(); }
    int getNumOutputChannels() const override { return instance->getTotalNumOutputChannels(); }
    juce::String getUniqueId() const override { return juce::String::toHexString(description.uniqueId); }

    int getNumParameters() const override { return instance->getParameters().size(); }

    // getParameters()[index] yields null for an index out of range, which returns an empty
    // ParameterInfo; names and texts are cut to 128 characters.
    ParameterInfo getParameter(int index) const override
    {
        ParameterInfo info;
        if (auto* p = instance->getParameters()[index])
        {
            info.index = index;
            info.name = p->getName(128);
            info.defaultValue = p->getDefaultValue();
            info.value = p->getValue();
            info.text = p->getText(info.value, 128);
            info.automatable = p->isAutomatable();
        }
        return info;
    }

    void setParameter(int index, float value) override
    {
        if (auto* p = instance->getParameters()[index])
            p->setValue(value);
    }

    // Releases first when already prepared, and sets sampleRate, which the play head reads, before
    // prepareToPlay.
    void prepare(double rate, int maxBlockSize) override
    {
        if (prepared)
            instance->releaseResources();
        sampleRate = rate;
        instance->setRateAndBufferSizeDetails(rate, maxBlockSize);
        instance->prepareToPlay(rate, maxBlockSize);
        prepared = true;
    }

    // Bypass is handled on the host side with processBlockBypassed; the plug-in itself is not
    // told.
    void process(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        if (bypassed)
            instance->processBlockBypassed(buffer, midi);
        else
            instance->processBlock(buffer, midi);
    }

    void setBypassed(bool shouldBeBypassed) override { bypassed = shouldBeBypassed; }

    // Creates the editor, sets it to its own size and destroys it at once; returns false when the
    // plug-in provides no editor.
    bool openAndCloseEditor() override
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(instance->createEditorIfNeeded());
        if (editor == nullptr)
            return false;
        editor->setSize(editor->getWidth(), editor->getHeight());
        editor.reset();
        return true;
    }

    void setNonRealtime(bool offline) override { instance->setNonRealtime(offline); }

    // JUCE's hosting embeds the plug-in's view in a component of the host; the component on the
    // desktop is the DAW's plug-in window. The message loop it runs also drives the plug-in's
    // events, which JUCE's VST3 hosting hands to the plug-in as the host's run loop.
    class Vst3EditorWindow : public EditorWindow
    {
    public:
        // Puts the editor on the desktop as a window of its own, with a title bar and a close
        // button.
        explicit Vst3EditorWindow(std::unique_ptr<juce::AudioProcessorEditor> e) : editor(std::move(e))
        {
            editor->setOpaque(true);
            editor->addToDesktop(juce::ComponentPeer::windowHasTitleBar |
                                 juce::ComponentPeer::windowHasCloseButton);
            editor->setVisible(true);
        }

        // Removes the window and destroys the editor, then runs the message loop for 50 ms so that
        // events queued by the teardown are handled.
        ~Vst3EditorWindow() override
        {
            editor->removeFromDesktop();
            editor.reset();
            idle(50);
        }

        // The peer's native handle is returned as the X window id; it is 0 while the editor has no
        // peer.
        unsigned long getWindowId() const override
        {
            auto* peer = editor->getPeer();
            return peer != nullptr ? (unsigned long)(juce::pointer_sized_uint)peer->getNativeHandle() : 0;
        }

        void idle(int milliseconds) override
        {
            // The host's own connection is served meanwhile too, as the VST2 side does.
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)juce::jmax(0, milliseconds);
            do
            {
                juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
                x11::processEvents();
            } while (juce::Time::getMillisecondCounter() < end);
        }

    private:
        std::unique_ptr<juce::AudioProcessorEditor> editor;
    };

    std::unique_ptr<EditorWindow> openEditorWindow(juce::String& error) override
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(instance->createEditorIfNeeded());
        if (editor == nullptr)
        {
            error = "the plug-in has no editor";
            return nullptr;
        }
        // From here the window owns the editor, and destroying the window closes it.
        return std::make_unique<Vst3EditorWindow>(std::move(editor));
    }

    void release() override
    {
        if (prepared)
            instance->releaseResources();
        prepared = false;
    }

    juce::MemoryBlock getState() override
    {
        juce::MemoryBlock block;
        instance->getStateInformation(block);
        return block;
    }

    void setState(const juce::MemoryBlock& state) override
    {
        instance->setStateInformation(state.getData(), (int)state.getSize());
    }

    // JUCE's hosting keeps the component state as base64 text in the child "IComponent" of its
    // document and hands exactly those bytes to the plug-in's IComponent::setState.
    juce::MemoryBlock getPluginState() override
    {
        const auto state = getState();
        juce::MemoryBlock bytes;
        // Any step that fails, whether the XML, the IComponent child or the base64 decoding, gives
        // an empty block.
        if (auto document = juce::AudioProcessor::getXmlFromBinary(state.getData(), (int)state.getSize()))
            if (auto* component = document->getChildByName("IComponent"))
                if (!bytes.fromBase64Encoding(component->getAllSubText()))
                    bytes.reset();
        return bytes;
    }

    // Builds the same XML form with only the component child and passes it through setState.
    void setPluginState(const juce::MemoryBlock& bytes) override
    {
        juce::XmlElement document("VST3PluginState");
        document.createNewChildElement("IComponent")->addTextElement(bytes.toBase64Encoding());
        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary(document, state);
        setState(state);
    }

private:
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::PluginDescription description;
    double sampleRate = 44100.0;
    TransportPlayHead playHead;
    bool prepared = false;
    bool bypassed = false;
};
} // namespace

// Uses the first type the module declares, so a module with several classes loads only that one.
// JUCE's error text is kept, and a generic message is used only when error was left empty.
std::unique_ptr<HostedPlugin> loadVst3Plugin(const juce::File& file, double sampleRate, int blockSize,
                                             juce::String& error)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile(descriptions, file.getFullPathName());
    if (descriptions.isEmpty())
    {
        error = "not a loadable VST3 module: " + file.getFullPathName();
        return nullptr;
    }

    const auto description = *descriptions.getFirst();
    auto instance = format.createInstanceFromDescription(description, sampleRate, blockSize, error);
    if (instance == nullptr)
    {
        if (error.isEmpty())
            error = "the VST3 module did not create an instance";
        return nullptr;
    }
    return std::make_unique<Vst3HostedPlugin>(std::move(instance), description);
}
