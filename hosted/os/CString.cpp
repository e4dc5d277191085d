// KivoAPI::CString: an owned copy of 8-bit text.
#include <cstring>
#include <new>

#include "platform/KivoAPI.h"

namespace KivoAPI {

// A negative length means up to the NUL; a given length stops early at a NUL inside it, since the
// copy is NUL-terminated text. Null text or a failed allocation give the empty text.
CString::CString(const char* text, int32_t length) : text_(nullptr)
{
    if (text == nullptr) {
        return;
    }
    size_t size = length < 0 ? strlen(text) : strnlen(text, static_cast<size_t>(length));
    text_ = new (std::nothrow) char[size + 1];
    if (text_ != nullptr) {
        memcpy(text_, text, size);
        text_[size] = '\0';
    }
}

CString::~CString()
{
    delete[] text_;
}

bool CString::operator==(const char* text) const
{
    return text != nullptr && strcmp(c_str(), text) == 0;
}

const char* CString::c_str() const
{
    return text_ != nullptr ? text_ : "";
}

} // namespace KivoAPI
