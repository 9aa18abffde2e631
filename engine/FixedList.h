#pragma once

#include <array>
#include <cassert>
#include <cstddef>

// A small ordered list with fixed capacity for the audio thread: it never allocates. The front is
// index 0. Inserting at the front of a full list drops the entry at the back (the oldest).
template <typename T, int Capacity> class FixedList
{
public:
    static constexpr int capacity = Capacity;

    int size() const noexcept { return count; }
    bool empty() const noexcept { return count == 0; }
    bool full() const noexcept { return count == Capacity; }
    void clear() noexcept { count = 0; }

    const T& operator[](int i) const noexcept
    {
        assert(i >= 0 && i < count);
        return items[(std::size_t)i];
    }
    const T& front() const noexcept { return (*this)[0]; }
    const T& back() const noexcept { return (*this)[count - 1]; }

    void insertFront(const T& value) noexcept
    {
        const int last = full() ? Capacity - 1 : count;
        for (int i = last; i > 0; --i)
            items[(std::size_t)i] = items[(std::size_t)(i - 1)];
        items[0] = value;
        if (count < Capacity)
            ++count;
    }

    void removeAt(int index) noexcept
    {
        if (index < 0 || index >= count)
            return;
        for (int i = index; i < count - 1; ++i)
            items[(std::size_t)i] = items[(std::size_t)(i + 1)];
        --count;
    }

    int indexOf(const T& value) const noexcept
    {
        for (int i = 0; i < count; ++i)
            if (items[(std::size_t)i] == value)
                return i;
        return -1;
    }

    // Removes the first occurrence; returns whether there was one.
    bool removeFirst(const T& value) noexcept
    {
        const int index = indexOf(value);
        removeAt(index);
        return index >= 0;
    }

    template <typename Predicate> void removeIf(Predicate predicate)
    {
        int kept = 0;
        for (int i = 0; i < count; ++i)
            if (!predicate(items[(std::size_t)i]))
                items[(std::size_t)kept++] = items[(std::size_t)i];
        count = kept;
    }

private:
    std::array<T, (std::size_t)Capacity> items{};
    int count = 0;
};
