// SPDX-License-Identifier: MIT
#include "shown_text.h"

#include <cstdio>

namespace platebend {

namespace {

// The length of the well-formed UTF-8 character at text[i] (1 to 4), or 0
// for a byte that does not begin one (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF).
std::size_t utf8_length(const std::string& text, std::size_t i) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b = at(i);
    if (b < 0x80) return 1;
    std::size_t n = 0;
    unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
    if (b >= 0xC2 && b <= 0xDF) n = 2;
    else if (b == 0xE0) { n = 3; low = 0xA0; }
    else if (b == 0xED) { n = 3; high = 0x9F; }
    else if (b >= 0xE1 && b <= 0xEF) n = 3;
    else if (b == 0xF0) { n = 4; low = 0x90; }
    else if (b == 0xF4) { n = 4; high = 0x8F; }
    else if (b >= 0xF1 && b <= 0xF3) n = 4;
    else return 0;
    if (i + n > text.size()) return 0;
    if (at(i + 1) < low || at(i + 1) > high) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
    return n;
}

void append_escaped(std::string& out, unsigned char byte) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
    out += escaped;
}

// shown() of text, stopping after `most` characters; `cut` tells whether
// any were left.
std::string shown_upto(const std::string& text, std::size_t most, bool& cut) {
    std::string out;
    std::size_t characters = 0;
    std::size_t i = 0;
    for (; i < text.size() && characters < most; ++characters) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const std::size_t n = utf8_length(text, i);
        if (n == 0 || byte < 0x20 || byte == 0x7F) {
            append_escaped(out, byte);
            ++i;
        } else {
            out.append(text, i, n);
            i += n;
        }
    }
    cut = i < text.size();
    return out;
}

}  // namespace

std::string shown(const std::string& text) {
    bool cut = false;
    return shown_upto(text, text.size(), cut);
}

std::string shown_line(const std::string& line, std::size_t most) {
    bool cut = false;
    std::string out = shown_upto(line, most, cut);
    if (cut) out += "... (" + std::to_string(line.size()) + " bytes in all)";
    return out;
}

}  // namespace platebend
