// Event handlers: a handler bound to one object and one member function of its class.
#pragma once

#include "core/Object.h"
#include "core/Pointer.h"
#include "platform/EventArgs.h"

class Delegate : public System::Object {
public:
    virtual void Invoke(Pointer<System::Object> sender, Pointer<System::EventArgs> e) = 0;
};

template <typename T>
class MethodDelegate : public Delegate {
public:
    using Method = void (T::*)(Pointer<System::Object> sender, Pointer<System::EventArgs> e);

    Pointer<T> target;
    Method method;

    MethodDelegate(Pointer<T> target, Method method) : target(target), method(method) {}

    ~MethodDelegate() override { target.Unset(); }

    // Tests nothing: the target is never empty, and empty arguments are passed on as they are.
    void Invoke(Pointer<System::Object> sender, Pointer<System::EventArgs> e) override
    {
        Pointer<System::EventArgs> eventCopy = e;
        Pointer<System::Object> senderCopy = sender;
        (target.pointer->*method)(senderCopy, eventCopy);
    }
};
