/*
 * Builds the parameter block: the engine smoothers at their fixed times, the pitch drift source,
 * an identity note-to-pitch table and an MTS client kept for the block's lifetime. The tuning name
 * and the unread file name are only read and written under one lock.
 */
#include "engine/ParamHelper.h"

#include "engine/MtsClient.h"
#include "engine/VcoPitchInstability.h"

ParamHelper::ParamHelper(float sampleRate)
    : volumeSmoother(1000.0f, sampleRate), attackSmoother(500.0f, sampleRate),
      decaySmoother(500.0f, sampleRate), sustainSmoother(500.0f, sampleRate),
      fmIntensitySmoother(500.0f, sampleRate), filterKeyboardSmoother(500.0f, sampleRate),
      pitchInstability(std::make_unique<VcoPitchInstability>(sampleRate))
{
    // Note n maps to pitch n, so the default tuning is 12-tone equal temperament.
    for (int note = 0; note < 128; ++note)
        noteToPitch[note] = (float)note;
    mtsClient = MTS_RegisterClient();
}

ParamHelper::~ParamHelper()
{
    if (mtsClient != nullptr)
        MTS_DeregisterClient(mtsClient);
}

juce::String ParamHelper::getTuningName() const
{
    const juce::ScopedLock lock(tuningNameLock);
    return tuningName;
}

void ParamHelper::setTuningName(const juce::String& name)
{
    const juce::ScopedLock lock(tuningNameLock);
    tuningName = name;
    unreadTuningFile = {};
}

juce::String ParamHelper::getUnreadTuningFile() const
{
    const juce::ScopedLock lock(tuningNameLock);
    return unreadTuningFile;
}

void ParamHelper::setUnreadTuningFile(const juce::String& fileName)
{
    const juce::ScopedLock lock(tuningNameLock);
    unreadTuningFile = fileName;
}
