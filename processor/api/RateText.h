#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

// A rate shown as a parameter's value text ("1/16", "0.37"), written by the engine and read by
// whoever asks for the text (host, editor display).
//
// The writer may be any thread, the audio thread included (tempo changes re-time the rates there),
// so publishing is lock-free and allocation-free: it stores either a pointer to a text with static
// storage duration (a tempo division from a constant table) or a number. The reader formats the
// text on its own thread. Neither side ever holds a string the other side may release.
class RateText
{
public:
    RateText() = default;

    // Writer side (any thread). The text must outlive every RateText: a string literal or an entry
    // of a static constant table.
    void setDivision(const char* staticText) noexcept
    {
        if (staticText == nullptr)
        {
            clear();
            return;
        }
        // Once set, the pointer is never null again, so a reader never meets a null text.
        division.store(staticText, std::memory_order_relaxed);
        kind.store(Kind::division, std::memory_order_release);
    }

    // Writer side (any thread): the text becomes the number with two decimals.
    void setNumber(double value) noexcept
    {
        number.store(value, std::memory_order_relaxed);
        kind.store(Kind::number, std::memory_order_release);
    }

    // Writer side (any thread): back to the empty text.
    void clear() noexcept { kind.store(Kind::empty, std::memory_order_release); }

    // Reader side (any thread but the audio thread: it builds a String). A reader that races a
    // writer gets either the old or the new text, never a mixture that was never published.
    juce::String getText() const
    {
        switch (kind.load(std::memory_order_acquire))
        {
        case Kind::division:
            return juce::String(division.load(std::memory_order_relaxed));
        case Kind::number:
            return juce::String(number.load(std::memory_order_relaxed), 2);
        case Kind::empty:
            break;
        }
        return {};
    }

private:
    enum class Kind : int
    {
        empty,
        division,
        number
    };

    std::atomic<Kind> kind{Kind::empty};
    std::atomic<const char*> division{nullptr};
    std::atomic<double> number{0.0};

    static_assert(std::atomic<double>::is_always_lock_free, "rate numbers must be lock-free");
    static_assert(std::atomic<const char*>::is_always_lock_free, "rate texts must be lock-free");

    JUCE_DECLARE_NON_COPYABLE(RateText)
};
