// The click handler: the pressed button's text becomes a program path, sent as 8-bit text.
#include <cstdint>
#include <new>

#include "core/Array.h"
#include "core/Pointer.h"
#include "launcher/Launcher.h"
#include "platform/Button.h"
#include "platform/KivoAPI.h"
#include "platform/String.h"

using System::String;
using System::Kivo::Forms::Button;

void Launcher::button_Click(Pointer<System::Object> sender, Pointer<System::EventArgs>)
{
    Pointer<Button> button(static_cast<Button*>(sender.pointer));

    String path = "/APPS/KIVOFRMS/" + button->text;
    // A bundle starts through the program of its own stem inside it.
    if (path.EndsWith(String(".APP", -1))) {
        path += static_cast<uint32_t>('/');
        path += button->text.Substring(0, button->text.get_Length() - 4);
        path += String(".EX2", -1);
    }

    int32_t length = path.get_Length();
    Array<char> narrowPath;
    narrowPath.Set(new (std::nothrow) char[length + 1], length + 1, true);
    for (int32_t i = 0; i < length; ++i) {
        uint32_t code = path[i];
        narrowPath[i] = code <= 127 ? static_cast<char>(code) : '?';
    }
    narrowPath[length] = 0;

    kivoapi_call_process_execute_file(narrowPath.pointer, 0);
}
