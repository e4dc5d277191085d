// The control tree as text, one line per control, for tests and for looking at a run afterwards.
#include "hosted/toolkit/script/TreeDump.h"

#include <charconv>
#include <string>

#include "hosted/toolkit/TextUtf8.h"
#include "hosted/toolkit/ToolkitAccess.h"
#include "hosted/toolkit/script/WholeFile.h"

namespace kivo {

namespace {

// Deeper than any real tree; only a form put into its own Controls gets there.
constexpr int kDeepest = 64;
constexpr size_t kFileBuffer = 1 << 16;

void AppendQuoted(std::string& line, const System::String& text)
{
    line += '"';
    for (int32_t i = 0; i < text.length; ++i) {
        uint32_t code = text.pointer[i];
        if (code == '"' || code == '\\') {
            line += '\\';
            line += static_cast<char>(code);
        } else if (code < 0x20) {
            // A line feed becomes \x0A, so a text with several lines still leaves its control on
            // one line of the dump.
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(code));
            line += escaped;
        } else if (code < 0x80) {
            line += static_cast<char>(code);
        } else {
            AppendUtf8(line, &text.pointer[i], 1);
        }
    }
    line += '"';
}

void AppendNumber(std::string& line, int32_t value)
{
    // The longest value, -2147483648, takes 11 characters, so to_chars cannot run out of room and
    // its error is ignored.
    char digits[16];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    (void)error;
    line += ' ';
    line.append(digits, end);
}

void AppendLine(std::string& line, Control& control, int depth)
{
    // Replaces what the previous control left in the buffer; depth 2 gives four spaces.
    line.assign(static_cast<size_t>(depth) * 2, ' ');
    System::String type = control.get_TypeName();
    AppendUtf8(line, type.pointer, type.length);
    line += ' ';
    AppendQuoted(line, control.text);
    AppendNumber(line, control.x);
    AppendNumber(line, control.y);
    AppendNumber(line, control.width);
    AppendNumber(line, control.height);
    Form* form = AsForm(control);
    if (form != nullptr) {
        char opacity[32];
        snprintf(opacity, sizeof opacity, " opacity=%.2f", form->get_Opacity());
        line += opacity;
    }
    line += '\n';
}

// Parents come before their children, depth first. The whole recursion shares `line`, which works
// because each line is written out before a child overwrites it.
void WriteControl(std::string& line, Control& control, int depth, FILE* file)
{
    AppendLine(line, control, depth);
    fwrite(line.data(), 1, line.size(), file);
    Form* form = AsForm(control);
    // At the limit a form is still written but its children are not: a form whose only child is
    // itself gives 65 lines, depths 0 to 64, and then ends.
    if (form == nullptr || form->Controls.pointer == nullptr || depth >= kDeepest) {
        return;
    }
    auto& children = *form->Controls.pointer;
    for (int32_t i = 0; i < children.count; ++i) {
        Control* child = children.items[i].pointer;
        if (child != nullptr) {
            WriteControl(line, *child, depth + 1, file);
        }
    }
}

} // namespace

bool WriteTreeDump(Control& root, FILE* file)
{
    std::string line;
    WriteControl(line, root, 0, file);
    // WriteControl ignores what fwrite returns; a failure there stays in the stream's error flag
    // and is found here, after the flush has pushed out the rest.
    return fflush(file) == 0 && ferror(file) == 0;
}

bool WriteTreeDump(Control& root, const char* path)
{
    return WriteWholeFile(path, [&root](const char* temporaryPath) {
        // The "e" makes the descriptor close-on-exec, so a program started meanwhile does not
        // inherit it.
        FILE* file = fopen(temporaryPath, "we");
        if (file == nullptr) {
            return false;
        }
        setvbuf(file, nullptr, _IOFBF, kFileBuffer);
        bool written = WriteTreeDump(root, file);
        // fclose stands first so that it runs even after a failed dump, and its own failure counts
        // too. A false result keeps WriteWholeFile from renaming the temporary file over the
        // target.
        return fclose(file) == 0 && written;
    });
}

} // namespace kivo
