#pragma once

#include <array>
#include <atomic>

// MIDI controller number (0..255) -> creation index of the parameter learned for it; 0 means "no
// parameter", so the parameter with index 0 can never be a learned target.
//
// Threads: the audio thread looks entries up and learns new ones from the MIDI dispatch; preset
// loads and state restores write entries on the message thread or the host's state thread; a
// change of "midilearndelete" clears the map on whichever thread makes it; the state writer reads it.
// Every entry is an atomic, so no lock is taken and nothing allocates; operations that touch several
// entries are not one transaction, but every entry is always either its old or its new value.
class MidiLearnMap
{
public:
    static constexpr int size = 256;

    MidiLearnMap() noexcept { clear(); }

    // MIDI learn (audio thread): the parameter forgets every controller it was learned for, then
    // becomes the target of this one. A controller outside 0..255 learns nothing.
    void learn(int controller, int parameterIndex) noexcept
    {
        if (!isValidController(controller))
            return;
        for (auto& entry : entries)
            if (entry.load(std::memory_order_relaxed) == parameterIndex)
                entry.store(0, std::memory_order_relaxed);
        entries[(size_t)controller].store(parameterIndex, std::memory_order_relaxed);
    }

    // The creation index learned for the controller, or -1 when it has none (entry 0 or less, or a
    // controller outside 0..255). The caller still checks that the index names a parameter.
    int lookup(int controller) const noexcept
    {
        const auto index = get(controller);
        return index > 0 ? index : -1;
    }

    // The raw entry (0 for none, and for a controller outside 0..255).
    int get(int controller) const noexcept
    {
        return isValidController(controller) ? entries[(size_t)controller].load(std::memory_order_relaxed)
                                             : 0;
    }

    // Restoring a document: the entry takes the value as it is, the other entries stay. A controller
    // outside 0..255 is ignored.
    void set(int controller, int parameterIndex) noexcept
    {
        if (isValidController(controller))
            entries[(size_t)controller].store(parameterIndex, std::memory_order_relaxed);
    }

    void clear() noexcept
    {
        for (auto& entry : entries)
            entry.store(0, std::memory_order_relaxed);
    }

    // Calls fn(controller, parameterIndex) for every entry that is not 0, in ascending controller
    // order (the order the state writer stores them in).
    template <typename Fn> void forEachEntry(Fn&& fn) const
    {
        for (int controller = 0; controller < size; ++controller)
            if (const auto index = entries[(size_t)controller].load(std::memory_order_relaxed); index != 0)
                fn(controller, index);
    }

    static constexpr bool isValidController(int controller) noexcept
    {
        return controller >= 0 && controller < size;
    }

private:
    std::array<std::atomic<int>, size> entries;

    static_assert(std::atomic<int>::is_always_lock_free, "learn entries must be lock-free");
};
