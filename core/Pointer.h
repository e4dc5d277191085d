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

    Pointer(T* object) { *this = object; }

    Pointer(const Pointer& other) { *this = other; }

    ~Pointer() { Unset(); }

    // Shares the object through the counter it carries; manage is left as it is.
    Pointer& operator=(T* object)
    {
        // Re-assigning the held object would destroy it before taking it again.
        if (object != nullptr && object == pointer) {
            return *this;
        }
        Unset();
        pointer = object;
        if (object != nullptr) {
            refCount = &object->refCount;
            ++*refCount;
        }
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

    T* operator->() const
    {
        if (pointer == nullptr) {
            printf("ERROR: [Pointer] null reference exception\n");
            exit(1);
        }
        return pointer;
    }
};
