// SPDX-License-Identifier: MIT
#include "paths.h"

#include <cstdio>
#include <filesystem>


namespace platebend::cli {

std::string shown(const std::string& path) {
    std::string out;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

bool same_file(const std::string& a, const std::string& b) {
    if (a == "-" || b == "-") return a == b;
    std::error_code ignored;
    if (std::filesystem::equivalent(a, b, ignored)) return true;
    const auto full_a =
        std::filesystem::weakly_canonical(std::filesystem::absolute(a, ignored), ignored);
    const auto full_b =
        std::filesystem::weakly_canonical(std::filesystem::absolute(b, ignored), ignored);
    return !full_a.empty() && full_a == full_b;
}

}  // namespace platebend::cli
