// Finding the default face: KIVO_FONT, a short list of usual places, and fontconfig only when both fail.
#include "hosted/render/FontLocator.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hosted/render/Font.h"

namespace kivo {
namespace {

// Debian and Ubuntu first, then the places other distributions use.
constexpr const char* kUsualPlaces[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/TTF/DejaVuSans.ttf",
    "/usr/share/fonts/dejavu-sans-fonts/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
    "/usr/share/fonts/liberation-sans/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
    "/usr/share/fonts/noto/NotoSans-Regular.ttf",
    "/usr/share/fonts/truetype/freefont/FreeSans.ttf",
    "/usr/share/fonts/gnu-free/FreeSans.otf",
};

// The few fontconfig entry points used, declared here so that neither its headers nor its library are
// needed to build; their forms have not changed since fontconfig 2.0.
struct FcPattern;
using FcNameParseFn = FcPattern* (*)(const unsigned char*);
using FcConfigSubstituteFn = int (*)(void*, FcPattern*, int);
using FcDefaultSubstituteFn = void (*)(FcPattern*);
using FcFontMatchFn = FcPattern* (*)(void*, FcPattern*, int*);
using FcPatternGetStringFn = int (*)(const FcPattern*, const char*, int, unsigned char**);
using FcPatternGetIntegerFn = int (*)(const FcPattern*, const char*, int, int*);
using FcPatternDestroyFn = void (*)(FcPattern*);
constexpr int kFcMatchPattern = 0;
constexpr int kFcResultMatch = 0;

template <typename Function>
bool Find(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

Font* OpenMatch(FcPatternGetStringFn getString, FcPatternGetIntegerFn getInteger, const FcPattern* match,
                int32_t pixelHeight)
{
    unsigned char* file = nullptr;
    int index = 0;
    if (getString(match, "file", 0, &file) != kFcResultMatch || file == nullptr) {
        return nullptr;
    }
    if (getInteger(match, "index", 0, &index) != kFcResultMatch) {
        index = 0;
    }
    return Font::Open(reinterpret_cast<const char*>(file), index, pixelHeight);
}

// The library stays loaded: fontconfig keeps its configuration for the rest of the process, and
// another part of the process (Xlib's font code) may share it.
Font* AskFontconfig(int32_t pixelHeight)
{
    void* library = dlopen("libfontconfig.so.1", RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr) {
        return nullptr;
    }
    FcNameParseFn nameParse = nullptr;
    FcConfigSubstituteFn configSubstitute = nullptr;
    FcDefaultSubstituteFn defaultSubstitute = nullptr;
    FcFontMatchFn fontMatch = nullptr;
    FcPatternGetStringFn getString = nullptr;
    FcPatternGetIntegerFn getInteger = nullptr;
    FcPatternDestroyFn destroy = nullptr;
    if (!Find(library, "FcNameParse", nameParse) || !Find(library, "FcConfigSubstitute", configSubstitute) ||
        !Find(library, "FcDefaultSubstitute", defaultSubstitute) || !Find(library, "FcFontMatch", fontMatch) ||
        !Find(library, "FcPatternGetString", getString) || !Find(library, "FcPatternGetInteger", getInteger) ||
        !Find(library, "FcPatternDestroy", destroy)) {
        return nullptr;
    }
    FcPattern* pattern = nameParse(reinterpret_cast<const unsigned char*>("sans-serif"));
    if (pattern == nullptr) {
        return nullptr;
    }
    Font* font = nullptr;
    if (configSubstitute(nullptr, pattern, kFcMatchPattern) != 0) {
        defaultSubstitute(pattern);
        int result = 0;
        if (FcPattern* match = fontMatch(nullptr, pattern, &result)) {
            font = OpenMatch(getString, getInteger, match, pixelHeight);
            destroy(match);
        }
    }
    destroy(pattern);
    return font;
}

// Only a regular file is a font: opening a FIFO or a device could wait for ever, and reading one
// could never end.
bool IsReadableFile(const char* path)
{
    struct stat status;
    return path != nullptr && path[0] != '\0' && stat(path, &status) == 0 && S_ISREG(status.st_mode) &&
           access(path, R_OK) == 0;
}

// A missing file is passed over without starting FreeType for it.
Font* OpenFile(const char* path, int32_t pixelHeight)
{
    return IsReadableFile(path) ? Font::Open(path, 0, pixelHeight) : nullptr;
}

// The face the search would open first, from the glyph cache: the first readable file of the search,
// when the cache holds for it. A file FreeType could not use never has a cache, so the search would
// have opened it too, and silently. Null when the cache does not hold.
Font* OpenFirstCached(const FontSearch& search, int32_t pixelHeight)
{
    if (IsReadableFile(search.named)) {
        return Font::OpenCached(search.named, 0, pixelHeight);
    }
    for (int32_t i = 0; i < search.placeCount; ++i) {
        if (IsReadableFile(search.places[i])) {
            return Font::OpenCached(search.places[i], 0, pixelHeight);
        }
    }
    return nullptr;
}

FontSearch DefaultSearch()
{
    FontSearch search;
    search.named = std::getenv("KIVO_FONT");
    search.places = kUsualPlaces;
    search.placeCount = static_cast<int32_t>(sizeof kUsualPlaces / sizeof kUsualPlaces[0]);
    return search;
}

} // namespace

FontHandle OpenFirstFont(const FontSearch& search, int32_t pixelHeight)
{
    // No face takes such a height, so there is nothing to look for.
    if (pixelHeight < 1 || pixelHeight > Font::kMaxPixelHeight) {
        return FontHandle();
    }
    if (Font* font = OpenFirstCached(search, pixelHeight)) {
        return FontHandle(font);
    }
    // Without FreeType no face opens: nothing is worth looking for, nor a named face to be blamed.
    if (!LoadFreeType()) {
        return FontHandle();
    }
    if (Font* font = OpenFile(search.named, pixelHeight)) {
        return FontHandle(font);
    }
    if (IsReadableFile(search.named)) {
        fprintf(stderr, "kivo: the font \"%s\" is no font that can be used; the usual fonts serve\n", search.named);
    }
    bool usualThere = false;
    for (int32_t i = 0; i < search.placeCount; ++i) {
        if (Font* font = OpenFile(search.places[i], pixelHeight)) {
            return FontHandle(font);
        }
        usualThere = usualThere || IsReadableFile(search.places[i]);
    }
    // Fontconfig is for a machine without the usual fonts. Where one is there but cannot be opened
    // (memory ran out, most likely), fontconfig would name the same file, and it crashes itself when
    // memory runs out while it reads its configuration.
    return FontHandle(search.askFontconfig && !usualThere ? AskFontconfig(pixelHeight) : nullptr);
}

FontHandle OpenFirstFontOrSay(const FontSearch& search, int32_t pixelHeight)
{
    static bool said = false;
    FontHandle font = OpenFirstFont(search, pixelHeight);
    if (font == nullptr && pixelHeight >= 1 && pixelHeight <= Font::kMaxPixelHeight && !said) {
        said = true;
        fprintf(stderr,
                "kivo: no usable font; text is not drawn (install DejaVu Sans or set KIVO_FONT to a font file)\n");
    }
    return font;
}

FontHandle OpenDefaultFontCached(int32_t pixelHeight)
{
    if (pixelHeight < 1 || pixelHeight > Font::kMaxPixelHeight) {
        return FontHandle();
    }
    return FontHandle(OpenFirstCached(DefaultSearch(), pixelHeight));
}

FontHandle OpenDefaultFont(int32_t pixelHeight)
{
    FontSearch search = DefaultSearch();
    if (search.named != nullptr && search.named[0] != '\0' && !IsReadableFile(search.named)) {
        fprintf(stderr, "kivo: the font \"%s\" is no readable file; the usual fonts serve\n", search.named);
    }
    return OpenFirstFontOrSay(search, pixelHeight);
}

} // namespace kivo
