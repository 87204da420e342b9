// SPDX-License-Identifier: MIT
#include "output/json_writer.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "model/number_chars.h"

namespace platebend {
namespace {

// The length of the well-formed UTF-8 sequence at s[i], or 0 (RFC 3629: no
// overlong forms, no surrogates, nothing above U+10FFFF).
std::size_t utf8_length(const std::string& s, std::size_t i) {
    // Bytes are read as unsigned so that the comparisons against 0x80 and above hold where char is
    // signed.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    std::size_t n = 0;
    // Every continuation byte lies in 0x80..0xBF; only the second byte's bounds are narrowed by
    // lead byte, e.g. after 0xE0 it must be at least 0xA0 (no overlong three-byte form) and after
    // 0xED at most 0x9F (no surrogate).
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        // Lead bytes 0x80..0xC1 and 0xF5..0xFF land here: stray continuation bytes, overlong
        // two-byte leads and leads beyond U+10FFFF.
        return 0;
    }
    // The size check comes first, so a sequence cut off at the end of the string is rejected
    // without reading past it.
    if (i + n > s.size() || byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return n;
}

void append_number(std::string& out, double v) {
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    char text[32];
    // shortest_chars returns the end of what it wrote into text, which bounds the appended range.
    out.append(text, shortest_chars(text, text + sizeof text, v));
}

void append_string(std::string& out, const std::string& text) {
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t n = utf8_length(text, i);
            if (n == 0) {
                out += "\\ufffd";
                ++i;
            } else {
                out.append(text, i, n);
                i += n;
            }
            continue;
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
    out += '"';
}

}  // namespace

std::string json_string(const std::string& text) {
    std::string out;
    append_string(out, text);
    return out;
}

std::string json_number(double v) {
    std::string out;
    append_number(out, v);
    return out;
}

std::string result_json(const Result& r) {
    std::string out = "{\n  \"values\": {";
    // Names and values are paired by index; entries past the end of the shorter vector are left
    // out.
    for (std::size_t i = 0; i < r.value_names.size() && i < r.values.size(); ++i) {
        out += i == 0 ? "\n    " : ",\n    ";
        append_string(out, r.value_names[i]);
        out += ": ";
        append_number(out, r.values[i]);
    }
    // An empty object closes on the same line as {}; otherwise its brace gets an indented line of
    // its own. Messages and tables below follow the same pattern.
    out += r.value_names.empty() ? "},\n" : "\n  },\n";
    out += "  \"messages\": [";
    for (std::size_t i = 0; i < r.messages.size(); ++i) {
        const Message& m = r.messages[i];
        out += i == 0 ? "\n    {\"code\": " : ",\n    {\"code\": ";
        // A message with a null code writes JSON null rather than a string.
        if (m.code != nullptr)
            append_string(out, m.code);
        else
            out += "null";
        out += ", \"text\": ";
        append_string(out, m.text);
        out += '}';
    }
    out += r.messages.empty() ? "],\n" : "\n  ],\n";
    out += "  \"tables\": {";
    for (std::size_t t = 0; t < r.tables.size(); ++t) {
        const Table& table = r.tables[t];
        out += t == 0 ? "\n    " : ",\n    ";
        append_string(out, table.name);
        out += ": {";
        // Columns are paired with their names by index, as the values are above.
        for (std::size_t c = 0; c < table.column_names.size() && c < table.columns.size(); ++c) {
            out += c == 0 ? "\n      " : ",\n      ";
            append_string(out, table.column_names[c]);
            out += ": [";
            const std::vector<double>& column = table.columns[c];
            for (std::size_t k = 0; k < column.size(); ++k) {
                if (k > 0) out += ", ";
                append_number(out, column[k]);
            }
            out += ']';
        }
        out += table.column_names.empty() ? "}" : "\n    }";
    }
    out += r.tables.empty() ? "}\n}\n" : "\n  }\n}\n";
    return out;
}

}  // namespace platebend
