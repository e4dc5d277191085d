// The form the window stage hands to the event loop, caught by a stand-in of the loop: one handler
// per button, bound to that form, and the ring of shares that keeps it after the loop.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/ArrayList.h"
#include "core/Delegate.h"
#include "launcher/Catalogue.h"
#include "launcher/Launcher.h"
#include "launcher/WindowStage.h"
#include "platform/Application.h"
#include "tests/launcher/FakeKivoAPI.h"

namespace kivo::test {
namespace {

// The form that Application::Run was given.
Pointer<System::Kivo::Forms::Form>& ShownForm()
{
    static Pointer<System::Kivo::Forms::Form> form;
    return form;
}

TEST(FormSharesTest, EveryButtonHasOneHandlerBoundToTheFormThatTheHandlersKeep)
{
    // The stage asks for the screen; an unseen one serves wherever the test runs.
    setenv("KIVO_DISPLAY", "headless", 1);
    Fake() = FakeOs();
    Fake().names = {"A.EX2", "B.ELF", "C.APP"};
    ConstructAppNames();
    ASSERT_TRUE(BuildCatalogue());
    RunWindowStage();
    DestructAppNames();
    ASSERT_NE(ShownForm().pointer, nullptr);
    auto* form = static_cast<Launcher*>(ShownForm().pointer);

    ASSERT_EQ(form->buttons.get_Length(), 3);
    ASSERT_EQ(form->Controls->get_Count(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        Pointer<System::Kivo::Forms::Button> button = form->buttons[i];
        EXPECT_EQ(form->Controls->get_Item(i).pointer, button.pointer);
        ASSERT_NE(button->Click.pointer, nullptr);
        ASSERT_EQ(button->Click->get_Count(), 1);
        auto* handler = static_cast<MethodDelegate<Launcher>*>(button->Click->get_Item(0).pointer);
        EXPECT_EQ(handler->target.pointer, form);
        EXPECT_TRUE(handler->method == &Launcher::button_Click);
    }
    // The three handlers' shares, and the one caught here.
    EXPECT_EQ(form->refCount, 4);
    ShownForm().Unset();
}

} // namespace
} // namespace kivo::test

// The event loop's stand-in keeps the form and returns at once.
namespace System::Kivo::Forms {

void Application::Run(Pointer<Form> form)
{
    kivo::test::ShownForm() = form;
}

} // namespace System::Kivo::Forms
