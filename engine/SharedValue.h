#pragma once

#include <atomic>

// A plain value that one thread writes and another reads sample by sample (parameter listeners on
// the message or host thread, the audio thread rendering). It reads and writes like the bare type,
// but every access is a relaxed atomic load or store, so a reader never sees a torn or undefined
// value and the compiler cannot cache it across samples. On x86 this costs nothing over a plain
// field. Compound assignments are load-modify-store and are meant for a single writer.
template <typename T> class SharedValue
{
public:
    constexpr SharedValue() noexcept : value(T{}) {}
    constexpr SharedValue(T initial) noexcept : value(initial) {}
    SharedValue(const SharedValue& other) noexcept : value(other.get()) {}

    SharedValue& operator=(T newValue) noexcept
    {
        value.store(newValue, std::memory_order_relaxed);
        return *this;
    }
    SharedValue& operator=(const SharedValue& other) noexcept { return *this = other.get(); }

    T get() const noexcept { return value.load(std::memory_order_relaxed); }
    operator T() const noexcept { return get(); }

    SharedValue& operator+=(T x) noexcept { return *this = static_cast<T>(get() + x); }
    SharedValue& operator-=(T x) noexcept { return *this = static_cast<T>(get() - x); }
    SharedValue& operator*=(T x) noexcept { return *this = static_cast<T>(get() * x); }

private:
    std::atomic<T> value;
    static_assert(std::atomic<T>::is_always_lock_free, "shared engine values must be lock-free");
};
