// SPDX-License-Identifier: MIT
#include "output/sha256.h"

namespace platebend {
namespace {

// The first 32 bits of the fractional parts of the cube roots of the first
// 64 primes (FIPS 180-4, 4.2.2).
constexpr std::uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
    0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
    0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
    0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
    0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
    0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
    0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
    0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
    0xc67178f2};

// Rotates right by n bits; every call here passes n between 2 and 25, so neither shift reaches 32
// bits, where a shift of a 32-bit value is undefined.
std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// One 64-byte block into the state (FIPS 180-4, 6.2.2).
void compress(std::uint32_t state[8], const std::uint8_t block[64]) {
    // The message schedule: 16 words taken from the block and 48 more derived from them.
    std::uint32_t w[64];
    for (int t = 0; t < 16; ++t) {
        // Big-endian: the bytes 01 02 03 04 make the word 0x01020304.
        w[t] = static_cast<std::uint32_t>(block[4 * t]) << 24 |
               static_cast<std::uint32_t>(block[4 * t + 1]) << 16 |
               static_cast<std::uint32_t>(block[4 * t + 2]) << 8 | block[4 * t + 3];
    }
    // Unsigned arithmetic wraps modulo 2^32 here and in the rounds, which is what the standard's
    // additions require.
    for (int t = 16; t < 64; ++t) {
        const std::uint32_t s0 = rotr(w[t - 15], 7) ^ rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
        const std::uint32_t s1 = rotr(w[t - 2], 17) ^ rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    // The rounds work on copies, so the state from before this block is still there to be added at
    // the end.
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int t = 0; t < 64; ++t) {
        const std::uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) +
                                 ((e & f) ^ (~e & g)) + kRound[t] + w[t];
        const std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) +
                                 ((a & b) ^ (a & c) ^ (b & c));
        // Each round shifts the eight words along by one, with e and a taking the newly computed
        // values.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // The new state is the old one plus the rounds' result, word by word.
    const std::uint32_t after[8] = {a, b, c, d, e, f, g, h};
    for (int i = 0; i < 8; ++i) state[i] += after[i];
}

}  // namespace

// Whole 64-byte blocks are compressed straight from the input; the remainder goes through a local
// buffer with the padding, so an empty input still gives one padding block.
std::array<std::uint8_t, 32> sha256(const void* bytes, std::size_t count) {
    std::uint32_t state[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                              0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    const auto* in = static_cast<const std::uint8_t*>(bytes);
    // Rounded down to whole blocks: a count of 100 gives whole 64 and rest 36.
    std::size_t whole = count - count % 64;
    for (std::size_t at = 0; at < whole; at += 64) compress(state, in + at);
    // The padding: a 1 bit, zeros, and the length in bits as 64 bits, big
    // endian, filling one or two final blocks.
    std::uint8_t tail[128] = {};
    const std::size_t rest = count - whole;
    for (std::size_t i = 0; i < rest; ++i) tail[i] = in[whole + i];
    tail[rest] = 0x80;
    // With rest 36, the 0x80 byte sits at 36 and the length fills bytes 56 to 63 of one block;
    // from rest 56 on, the 0x80 byte takes a place the length needs, so a second block follows.
    const std::size_t tail_size = rest < 56 ? 64 : 128;
    const std::uint64_t bits = static_cast<std::uint64_t>(count) * 8;
    for (int i = 0; i < 8; ++i)
        tail[tail_size - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
    for (std::size_t at = 0; at < tail_size; at += 64) compress(state, tail + at);
    std::array<std::uint8_t, 32> digest{};
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 4; ++k)
            digest[4 * i + k] = static_cast<std::uint8_t>(state[i] >> (24 - 8 * k));
    return digest;
}

// Each byte becomes two digits, high half first: 0xa7 gives "a7".
std::string sha256_hex(const std::string& bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (const std::uint8_t b : sha256(bytes.data(), bytes.size())) {
        hex += kHex[b >> 4];
        hex += kHex[b & 15];
    }
    return hex;
}

}  // namespace platebend
