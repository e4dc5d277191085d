// Host UTF-8 text to character codes, keeping every byte of text that is not well formed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kivo {

// The number of codes `bytes` decodes to; when `codes` is not null, the codes are also written there.
// Each well-formed sequence gives one code; each byte of an overlong, surrogate, out-of-range or cut
// sequence gives a code of its own value, so any byte string decodes and nothing is dropped.
size_t DecodeUtf8(const unsigned char* bytes, size_t size, uint32_t* codes);

} // namespace kivo
