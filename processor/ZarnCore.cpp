#include "processor/ZarnCore.h"

#include "engine/ArpSeqClock.h"
#include "engine/AutoVoiceController.h"
#include "engine/LfoHandler.h"
#include "engine/ParamHelper.h"
#include "engine/SequencerStepController.h"
#include "engine/SynthEngine.h"
#include "engine/VoiceController.h"
#include "processor/KeyboardBridge.h"
#include "processor/api/MidiOutputProcessor.h"
#include "processor/Params.h"
#include "processor/PresetSelector.h"
#include "processor/ZarnAAXClientExtensions.h"
#include "processor/api/ZarnConstants.h"
#include "processor/ZarnMidiProcessorBase.h"
#include "processor/ZarnMpeProcessor.h"
#include "processor/ZarnProperties.h"
#include "presets/PresetFolderLister.h"

#include <algorithm>

ZarnCore::ZarnCore()
    : juce::AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true))
{
    aaxExtensions = std::make_unique<ZarnAAXClientExtensions>();
    presetFolderWalks = std::make_unique<PresetFolderLister::BackgroundWalks>();
    bypassedEvents.ensureSize(bypassedEventsReserveBytes);
    keyboardBridge = std::make_unique<KeyboardBridge>(keyboardState);

    params = std::make_unique<Params>(*this);

    // Reads the settings file; on first start this writes the factory bank into the preset folder,
    // and a later start finishes an install that did not finish.
    properties = std::make_unique<ZarnProperties>();

    sampleRate = getSampleRate() > 0.0 ? (float)getSampleRate() : 44100.0f;
    appliedHostRate = (double)sampleRate;

    midiProcessorBase = std::make_unique<ZarnMidiProcessorBase>(*params);
    midiProcessorBase->onProgramChange = [this] { triggerAsyncUpdate(); };

    midiOutput = std::make_unique<MidiOutputProcessor>();

    synthEngine =
        std::make_unique<SynthEngine>(sampleRate, *params, *this, &PresetSelector::nextPreset, *midiOutput);
    synthEngine->attachToParameters();

    mpeProcessor = std::make_unique<ZarnMpeProcessor>();
    mpeProcessor->mpeEnabledCallback = [this](bool enabled)
    {
        if (auto* parameter = params->getParameter(paramMpeEnabled))
        {
            const auto value = enabled ? 1.0f : 0.0f;
            parameter->setValue(value);
            parameter->sendValueChangedMessageToListeners(value);
        }
    };
    mpeProcessor->setSampleRate(SynthEngine::nearestSupportedRate(sampleRate));
    params->hostTree->addParameterListener(paramMpeEnabled, mpeProcessor.get());
    params->hostTree->addParameterListener(paramControlBenderDco, mpeProcessor.get());
    mpeProcessor->noteTarget = synthEngine->voiceController.get();
    mpeProcessor->wakeOnRequest = &synthEngine->paramHelper->wake;
    synthEngine->paramHelper->mpeProcessor = mpeProcessor.get();

    setCurrentProgram(0);

    // Learning is never active when an instance starts, whatever the host restores later.
    if (auto* learn = params->getParameter(paramMidiLearn))
        learn->setValue(0.0f);

    const auto defaultPreset = properties->getDefaultPresetFile();
    if (defaultPreset.isNotEmpty() && juce::File(defaultPreset).existsAsFile())
        loadPresetByFile(juce::File(defaultPreset), true, false);

    hostBpm = 120.0f;
    setProgramFullPath("");
}

ZarnCore::~ZarnCore()
{
    *alive = false;
    // Stops a walk of the preset folder between two entries; never waits for the whole walk.
    presetFolderWalks.reset();
    keyboardBridge.reset();
    // The reverse of the member declaration order.
    properties.reset();
    midiProcessorBase.reset();
    midiOutput.reset();
    synthEngine.reset();
    aaxExtensions.reset();
    mpeProcessor.reset();
    params.reset();
}

//==============================================================================
const juce::String ZarnCore::getName() const
{
    return "ZARN Quendel 7";
}

void ZarnCore::prepareToPlay(double, int)
{
    // The rate itself is taken up by the next block that sees it.
    synthEngine->paramHelper->pitchWheel = 0.0f;
}

bool ZarnCore::isBusesLayoutSupported(const BusesLayout& layout) const
{
    return !layout.outputBuses.isEmpty() && layout.outputBuses.getReference(0).size() == 2;
}

const juce::String ZarnCore::getInputChannelName(int channelIndex) const
{
    return juce::String(channelIndex + 1);
}

const juce::String ZarnCore::getOutputChannelName(int channelIndex) const
{
    return juce::String(channelIndex + 1);
}

