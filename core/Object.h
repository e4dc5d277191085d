// The root of every share-counted class: the object carries the counter its handles share.
#pragma once

#include <cstdint>

#include "platform/String.h"

namespace System {

class Object {
public:
    int32_t refCount = 0;

    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    virtual String get_TypeName() { return String("System.Object", -1); }

    virtual String ToString() { return get_TypeName(); }

    virtual ~Object() = default;
};

} // namespace System
