// A fixed-length array whose storage its copies share; every element access is bounds-tested.
#pragma once

#include <cstdint>
#include <new>

#include "platform/KivoAPI.h"

template <typename T>
class Array {
public:
    T* pointer = nullptr;
    int32_t length = 0;
    int32_t* refCount = nullptr;

    Array() = default;

    // Construction is copying into an empty array, written out: there is no earlier share to drop.
    Array(const Array& other) : pointer(other.pointer), length(other.length), refCount(other.refCount)
    {
        TestStorage(pointer, length);
        if (refCount != nullptr) {
            ++*refCount;
        }
    }

    Array& operator=(const Array& other)
    {
        // Self-assignment must not drop the only share before taking it again.
        if (this == &other) {
            return *this;
        }
        // The storage test comes before this array lets go of anything: nothing is released before the exit.
        TestStorage(other.pointer, other.length);
        int32_t* counter = other.refCount;
        if (counter != nullptr) {
            ++*counter;
        }
        T* storage = other.pointer;
        int32_t count = other.length;
        Unset();
        pointer = storage;
        length = count;
        refCount = counter;
        return *this;
    }

    // Unset without emptying the fields, which end with the array.
    virtual ~Array()
    {
        if (refCount != nullptr && --*refCount <= 0) {
            ReleaseLast();
        }
    }

    // Adopts storage allocated in the array form; with manage the array owns it through a new counter.
    void Set(T* storage, int32_t count, bool manage)
    {
        Unset();
        pointer = storage;
        length = count;
        if (storage == nullptr) {
            TestStorage(storage, count);
            return;
        }
        if (manage) {
            refCount = new (std::nothrow) int32_t(1);
            if (refCount == nullptr) {
                printf("ERROR: [Array] out of memory\n");
                exit(1);
            }
        }
    }

    // As a handle's: the common drop of a shared copy inline, the last one's release out of line.
    void Unset()
    {
        if (refCount == nullptr) {
            return;
        }
        --*refCount;
        if (*refCount > 0) {
            refCount = nullptr;
            pointer = nullptr;
            length = 0;
            return;
        }
        ReleaseLast();
    }

    int32_t get_Length() const { return length; }

    T& operator[](int32_t index) { return pointer[CheckedIndex(index)]; }

    const T& operator[](int32_t index) const { return pointer[CheckedIndex(index)]; }

protected:
    [[gnu::noinline]] void ReleaseLast()
    {
        delete refCount;
        refCount = nullptr;
        // The array form destroys every element its allocation made, last first.
        delete[] pointer;
        pointer = nullptr;
        length = 0;
    }

    // Elements claimed without storage: the storage could not be had.
    static void TestStorage(const T* storage, int32_t count)
    {
        if (storage == nullptr && count > 0) {
            printf("ERROR: [Array] out of memory\n");
            exit(1);
        }
    }

    // The one door to every element: storage first, then the range.
    int32_t CheckedIndex(int32_t index) const
    {
        if (pointer == nullptr) {
            printf("ERROR: [Array] null reference exception\n");
            exit(1);
        }
        if (index < 0 || index > length - 1) {
            printf("ERROR: [Array] out of range (%d/%d)\n", index, length);
            exit(1);
        }
        return index;
    }
};