void ZarnCore::setCurrentProgram(int)
{
    // There is one program; a host selecting it only makes the sequencer editor re-read the steps.
    if (synthEngine != nullptr && synthEngine->voiceController != nullptr &&
        synthEngine->voiceController->autoController != nullptr)
        synthEngine->voiceController->autoController->getStepController().changed = true;
}

void ZarnCore::changeProgramName(int, const juce::String& name)
{
    params->setProgramName(name);
}

//==============================================================================
void ZarnCore::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    keyboardBridge->processBlock(midi, buffer.getNumSamples());
    renderBlock(buffer, midi);
    sendMidiOutput(midi);
}

namespace
{
// What a bypassed block still takes: every event that ends a sound. A note-off or pedal-up lost
// while bypassed would leave its note sounding when the bypass ends.
bool endsSound(const juce::uint8* data, int size)
{
    if (size < 3)
        return false;
    const int type = data[0] & 0xF0;
    if (type == 0x80 || (type == 0x90 && data[2] == 0))
        return true;
    return type == 0xB0 && ((data[1] == 64 && data[2] < 64) || data[1] == 120 || data[1] == 123);
}
} // namespace

// The engine runs on while bypassed, on the events that end sounds only (panic is a parameter and
// acts in any case): released notes decay unheard, so switching the bypass off finds no note the
// player has let go. The host's MIDI passes through, as through any bypassed plug-in, with the
// note-offs of notes this plug-in sent.
void ZarnCore::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    keyboardBridge->processBlock(midi, buffer.getNumSamples());

    bypassedEvents.clear();
    for (const auto metadata : midi)
        if (endsSound(metadata.data, metadata.numBytes))
            bypassedEvents.addEvent(metadata.data, metadata.numBytes, metadata.samplePosition);
    renderBlock(buffer, bypassedEvents);
    buffer.clear();

    auto& produced = midiOutput->buffer;
    if (!properties->isMidiOutputDisabled())
        for (const auto metadata : produced)
            if (metadata.samplePosition >= 0 && metadata.samplePosition < midiOutput->samplePosition &&
                endsSound(metadata.data, metadata.numBytes))
                midi.addEvent(metadata.data, metadata.numBytes, metadata.samplePosition);
    produced.clear();
    midiOutput->samplePosition = 0;
}

void ZarnCore::renderBlock(juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& dispatched)
{
    // Before any MIDI of this block is dispatched: a host may render each block on another thread,
    // and what other threads asked for since the last block (a restored state's resets) is carried
    // out here, before the block's events.
    synthEngine->beginBlock();

    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    for (int ch = getTotalNumInputChannels(); ch < numChannels; ++ch)
        buffer.clear(ch, 0, numSamples);

    // Compared as the host's own double: a rate that a float cannot hold (48000.001 Hz) never equals
    // the engine's float, and applying it at every block would restart the smoothers each time.
    if (const auto hostRate = getSampleRate(); hostRate != appliedHostRate)
    {
        appliedHostRate = hostRate;
        applySampleRate((float)hostRate);
    }
    // After a new rate too: a restored state's values reach the smoothers before the block's notes.
    synthEngine->applyPendingSmootherSettle();

    midiProcessorBase->startBlock(dispatched);

    readHostPosition();

    if (numChannels == 2)
    {
        auto* left = buffer.getWritePointer(0);
        auto* right = buffer.getWritePointer(1);
        const auto& cursor = *midiProcessorBase;
        for (int i = 0; i < numSamples;)
        {
            processMidiPerSample(i);
            // Up to the next event no sample has anything to dispatch, so the engine may render
            // them in one run; it stops early at anything another thread asks for meanwhile.
            const int end = cursor.hasPendingEvent
                                ? std::clamp(cursor.pendingEventPosition, i + 1, numSamples)
                                : numSamples;
            const int rendered = synthEngine->processRun(left + i, right + i, end - i);
            midiOutput->samplePosition += rendered;
            i += rendered;
        }
    }
    synthEngine->endBlock();
}

void ZarnCore::applySampleRate(float newRate)
{
    sampleRate = newRate;
    synthEngine->setSampleRate(sampleRate);
    mpeProcessor->setSampleRate(SynthEngine::nearestSupportedRate(sampleRate));
    setCurrentProgram(0);
}

