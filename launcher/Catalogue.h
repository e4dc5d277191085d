// The catalogue: the names in the application folder that end in a program suffix, in listing order.
#pragma once

#include "core/ArrayList.h"
#include "core/Pointer.h"
#include "platform/String.h"

// The system's only static object; made and dropped by the entry's function lists.
extern Pointer<System::Collections::ArrayList<System::String>>& appNames;

void ConstructAppNames();
void DestructAppNames();

// The catalogue stage: false when the application folder cannot be read.
bool BuildCatalogue();
