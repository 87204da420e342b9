// SPDX-License-Identifier: MIT
#include "console.h"

#include <cstdarg>

namespace platebend::cli {

#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
void put(Stream out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    if (out.buffer == nullptr) {
        std::vfprintf(out.file, format, args);
    } else {
        va_list again;
        va_copy(again, args);
        const int length = std::vsnprintf(nullptr, 0, format, again);
        va_end(again);
        if (length > 0) {
            const std::size_t at = out.buffer->size();
            out.buffer->resize(at + static_cast<std::size_t>(length) + 1);
            std::vsnprintf(&(*out.buffer)[at], static_cast<std::size_t>(length) + 1, format, args);
            out.buffer->resize(at + static_cast<std::size_t>(length));
        }
    }
    va_end(args);
}

void say(Stream err, const std::string& message) { put(err, "platebend: %s\n", message.c_str()); }

}  // namespace platebend::cli
