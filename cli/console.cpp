// SPDX-License-Identifier: MIT
#include "console.h"

#include <cstdarg>

#include "output/words.h"

namespace platebend::cli {

#if defined(__GNUC__)
// GCC and Clang check each call's arguments against the format, which is parameter 2, with the
// values from parameter 3 on.
__attribute__((format(printf, 2, 3)))
#endif
void put(Stream out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    if (out.buffer == nullptr) {
        std::vfprintf(out.file, format, args);
    } else {
        vappendf(*out.buffer, format, args);
    }
    va_end(args);
}

// Goes through put, so in a batch this line is buffered too.
void say(Stream err, const std::string& message) { put(err, "platebend: %s\n", message.c_str()); }

}  // namespace platebend::cli
