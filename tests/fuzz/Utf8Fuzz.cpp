// UTF-8 text to codes and back, and the width of the codes in the default face: any bytes decode,
// nothing is dropped, and the codes survive a round through UTF-8 unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "hosted/render/Canvas.h"
#include "hosted/string/Utf8.h"
#include "hosted/toolkit/TextUtf8.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

std::vector<uint32_t> Decode(const unsigned char* bytes, size_t size)
{
    size_t count = kivo::DecodeUtf8(bytes, size, nullptr);
    std::vector<uint32_t> codes(count);
    FUZZ_CHECK(kivo::DecodeUtf8(bytes, size, codes.data()) == count);
    return codes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint32_t> codes = Decode(data, size);
    // One code per well-formed sequence or per byte: never more codes than bytes, none lost.
    FUZZ_CHECK(codes.size() <= size);
    FUZZ_CHECK(size == 0 || !codes.empty());
    for (uint32_t code : codes) {
        FUZZ_CHECK(code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF));
    }
    std::string text;
    kivo::AppendUtf8(text, codes.data(), static_cast<int32_t>(codes.size()));
    FUZZ_CHECK(Decode(reinterpret_cast<const unsigned char*>(text.data()), text.size()) == codes);

    static kivo::FontHandle font = kivo::OpenDefaultFont(14);
    if (font != nullptr && codes.size() <= 4096) {
        int32_t width = kivo::TextWidth(*font, codes.data(), static_cast<int32_t>(codes.size()));
        FUZZ_CHECK(width >= 0);
        FUZZ_CHECK(width == kivo::TextWidth(*font, codes.data(), static_cast<int32_t>(codes.size())));
    }
    return 0;
}
