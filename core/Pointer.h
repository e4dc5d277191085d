// A share-counted handle: the last handle to let go destroys the object.
#pragma once

#include <cstdint>

#include "platform/KivoAPI.h"

template <typename T>
class Pointer {
public:
    T* pointer = nullptr;
    int32_t* refCount = nullptr;
    bool manage = false;

    Pointer() = default;

    // Construction is assignment to an empty handle, written out: there is no earlier share to drop.
    Pointer(T* object) : pointer(object), refCount(object != nullptr ? &object->refCount : nullptr)
    {
        if (refCount != nullptr) {
            ++*refCount;
        }
    }

    Pointer(const Pointer& other) : pointer(other.pointer), refCount(other.refCount), manage(other.manage)
    {
        if (refCount != nullptr) {
            ++*refCount;
        }
    }

    // Unset without emptying the fields, which end with the handle.
    ~Pointer()
    {
        if (refCount != nullptr && --*refCount <= 0) {
            ReleaseLast();
        }
    }

    // Shares the object through the counter it carries. That counter is part of the object, so the
    // handle no longer manages one apart: a manage flag kept from an earlier handle would have the
    // last share release the object's inside as a counter. The new share is taken before the old one
    // goes: the old object may hold the only other share of the new one.
    Pointer& operator=(T* object)
    {
        int32_t* counter = object != nullptr ? &object->refCount : nullptr;
        if (counter != nullptr) {
            ++*counter;
        }
        Unset();
        pointer = object;
        refCount = counter;
        manage = false;
        return *this;
    }

    Pointer& operator=(const Pointer& other)
    {
        if (this == &other) {
            return *this;
        }
        // Take the new share before dropping the old one: the old object may be what holds `other`.
        T* object = other.pointer;
        int32_t* counter = other.refCount;
        bool managed = other.manage;
        if (counter != nullptr) {
            ++*counter;
        }
        Unset();
        pointer = object;
        refCount = counter;
        manage = managed;
        return *this;
    }

    // Dropping a share that others still hold is the common case and stays inline; the last share's
    // release is out of line, so that every handle's end costs a test and a decrement.
    void Unset()
    {
        if (refCount == nullptr) {
            return;
        }
        --*refCount;
        if (*refCount > 0) {
            refCount = nullptr;
            pointer = nullptr;
            return;
        }
        ReleaseLast();
    }

    T* operator->() const
    {
        if (pointer == nullptr) {
            printf("ERROR: [Pointer] null reference exception\n");
            exit(1);
        }
        return pointer;
    }

private:
    [[gnu::noinline]] void ReleaseLast()
    {
        if (manage) {
            delete refCount;
        }
        refCount = nullptr;
        if (pointer != nullptr) {
            T* object = pointer;
            pointer = nullptr;
            delete object;
        }
    }
};
