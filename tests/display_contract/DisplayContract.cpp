// Where the launcher's window shows on a picture of the screen.
#include "tests/display_contract/DisplayContract.h"

namespace kivo::test {

int RowsShowingTheWindow(const Picture& screen, unsigned background)
{
    int x = screen.width - OuterWidth() + kBorderWidth + 1;
    if (x < 0) {
        return 0;
    }
    int rows = 0;
    while (rows < screen.height && screen.At(x, rows) != background) {
        ++rows;
    }
    return rows;
}

} // namespace kivo::test