void ZarnCore::readHostPosition()
{
    auto* playHead = getPlayHead();
    if (playHead == nullptr)
        return;
    const auto position = playHead->getPosition();
    if (!position.hasValue())
        return;

    positionInfo.resetToDefault();
    if (const auto bpm = position->getBpm())
        positionInfo.bpm = *bpm;
    if (const auto signature = position->getTimeSignature())
    {
        positionInfo.timeSigNumerator = signature->numerator;
        positionInfo.timeSigDenominator = signature->denominator;
    }
    if (const auto loop = position->getLoopPoints())
    {
        positionInfo.ppqLoopStart = loop->ppqStart;
        positionInfo.ppqLoopEnd = loop->ppqEnd;
    }
    if (const auto frameRate = position->getFrameRate())
        positionInfo.frameRate = *frameRate;
    if (const auto seconds = position->getTimeInSeconds())
        positionInfo.timeInSeconds = *seconds;
    if (const auto barStart = position->getPpqPositionOfLastBarStart())
        positionInfo.ppqPositionOfLastBarStart = *barStart;
    if (const auto ppq = position->getPpqPosition())
        positionInfo.ppqPosition = *ppq;
    if (const auto origin = position->getEditOriginTime())
        positionInfo.editOriginTime = *origin;
    if (const auto samples = position->getTimeInSamples())
        positionInfo.timeInSamples = *samples;
    positionInfo.isPlaying = position->getIsPlaying();
    positionInfo.isRecording = position->getIsRecording();
    positionInfo.isLooping = position->getIsLooping();

    if (positionInfo.bpm > 0.0)
        stepClockFromHost();
}

void ZarnCore::stepClockFromHost()
{
    auto& helper = *synthEngine->paramHelper;
    const auto bpm = (float)positionInfo.bpm;

    if (helper.mainSyncMode == 1)
    {
        // Host sync: the arpeggiator and sequencer clock follows the host position.
        if (!helper.arpSeqSyncEnabled)
            return;
        const bool validSignature = positionInfo.timeSigNumerator > 0 && positionInfo.timeSigDenominator > 0;
        synthEngine->voiceController->autoController->getClock().followHostPosition(
            bpm, positionInfo.ppqPosition, positionInfo.isPlaying, validSignature);
        return;
    }

    // Other sync modes: a tempo change re-times the tempo-synced rates.
    if (bpm != hostBpm)
    {
        hostBpm = bpm;
        helper.tempoBpm = bpm;
        synthEngine->setArpRate(helper.arpSeqTempo);
        synthEngine->lfoHandler->setRate();
    }
}

void ZarnCore::sendMidiOutput(juce::MidiBuffer& midi)
{
    auto& produced = midiOutput->buffer;

    // "midioutputdisabled" (read from its atomic mirror, not under the settings lock): the host
    // gets the incoming MIDI, and this block's notes are dropped.
    if (properties->isMidiOutputDisabled())
    {
        produced.clear();
        midiOutput->samplePosition = 0;
        return;
    }

    midi.clear();
    for (const auto metadata : produced)
        if (metadata.samplePosition >= 0 && metadata.samplePosition < midiOutput->samplePosition)
            midi.addEvent(metadata.data, metadata.numBytes, metadata.samplePosition);
    produced.clear();
    midiOutput->samplePosition = 0;
}

//==============================================================================
juce::String ZarnCore::getProgramNameInternal()
{
    return params->getProgramName();
}

juce::String ZarnCore::getProgramFullPath()
{
    return params->getProgramPath();
}

void ZarnCore::setProgramNameInternal(juce::String name)
{
    params->setProgramName(name);
}

void ZarnCore::setProgramFullPath(juce::String path)
{
    params->setProgramPath(path);
}

void ZarnCore::savePreset(juce::String) {}

void ZarnCore::handleAsyncUpdate()
{
    // Message thread: the last program change since the previous call selects the n-th preset.
    const auto program = pendingProgramNumber.load();
    if (!PresetSelector::selectPresetByNumber(program, *this))
    {
        // The preset folder is still being read on the background walker: the newest program
        // change is taken up again shortly.
        juce::Timer::callAfterDelay(20,
                                    [this, stillHere = alive]
                                    {
                                        if (*stillHere)
                                            triggerAsyncUpdate();
                                    });
        return;
    }
    setCurrentProgram(program);
}

//==============================================================================
bool ZarnCore::supportsDirectEvent(uint16_t space, uint16_t type)
{
    return space == 0 && type == ClapNoteExpressionEvent::typeNoteExpression;
}

void ZarnCore::handleDirectEvent(const ClapNoteExpressionEvent& event, int)
{
    if (event.space != 0 || event.type != ClapNoteExpressionEvent::typeNoteExpression)
        return;
    const auto value = (float)event.value;
    switch (event.expressionId)
    {
    case ClapNoteExpressionEvent::expressionTuning:
        mpeProcessor->setMpeNotePitchbend(event.key, value);
        break;
    case ClapNoteExpressionEvent::expressionBrightness:
        mpeProcessor->setMpeTimbre(event.key, value - 0.5f);
        break;
    case ClapNoteExpressionEvent::expressionPressure:
        mpeProcessor->setMpePressure(event.key, value);
        break;
    default:
        break;
    }
}
