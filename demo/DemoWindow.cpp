// The demo programs' window, built from the toolkit's form and buttons like any Kivo program.
#include "demo/DemoWindow.h"

#include <cstdint>

#include "core/ArrayList.h"
#include "core/Delegate.h"
#include "platform/Application.h"
#include "platform/Button.h"
#include "platform/Drawing.h"
#include "platform/Screen.h"
#include "platform/String.h"

using System::String;
using System::Kivo::Forms::Application;
using System::Kivo::Forms::Button;
using System::Kivo::Forms::Control;
using System::Kivo::Forms::Form;

namespace {

constexpr int32_t rowWidth = 220;
constexpr int32_t rowHeight = 24;

void AddRow(DemoWindow* window, const char* text, int32_t row)
{
    Pointer<Button> button(new Button());
    button->x = 0;
    button->y = row * rowHeight;
    button->width = rowWidth;
    button->height = rowHeight;
    button->set_Text(String(text, -1));
    window->Controls->Add(Pointer<Control>(button.pointer));
}

} // namespace

int DemoWindow::Run(const char* title, const char* const* lines, int slot)
{
    Application::Initialize();
    Pointer<DemoWindow> window(new DemoWindow());
    window->set_Text(String(title, -1));

    int32_t rows = 0;
    for (const char* const* line = lines; *line != nullptr; ++line) {
        AddRow(window.pointer, *line, rows++);
    }
    AddRow(window.pointer, "Close", rows);
    Pointer<Button> close(static_cast<Button*>(window->Controls->get_Item(rows).pointer));
    close->add_Click(Pointer<Delegate>(new MethodDelegate<DemoWindow>(window, &DemoWindow::close_Click)));
    window->set_ClientSize(System::Drawing::Size(rowWidth, (rows + 1) * rowHeight));

    {
        Pointer<System::Kivo::Forms::Screen> screen = System::Kivo::Forms::GetDefaultScreen();
        int32_t x = (screen->width - window->width) / 2 + slot * 40;
        int32_t y = (screen->height - window->height) / 3 + slot * 40;
        window->set_Location(System::Drawing::Point(x, y));
    }

    Application::Run(Pointer<Form>(window.pointer));
    Application::Dispose();
    return 0;
}

void DemoWindow::close_Click(Pointer<System::Object>, Pointer<System::EventArgs>)
{
    Close();
}
