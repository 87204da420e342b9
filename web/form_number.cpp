// SPDX-License-Identifier: MIT
// The page's case form: a field's text as the number a case file's value
// would be, read by the case files' own TOML reader (toml++), so that the
// form takes what `platebend solve` takes, and nothing else.
#include <emscripten/emscripten.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include <toml++/toml.h>

#include "model/model.h"

namespace {

using namespace platebend;

// A text in memory the JavaScript side frees with free().
char* copy_for_caller(const std::string& text) {
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (out != nullptr) std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

// The value of a case file's line "key = text": a TOML integer or
// floating-point number, as the case file's reader takes it; `other` for any
// other text (and for text of more than one line).
enum class Read { number, integer, other };

// Digits with single underscores between them, from text[i]; false when
// there are none. A decimal integer part (`leading_zero` false) is "0" or
// has no leading zero.
bool toml_digits(const std::string& text, std::size_t& i, bool leading_zero) {
    const std::size_t first = i;
    while (i < text.size()) {
        if (text[i] >= '0' && text[i] <= '9') {
            ++i;
        } else if (text[i] == '_' && i > first && text[i - 1] != '_' && i + 1 < text.size() &&
                   text[i + 1] >= '0' && text[i + 1] <= '9') {
            ++i;
        } else {
            break;
        }
    }
    if (i == first) return false;
    return leading_zero || text[first] != '0' || i == first + 1;
}

// The number of a TOML float in decimal notation ("1e-308", "-2.5E-310")
// that toml++ refuses as out of range. Under emscripten toml++ reads floats
// with libc++'s stream extraction, which fails whenever strtod reports
// ERANGE, even for a subnormal or underflowing result; the program's build
// (libstdc++) takes strtod's value unless it overflows. So does this: the
// text must be a TOML float and its value finite.
bool read_tiny_float(const std::string& text, double& number) {
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return false;
    const std::string trimmed = text.substr(begin, text.find_last_not_of(" \t") + 1 - begin);
    std::size_t i = 0;
    if (trimmed[i] == '+' || trimmed[i] == '-') ++i;
    if (!toml_digits(trimmed, i, false)) return false;
    bool fraction_or_exponent = false;
    if (i < trimmed.size() && trimmed[i] == '.') {
        ++i;
        if (!toml_digits(trimmed, i, true)) return false;
        fraction_or_exponent = true;
    }
    if (i < trimmed.size() && (trimmed[i] == 'e' || trimmed[i] == 'E')) {
        ++i;
        if (i < trimmed.size() && (trimmed[i] == '+' || trimmed[i] == '-')) ++i;
        if (!toml_digits(trimmed, i, true)) return false;
        fraction_or_exponent = true;
    }
    if (i != trimmed.size() || !fraction_or_exponent) return false;
    std::string plain;
    for (char c : trimmed)
        if (c != '_') plain += c;
    char* end = nullptr;
    const double parsed = std::strtod(plain.c_str(), &end);
    if (end != plain.c_str() + plain.size() || !std::isfinite(parsed)) return false;
    number = parsed;
    return true;
}

Read read_value(const std::string& text, double& number, std::int64_t& integer) {
    if (text.find_first_of("\r\n") != std::string::npos) return Read::other;
    toml::table root;
    try {
        root = toml::parse("value = " + text);
    } catch (const toml::parse_error&) {
        return read_tiny_float(text, number) ? Read::number : Read::other;
    }
    const toml::node* node = root.size() == 1 ? root.get("value") : nullptr;
    if (node == nullptr) return Read::other;
    if (const auto* i = node->as_integer()) {
        integer = i->get();
        number = static_cast<double>(integer);
        return Read::integer;
    }
    if (const auto* f = node->as_floating_point()) {
        number = f->get();
        return Read::number;
    }
    return Read::other;
}

// "12 mm", "1.6 MPa", "-3e-2 in": a number, then a letter, a micro or
// degree sign (what a unit begins with).
bool has_unit(const std::string& text) {
    std::size_t i = text.find_first_not_of(" \t");
    if (i == std::string::npos) return false;
    if (text[i] == '+' || text[i] == '-') ++i;
    const std::size_t digits = i;
    while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '.' ||
                               text[i] == 'e' || text[i] == 'E' ||
                               ((text[i] == '+' || text[i] == '-') && i > digits &&
                                (text[i - 1] == 'e' || text[i - 1] == 'E'))))
        ++i;
    if (i == digits) return false;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i == text.size()) return false;
    const unsigned char c = static_cast<unsigned char>(text[i]);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
}

}  // namespace

extern "C" {

// A form's text for a model's number, read as the case file's value of that
// key would be (a TOML integer or floating-point number; a division count an
// integer from 1 to 2147483647). Returns "" with *value set, or the reason
// the text is refused, beginning with the key; NULL for a key that holds no
// number (the caller sets it as a text). Free with free().
EMSCRIPTEN_KEEPALIVE char* platebend_web_number(const char* key, const char* text,
                                                double* value) {
    // A list's field ("pressure[1].to") is a number; a single key has its type.
    int list = 0, field = 0;
    std::size_t index = 0;
    KeyType type = KeyType::number;
    if (!parse_list_key(key, list, index, field)) {
        const int k = find_key(key);
        if (k < 0) return nullptr;
        type = key_info(k).type;
    }
    if (type != KeyType::number && type != KeyType::whole_number) return nullptr;
    try {
        const std::string given(text);
        const std::string name(key);
        double number = 0;
        std::int64_t integer = 0;
        const Read read = read_value(given, number, integer);
        if (type == KeyType::whole_number && read == Read::integer) {
            if (integer < 1 || integer > std::numeric_limits<std::int32_t>::max())
                return copy_for_caller(name + " " + std::to_string(integer) +
                                       " is not between 1 and 2147483647");
            *value = number;
            return copy_for_caller("");
        }
        if (type == KeyType::number && read != Read::other) {
            *value = number;
            return copy_for_caller("");
        }
        // A number with its unit ("12 mm") is the model's to convert.
        if (type == KeyType::number && has_unit(given)) return nullptr;
        std::string why = name + " \"" + given + "\" is not " +
                          (type == KeyType::whole_number ? "a whole number" : "a number");
        // "0,3": the comma of a decimal fraction, where a point belongs.
        std::string pointed = given;
        for (char& c : pointed)
            if (c == ',') c = '.';
        if (pointed != given && read_value(pointed, number, integer) == Read::number)
            why += " (a decimal comma: write " + pointed + ")";
        return copy_for_caller(why);
    } catch (...) {
        return copy_for_caller(std::string(key) + " could not be read");
    }
}

}  // extern "C"
