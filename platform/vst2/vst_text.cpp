#include "platform/vst2/vst_text.h"

#include <cstring>

namespace vl {

void copy_vst_text(char* dest, std::string_view text, int max_chars) {
    if (dest == nullptr)
        return;
    if (max_chars < 0)
        max_chars = 0;
    const size_t n = std::min(text.size(), static_cast<size_t>(max_chars));
    // The text may itself hold a zero; the host sees up to it either way.
    std::memcpy(dest, text.data(), n);
    dest[n] = '\0';
}

std::string read_vst_text(const char* source, size_t max_bytes) {
    if (source == nullptr)
        return {};
    return std::string(source, strnlen(source, max_bytes));
}

}  // namespace vl
