// The reader of an XSETTINGS manager's _XSETTINGS_SETTINGS property, as a settings daemon writes it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kivo {

// The integer setting `name` ("Xft/DPI") of the `size` bytes at `data`; false when the settings do
// not hold it as an integer or end before it. Nothing past `size` is read.
bool ReadXSettingsInteger(const uint8_t* data, size_t size, const char* name, int32_t& value);

} // namespace kivo
