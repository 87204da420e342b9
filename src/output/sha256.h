// SPDX-License-Identifier: MIT
// SHA-256 (FIPS 180-4) of a byte string, for the digest a report gives of
// the case it was computed from: a reader can check that a filed report and
// a case file belong together. Small and self-contained, so that the
// library, its DLLs and the page compute the same digest without a crypto
// library.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace platebend {

// The 32 bytes of the digest.
std::array<std::uint8_t, 32> sha256(const void* bytes, std::size_t count);

// The digest as 64 lowercase hexadecimal digits.
std::string sha256_hex(const std::string& bytes);

}  // namespace platebend
