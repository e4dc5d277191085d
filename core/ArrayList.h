// The growable list: one block of elements, doubled when full, searched by the element's equality.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "core/Object.h"
#include "core/Pointer.h"
#include "platform/KivoAPI.h"
#include "platform/String.h"

namespace System::Collections {

// Strings are equal when they hold the same codes.
inline bool ElementsEqual(const String& left, const String& right) { return left == right; }

// Growth and appending hand an element to its slot: the slot takes the share and the old place is
// left empty, so no count changes and no object behind an element is touched.
inline void HandOver(String& from, String& to)
{
    to.pointer = from.pointer;
    to.length = from.length;
    to.refCount = from.refCount;
    from.pointer = nullptr;
    from.length = 0;
    from.refCount = nullptr;
}

template <typename U>
void HandOver(Pointer<U>& from, Pointer<U>& to)
{
    to.pointer = from.pointer;
    to.refCount = from.refCount;
    to.manage = from.manage;
    from.pointer = nullptr;
    from.refCount = nullptr;
    from.manage = false;
}

// Handles are equal when they share the same object; two empty handles are equal.
template <typename U>
bool ElementsEqual(const Pointer<U>& left, const Pointer<U>& right)
{
    return left.pointer == right.pointer;
}

template <typename T>
class ArrayList : public Object {
public:
    T* items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;

    ArrayList()
    {
        capacity = firstCapacity;
        items = AllocateFirstBlock(std::make_integer_sequence<int32_t, firstCapacity>());
    }

    String get_TypeName() override { return String("System.Collections.ArrayList", -1); }

    ~ArrayList() override
    {
        // The array form destroys all `capacity` elements, the last first.
        delete[] items;
    }

    virtual void Add(T element)
    {
        if (count == capacity) {
            Grow();
        }
        // The slot is empty and the element a copy made for this call: its share moves into the slot.
        HandOver(element, items[count]);
        ++count;
    }

    // The caller passes an index from 0 to count - 1; nothing is tested.
    virtual void RemoveAt(int32_t index)
    {
        --count;
        for (int32_t k = index; k < count; ++k) {
            items[k] = items[k + 1];
        }
        items[count] = T();
    }

    virtual void Remove(T element)
    {
        int32_t index = IndexOf(element);
        if (index >= 0) {
            RemoveAt(index);
        }
    }

    virtual int32_t IndexOf(T element)
    {
        for (int32_t k = 0; k < count; ++k) {
            if (ElementsEqual(items[k], element)) {
                return k;
            }
        }
        return -1;
    }

    int32_t get_Count() { return count; }

    T get_Item(int32_t index)
    {
        if (index < 0 || index > count - 1) {
            printf("ERROR: [ArrayList] out of range (%d/%d)\n", index, count);
            exit(1);
        }
        return items[index];
    }

private:
    static constexpr int32_t firstCapacity = 16;

    static T* AllocateBlock(int32_t size) { return Allocated(new (std::nothrow) T[size]); }

    // Every list makes this block, a control's click list for one handler: its empty elements are
    // written one by one, not in a loop.
    template <int32_t... Index>
    static T* AllocateFirstBlock(std::integer_sequence<int32_t, Index...>)
    {
        return Allocated(new (std::nothrow) T[sizeof...(Index)]{((void)Index, T())...});
    }

    static T* Allocated(T* block)
    {
        if (block == nullptr) {
            printf("ERROR: [Array] out of memory\n");
            exit(1);
        }
        return block;
    }

    // The one place the block grows: the new block holds every share before the old one is released,
    // which then drops none. Out of line, so that the common append saves no registers for it.
    [[gnu::noinline]] void Grow()
    {
        capacity = count * 2;
        T* block = AllocateBlock(capacity);
        for (int32_t k = 0; k < count; ++k) {
            HandOver(items[k], block[k]);
        }
        delete[] items;
        items = block;
    }
};

} // namespace System::Collections
