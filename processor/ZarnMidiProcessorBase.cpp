#include "processor/ZarnMidiProcessorBase.h"

#include <cstring>

namespace
{
uint32_t bitsOf(float value) noexcept
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float floatOf(uint32_t bits) noexcept
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
} // namespace

ZarnMidiProcessorBase::ZarnMidiProcessorBase(ITreeStateWrapper& parameterSource)
    : parameters(&parameterSource)
{
    startTimer(20);
}

ZarnMidiProcessorBase::~ZarnMidiProcessorBase()
{
    // Changes the timer has not applied yet are dropped with the object.
    stopTimer();
}

void ZarnMidiProcessorBase::apply(juce::RangedAudioParameter& parameter, float value)
{
    // Like the framework's set-value-and-notify-host, without a change gesture.
    parameter.setValue(value);
    parameter.sendValueChangedMessageToListeners(value);
}

void ZarnMidiProcessorBase::notifyHostAboutParameterChange(const juce::String& parameterId, float value,
                                                           bool async)
{
    auto* parameter = parameters->getParameter(parameterId);
    if (parameter == nullptr)
        return;

    if (!async)
    {
        apply(*parameter, value);
        return;
    }

    // A parameter whose newest value waits in the overflow table stays there until the timer has
    // applied it; a later change in the ring would otherwise be overtaken by the older value.
    const auto w = written.load(std::memory_order_relaxed);
    if (w - read.load(std::memory_order_acquire) >= (uint32_t)queueCapacity || hasOverflowFor(*parameter))
    {
        keepOverflow(*parameter, value, w);
        return;
    }
    ring[w % queueCapacity] = {parameter, value};
    written.store(w + 1, std::memory_order_release);
}

bool ZarnMidiProcessorBase::hasOverflowFor(const juce::RangedAudioParameter& parameter) const noexcept
{
    if (!overflowUsed.load(std::memory_order_relaxed))
        return false;
    for (const auto& slot : overflow)
    {
        const auto* owner = slot.parameter.load(std::memory_order_relaxed);
        if (owner == nullptr)
            return false;
        if (owner == &parameter)
            return slot.isPending();
    }
    return false;
}

void ZarnMidiProcessorBase::keepOverflow(juce::RangedAudioParameter& parameter, float value,
                                         uint32_t position) noexcept
{
    for (auto& slot : overflow)
    {
        auto* owner = slot.parameter.load(std::memory_order_relaxed);
        if (owner == nullptr)
        {
            // Only the producer claims slots, so a plain store is enough.
            slot.parameter.store(&parameter, std::memory_order_release);
            overflowUsed.store(true, std::memory_order_relaxed);
            owner = &parameter;
        }
        if (owner == &parameter)
        {
            // A value that still waits keeps its place behind the ring entries queued before it; a
            // slot the timer has just emptied takes the current position with its new value.
            const uint64_t next = OverflowSlot::pendingFlag | bitsOf(value);
            auto current = slot.state.load(std::memory_order_acquire);
            for (;;)
            {
                if ((current & OverflowSlot::pendingFlag) == 0)
                    slot.position.store(position, std::memory_order_relaxed);
                if (slot.state.compare_exchange_weak(current, next, std::memory_order_acq_rel,
                                                     std::memory_order_acquire))
                    return;
            }
        }
    }
}

void ZarnMidiProcessorBase::timerCallback()
{
    auto r = read.load(std::memory_order_relaxed);
    const auto w = written.load(std::memory_order_acquire);
    while (r != w)
    {
        const auto change = ring[r % queueCapacity];
        ++r;
        // Free the slot before the listeners run, so the producer can reuse it meanwhile.
        read.store(r, std::memory_order_release);
        apply(*change.parameter, change.value);
    }

    // A coalesced value goes out once every change queued before it has been applied.
    for (auto& slot : overflow)
    {
        auto* parameter = slot.parameter.load(std::memory_order_acquire);
        if (parameter == nullptr)
            break;
        if (!slot.isPending() || (int32_t)(r - slot.position.load(std::memory_order_relaxed)) < 0)
            continue;
        const auto taken = slot.state.fetch_and(~OverflowSlot::pendingFlag, std::memory_order_acq_rel);
        if ((taken & OverflowSlot::pendingFlag) != 0)
            apply(*parameter, floatOf((uint32_t)(taken & 0xffffffffu)));
    }

    if (programChangePending.load(std::memory_order_relaxed) &&
        programChangePending.exchange(false, std::memory_order_acquire) && onProgramChange)
        onProgramChange();
}

int ZarnMidiProcessorBase::getNumPendingChanges() const noexcept
{
    return (int)(written.load(std::memory_order_acquire) - read.load(std::memory_order_acquire));
}

//==============================================================================
void ZarnMidiProcessorBase::startBlock(const juce::MidiBuffer& buffer)
{
    blockIterator = buffer.cbegin();
    blockEnd = buffer.cend();
    fetchNextEvent();
}

bool ZarnMidiProcessorBase::fetchNextEvent()
{
    hasPendingEvent = blockIterator != blockEnd;
    if (!hasPendingEvent)
        return false;
    const auto metadata = *blockIterator;
    pendingEvent = metadata.getMessage();
    pendingEventPosition = metadata.samplePosition;
    ++blockIterator;
    return true;
}
