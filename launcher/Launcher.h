// The launcher's form: a column of one button per catalogue entry.
#pragma once

#include "core/Array.h"
#include "core/Object.h"
#include "core/Pointer.h"
#include "platform/Button.h"
#include "platform/EventArgs.h"
#include "platform/Form.h"
#include "platform/String.h"

class Launcher : public System::Kivo::Forms::Form {
public:
    Array<Pointer<System::Kivo::Forms::Button>> buttons;

    Launcher();
    ~Launcher() override;

    // Guard, catalogue, window: each stage may end the run early.
    static void Main(Array<System::String> args);

    // Starts the program the pressed button names.
    void button_Click(Pointer<System::Object> sender, Pointer<System::EventArgs> e);
};
