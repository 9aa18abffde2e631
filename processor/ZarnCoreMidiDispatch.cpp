#include "processor/ZarnCore.h"

#include "engine/ArpSeqClock.h"
#include "engine/AutoVoiceController.h"
#include "engine/ManualVoiceController.h"
#include "engine/ParamHelper.h"
#include "engine/SequencerStepController.h"
#include "engine/SynthEngine.h"
#include "engine/VoiceController.h"
#include "processor/Params.h"
#include "processor/api/ZarnConstants.h"
#include "processor/ZarnMidiProcessorBase.h"
#include "processor/ZarnMpeProcessor.h"
#include "processor/ZarnProperties.h"

namespace
{
constexpr int syncModeMidiClock = 2;
constexpr int syncModeChannel16 = 3;
constexpr int syncChannel = 16;

float sevenBitValue(int value)
{
    return (float)value / 127.0f;
}

float pitchBendValue(int lsb, int msb)
{
    return (float)(msb * 128 + lsb) / 16383.0f;
}

} // namespace

void ZarnCore::processMidiPerSample(int sampleIndex)
{
    auto& cursor = *midiProcessorBase;
    auto& mpe = *mpeProcessor;
    // A mode switch requested from another thread is carried out here, before any event of this
    // sample reaches the MPE note tracker.
    mpe.processPendingChanges();
    // So is a voice-pool reset requested since the last sample (a preset or host switching mono
    // and poly, panic): carried out at render time it would end a note that starts at this sample.
    // While the arpeggiator or sequencer plays, it waits for the manual side, as before.
    auto& voicePool = *synthEngine->voiceController;
    auto& manualVoices = *voicePool.manualController;
    if (manualVoices.resetVoices.load(std::memory_order_relaxed) && voicePool.manualSidePlays())
        manualVoices.applyPendingReset();

    while (cursor.hasPendingEvent && cursor.pendingEventPosition <= sampleIndex)
    {
        currentMidiMessage = cursor.pendingEvent;
        cursor.fetchNextEvent();

        const auto* data = currentMidiMessage.getRawData();
        const int size = currentMidiMessage.getRawDataSize();
        if (size <= 0)
            continue;
        const int status = data[0];
        const int type = status & 0xF0;
        const bool channelMessage = status >= 0x80 && status < 0xF0;
        const int d1 = size > 1 ? data[1] : 0;
        const int d2 = size > 2 ? data[2] : 0;
        // A host may pass raw bytes: a channel message with a data byte above 127 is malformed and
        // would index past the 128-entry tables (notes, MPE records, learn map), so it is ignored.
        if (channelMessage && (d1 > 127 || d2 > 127))
            continue;

        const bool mpeOn = !mpe.isLegacyMode();
        // While MPE is off the tracker's listener ignores every event; feeding it anyway would let
        // an MPE configuration message switch it out of legacy mode behind the "mpeEnabled"
        // parameter.
        if (mpeOn)
            mpe.mpeInstrument.processNextMidiEvent(currentMidiMessage);

        auto& engine = *synthEngine;
        auto& p = *engine.paramHelper;
        auto& voices = *engine.voiceController;
        auto& autoSide = *voices.autoController;
        auto& clock = autoSide.getClock();
        auto& steps = autoSide.getStepController();
        const int channel = (status & 0x0F) + 1;
        const bool async = !isNonRealtime();
        const bool isController = type == 0xB0;
        const bool noteOn = type == 0x90 && d2 > 0;
        const bool noteOff = type == 0x80 || (type == 0x90 && d2 == 0);
        const bool channel16Sync = p.mainSyncMode == syncModeChannel16 && (p.arpEnabled || p.seqEnabled) &&
                                   p.arpSeqSyncEnabled && channel == syncChannel;

        if (noteOn && mpeOn)
        {
            const float masterBend = mpe.getMasterBend();
            p.pitchWheel = masterBend * 2.0f - 1.0f;
            cursor.notifyHostAboutParameterChange(paramPitchWheel, masterBend, async);
        }

        if (isController && (d1 == 123 || d1 == 120))
        {
            // Every note ends, the mono voice's too: hosts send these at transport stops and loop
            // ends expecting silence, and a stuck mono note has no other way out.
            voices.manualController->requestReset(true);
            autoSide.requestReset();
            steps.changed = true;
            // Carried out now, in event order: the notes before it in this sample end, and a
            // note after it (hosts send all-notes-off and the next notes together at loop and
            // transport starts) plays. The players carry out theirs at their next key.
            if (voicePool.manualSidePlays())
                manualVoices.applyPendingReset();
        }
        else if (status == 0xFA || status == 0xFB)
        {
            if (p.mainSyncMode == syncModeMidiClock)
                clock.midiStart();
        }
        else if (status == 0xF8)
        {
            if (p.mainSyncMode == syncModeMidiClock)
                clock.midiClockTick();
        }
        else if (isController && d1 == 64)
        {
            const bool pressed = d2 > 63;
            if (p.arpEnabled)
                autoSide.setHold(pressed || p.arpSeqHold);
            else
                voices.manualController->setSustain(pressed);
        }
        else if (isController)
        {
            if (d1 == 1)
                cursor.notifyHostAboutParameterChange(paramModulationWheel, sevenBitValue(d2), async);
        }
        else if (noteOn)
        {
            if (channel16Sync)
            {
                clock.triggerStep();
                steps.changed = true;
            }
            else if (!mpeOn)
            {
                voices.setNoteOn(channel, d1, sevenBitValue(d2));
                if (p.lfoTrigger)
                    engine.retriggerLfo();
            }
        }
        else if (noteOff)
        {
            if (!channel16Sync && !mpeOn)
                voices.setNoteOff(d1);
        }
        else if (type == 0xE0)
        {
            const float value = mpeOn ? mpe.getMasterBend() : pitchBendValue(d1, d2);
            cursor.notifyHostAboutParameterChange(paramPitchWheel, value, async);
        }
        else if (type == 0xC0)
        {
            if (properties == nullptr || !properties->isMidiProgramChangeDisabled())
            {
                pendingProgramNumber = d1;
                cursor.requestProgramChange();
            }
        }

        // MIDI learn and learned controllers; with MPE on only the master channel counts.
        if (isController && (!mpeOn || channel == 1))
        {
            auto& registry = *params;
            if (p.midiLearn)
            {
                const int target = engine.getLastChangedParameterIndex();
                if (target >= 0 && registry.getParameterByIndex(target) != nullptr)
                    registry.midiLearnMap.learn(d1, target);
            }
            const int mapped = registry.midiLearnMap.get(d1);
            if (mapped > 0)
                if (auto* parameter = registry.getParameterByIndex(mapped))
                    cursor.notifyHostAboutParameterChange(parameter->paramID, sevenBitValue(d2), async);
        }
    }
}
