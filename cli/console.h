// SPDX-License-Identifier: MIT
// Where the program's text goes: a C stream, or (for one plate of a batch)
// a buffer printed later, in the order the plates were given.
#pragma once

#include <cstdio>
#include <string>

namespace platebend::cli {

struct Stream {
    std::FILE* file;
    std::string* buffer;
};

#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
void put(Stream out, const char* format, ...);

// "platebend: MESSAGE" on a line.
void say(Stream err, const std::string& message);

}  // namespace platebend::cli
