// The window stage, step by step: title, opacity, size, place, one subscribed button per entry, run.
#include "launcher/WindowStage.h"

#include <cstdint>
#include <new>

#include "core/ArrayList.h"
#include "core/Delegate.h"
#include "core/Pointer.h"
#include "launcher/Catalogue.h"
#include "launcher/Launcher.h"
#include "platform/Application.h"
#include "platform/Button.h"
#include "platform/Control.h"
#include "platform/Drawing.h"
#include "platform/KivoAPI.h"
#include "platform/Screen.h"

using System::String;
using System::Collections::ArrayList;
using System::Kivo::Forms::Application;
using System::Kivo::Forms::Button;
using System::Kivo::Forms::Control;
using System::Kivo::Forms::Form;
using System::Kivo::Forms::GetDefaultScreen;
using System::Kivo::Forms::Screen;

namespace {

constexpr int32_t buttonWidth = 128;
constexpr int32_t buttonHeight = 20;

// The form is used raw until step 9; a form that cannot be had is an empty handle's fault.
Launcher* AllocateForm()
{
    Launcher* form = new (std::nothrow) Launcher();
    if (form == nullptr) {
        printf("ERROR: [Pointer] null reference exception\n");
        exit(1);
    }
    return form;
}

void SubscribeClick(Launcher* form, int32_t i)
{
    Button* button = form->buttons[i].operator->();
    Pointer<Launcher> target(form);
    Pointer<Delegate> handler(new (std::nothrow) MethodDelegate<Launcher>(target, &Launcher::button_Click));
    // A button without its handler would look right and do nothing.
    if (handler.pointer == nullptr) {
        printf("ERROR: [Array] out of memory\n");
        exit(1);
    }
    button->add_Click(handler);
    // Locals go in reverse: the handler's handle first, then the form's.
}

void AddToControls(Launcher* form, int32_t i)
{
    Pointer<ArrayList<Pointer<Control>>> controls = form->Controls;
    Pointer<Control> child(form->buttons[i].pointer);
    controls->Add(child);
}

} // namespace

void RunWindowStage()
{
    Launcher* form = AllocateForm();
    form->set_Text(String("Kivo Launcher", -1));
    form->set_Opacity(0.8);
    int32_t n = appNames->get_Count();
    form->buttons.Set(new (std::nothrow) Pointer<Button>[n], n, true);
    form->set_ClientSize(System::Drawing::Size(buttonWidth, buttonHeight * n));

    {
        Pointer<Screen> screen = GetDefaultScreen();
        int32_t x = screen->width - form->width;
        form->set_Location(System::Drawing::Point(x, 0));
    }

    int32_t y = 0;
    for (int32_t i = 0; i < n; ++i) {
        form->buttons[i] = new (std::nothrow) Button();
        form->buttons[i]->x = 0;
        form->buttons[i]->y = y;
        form->buttons[i]->width = buttonWidth;
        form->buttons[i]->height = buttonHeight;
        form->buttons[i]->set_Text(appNames->get_Item(i));
        SubscribeClick(form, i);
        AddToControls(form, i);
        y += buttonHeight;
    }

    Pointer<Form> shown(form);
    Application::Run(shown);
}
