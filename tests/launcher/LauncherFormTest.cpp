// The launcher's form class: what it reports of itself and how it starts out.
#include <gtest/gtest.h>

#include <string>

#include "core/Pointer.h"
#include "launcher/Launcher.h"

namespace kivo::test {
namespace {

std::string Ascii(const System::String& text)
{
    std::string out;
    for (int32_t i = 0; i < text.get_Length(); ++i) {
        out += static_cast<char>(text[i]);
    }
    return out;
}

TEST(LauncherFormTest, ReportsTheFormsTypeNameAndStartsWithoutButtons)
{
    Pointer<Launcher> form(new Launcher());
    EXPECT_EQ(Ascii(form->get_TypeName()), "System.Kivo.Forms.Form");
    EXPECT_EQ(Ascii(form->ToString()), "System.Kivo.Forms.Form");
    EXPECT_EQ(form->buttons.pointer, nullptr);
    EXPECT_EQ(form->buttons.length, 0);
    EXPECT_EQ(form->buttons.refCount, nullptr);
    EXPECT_NE(form->Controls.pointer, nullptr);
}

} // namespace
} // namespace kivo::test
