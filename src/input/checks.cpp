// SPDX-License-Identifier: MIT
#include "input/checks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "model/number_text.h"
#include "model/method.h"
#include "model/number_chars.h"

namespace platebend {
namespace {

// Each value's index is also its index into cells.text and kFieldNames, and the file row it is
// read from is the index plus kFirstParameterRow.
enum Parameter { kLoadKind, kEdgeKind, kE, kNu, kH, kLoad, kR1, kR2, kNdiv };

// Indexed by Parameter, so these names must stay in the enum's order.
const char* const kFieldNames[kParameterCount] = {
    "load kind", "edge condition", "Young's modulus", "Poisson's ratio", "thickness",
    "load",      "inner radius",   "outer radius",    "division count",
};

// These three cells are read with scan_int and parse_int, and every other cell with scan_real and
// parse_real.
bool is_integer_field(int parameter) {
    return parameter == kLoadKind || parameter == kEdgeKind || parameter == kNdiv;
}

// True for an empty string too, which is how a blank or missing cell is detected.
bool blank_after(const char* text) {
    for (; *text != '\0'; ++text) {
        if (std::strchr(" \t\v\f\r\n", *text) == nullptr) return false;
    }
    return true;
}

// Shortest text that reads back as the same value, in any locale.
std::string number_text(double v) {
    // shortest_chars returns the end of what it wrote, so the string takes just those characters.
    char text[64];
    return std::string(text, shortest_chars(text, text + sizeof text, v));
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The text after a number, without the white space around it.
std::string trimmed(const char* text) {
    // Example: "  7 mm\n" gives "7 mm"; text that is all white space gives "".
    const char* begin = text;
    while (*begin != '\0' && std::strchr(" \t\v\f\r\n", *begin) != nullptr) ++begin;
    const char* end = begin + std::strlen(begin);
    while (end > begin && std::strchr(" \t\v\f\r\n", end[-1]) != nullptr) --end;
    return std::string(begin, end);
}

// Facts of a file with nothing to report: every line there, with its tabs.
FileFacts plain_facts() {
    // With every line marked used and tabbed, a blank cell can only get the generic "no value"
    // report.
    FileFacts facts{};
    for (int p = 0; p < kParameterCount; ++p) facts.line_used[p] = facts.tab_seen[p] = true;
    // This is past the row of the last parameter, so the "file ends before this line" case never
    // fires.
    facts.last_used_row = kFirstParameterRow + kParameterCount;
    // Setting line_feed keeps the CR-alone check from rejecting the file.
    facts.line_feed = true;
    return facts;
}

// Holds references only, so the cells and facts must outlive it; found starts with the whole-file
// findings.
struct Checker {
    const ParameterCells& cells;
    const FileFacts& facts;
    std::vector<Diagnostic> found;

    void report(int parameter, std::string text, bool error) {
        // Reported line is one more than the parameter's row.
        found.push_back({parameter + kFirstParameterRow + 1, parameter, std::move(text), error});
    }
    void error(int parameter, const std::string& problem) {
        // Each error starts with the cell's text in escaped quotes, so control bytes in it stay
        // visible.
        report(parameter, quoted(cells.text[parameter]) + " " + problem, true);
    }
    void warning(int parameter, const std::string& problem) {
        report(parameter, "warning: " + quoted(cells.text[parameter]) + " " + problem, false);
    }

    // Whether the cell holds a usable number; reports why not, and warns
    // about what the conversion drops.
    bool number_present(int parameter) {
        const char* cell = cells.text[parameter];
        // The checks go from the coarsest cause to the finest: a file too short, an empty line, a
        // missing tab, then an empty third column.
        if (blank_after(cell)) {
            if (parameter + kFirstParameterRow > facts.last_used_row) {
                report(parameter, "no value: the file ends before this line", true);
            } else if (!facts.line_used[parameter]) {
                report(parameter, "no value: the line is empty", true);
            } else if (!facts.tab_seen[parameter]) {
                report(parameter, "no tab: columns are separated by tabs, and the value "
                                  "belongs in the third column", true);
            } else {
                report(parameter, "no value (the value belongs in the third column)", true);
            }
            return false;
        }
        std::size_t used;
        // Both scans run because the field kind decides which count marks the end of the number.
        const std::size_t integer_used = scan_int(cell).used;
        const std::size_t real_used = scan_real(cell).used;
        // "0,3" reads as 0 and "1,6" as 1: a decimal comma changes the value.
        const std::size_t before_comma = is_integer_field(parameter) ? integer_used : real_used;
        // Example: "0,3" for Poisson's ratio scans one character, cell[1] is ',' and cell[2] a
        // digit, so this reports "write 0.3".
        if (before_comma > 0 && cell[before_comma] == ',' && is_digit(cell[before_comma + 1])) {
            const char* decimals = cell + before_comma + 1;
            std::size_t digits = 0;
            while (is_digit(decimals[digits])) ++digits;
            // Trimming drops white space before the number, so " 1,6" suggests "1.6".
            const std::string with_point = trimmed(std::string(cell, before_comma).c_str()) +
                                           "." + std::string(decimals, digits);
            error(parameter, "has a decimal comma, which would be read as " +
                                 std::string(cell, before_comma) + ": write " + with_point +
                                 " (the decimal separator is a point)");
            // Returning false keeps the wrong value away from the range checks.
            return false;
        }
        if (is_integer_field(parameter)) {
            const IntScan scan = scan_int(cell);
            used = scan.used;
            // A whole-number field holding "2.5" is accepted with a warning showing the value
            // actually read.
            if (used > 0 && scan.has_fraction) {
                warning(parameter, "is read as " + std::to_string(scan.value) +
                                       " (a whole number is expected)");
                // Returning here skips the trailing-text warning below.
                return true;
            }
        } else {
            const RealScan scan = scan_real(cell);
            used = scan.used;
            // An infinite or NaN value is an error, so later comparisons only ever see finite
            // numbers.
            if (used > 0 && !std::isfinite(scan.value)) {
                error(parameter, "is not a finite number");
                return false;
            }
        }
        if (used == 0) {
            error(parameter, "is not a number");
            return false;
        }
        // The value is still used: "210000 MPa" warns that "MPa" is ignored and 210000 used.
        if (!blank_after(cell + used)) {
            warning(parameter, "has text after the number: " + quoted(trimmed(cell + used).c_str()) +
                                   " is ignored and " + trimmed(std::string(cell, used).c_str()) +
                                   " is used; all inputs must be in one consistent system of "
                                   "units");
        }
        return true;
    }

    // Both reread the cell text on every call and are only called after number_present returned
    // true.
    double real(int parameter) const { return parse_real(cells.text[parameter]); }
    std::int32_t integer(int parameter) const { return parse_int(cells.text[parameter]); }

    void check_positive(int parameter) {
        // Written as !(x > 0) so that NaN fails as well as zero and negatives.
        if (!(real(parameter) > 0.0)) error(parameter, "must be greater than 0");
    }
};

}  // namespace

// parameter is not range-checked: it must be a Parameter value.
const char* field_name(int parameter) { return kFieldNames[parameter]; }

std::string quoted(const char* cell) {
    std::string out = "\"";
    for (const char* p = cell; *p != '\0'; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        // Bytes from 0x80 up pass through unchanged, so UTF-8 text stays readable.
        if (byte < 0x20 || byte == 0x7F || byte == '"' || byte == '\\') {
            char escaped[8];
            // "\x" plus two hex digits and the terminator take 5 bytes, within the 8 here.
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        } else {
            out += *p;
        }
    }
    return out + "\"";
}

std::vector<Diagnostic> check_parameters(const ParameterCells& cells) {
    // Facts with nothing to report, so only the cells' own values are judged.
    return check_parameters(cells, plain_facts());
}

std::vector<Diagnostic> check_parameters(const ParameterCells& cells, const FileFacts& facts) {
    // Findings about the file as a whole come first, on its first line.
    std::vector<Diagnostic> whole_file;
    auto about_file = [&whole_file](const char* text, bool error) {
        whole_file.push_back({1, kWholeFile, text, error});
    };
    if (facts.utf16_bom || facts.nul_byte) {
        about_file(facts.utf16_bom
                       ? "the file is UTF-16 text: save it as plain text (ANSI or UTF-8)"
                       : "the file holds NUL bytes, as UTF-16 text does: save it as plain text "
                         "(ANSI or UTF-8)",
                   true);
        // With UTF-16 or NUL bytes, no cell is checked at all.
        return whole_file;
    }
    if (facts.carriage_return && !facts.line_feed) {
        about_file("the lines end in CR alone: save the file with LF or CR LF line ends", true);
        return whole_file;
    }
    // The byte-order mark only warns; checking the cells goes on.
    if (facts.utf8_bom) {
        about_file("warning: the file starts with a UTF-8 byte-order mark, which is read as part "
                   "of the first line",
                   false);
    }

    Checker c{cells, facts, std::move(whole_file)};
    bool present[kParameterCount];
    // Every cell is checked for a number before any range check, so all such reports are gathered
    // in one pass.
    for (int p = 0; p < kParameterCount; ++p) present[p] = c.number_present(p);

    if (present[kLoadKind]) {
        const std::int32_t kind = c.integer(kLoadKind);
        // Any kind other than 0 or 1 is still accepted, as a total load.
        if (kind != 0 && kind != 1) c.warning(kLoadKind, "is not 0 or 1: read as a total load");
    }
    if (present[kEdgeKind] && !is_known_edge_kind(c.integer(kEdgeKind))) {
        c.error(kEdgeKind, "is not 0, 1 or 2");
    }
    if (present[kE]) c.check_positive(kE);
    if (present[kNu]) {
        const double nu = c.real(kNu);
        // Example: 1.0 is an error, 0.6 only a warning, 0.3 passes.
        if (!(nu > -1.0 && nu < 1.0)) {
            c.error(kNu, "must lie strictly between -1 and 1");
        } else if (nu < 0.0 || nu > 0.5) {
            c.warning(kNu, "is outside the usual range 0 to 0.5");
        }
    }
    if (present[kH]) c.check_positive(kH);
    if (present[kR1]) c.check_positive(kR1);
    if (present[kR2]) {
        c.check_positive(kR2);
        // The radii are compared only when both are positive, so a negative radius gets just the
        // "greater than 0" error.
        if (present[kR1] && c.real(kR1) > 0.0 && c.real(kR2) > 0.0) {
            // Example: outer 100 and inner 0.05 is below 0.1, so this warns.
            if (c.real(kR1) < 1e-3 * c.real(kR2)) {
                c.warning(kR1, "is below 1/1000 of the outer radius: this is a plate on a tiny "
                               "rigid hub, not a solid plate");
            }
            // Equal radii are an error, but an outer radius below the inner one only warns, since
            // the table can run inwards.
            if (c.real(kR2) == c.real(kR1)) {
                c.error(kR2, "equals the inner radius: the plate has no width");
            } else if (c.real(kR2) < c.real(kR1)) {
                c.warning(kR2, "is below the inner radius " + number_text(c.real(kR1)) +
                                   ": the table runs inwards");
            }
        }
    }
    if (present[kNdiv]) {
        std::int32_t nstep = 0;
        if (c.integer(kNdiv) < 1) {
            c.error(kNdiv, "must be at least 1");
        } else if (!step_count_for(c.integer(kNdiv), nstep)) {
            c.error(kNdiv, "is too large: 10 steps per division must fit " +
                               std::to_string(std::numeric_limits<std::int32_t>::max()));
        }
    }
    // Line order, errors and warnings mixed, as an editor would list them.
    std::stable_sort(c.found.begin(), c.found.end(),
                     [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; });
    return c.found;
}

ParameterCells cells_for(const platebend_plate& plate) {
    // Zero-initialized, so each copied cell stays NUL-terminated: copy writes at most kCellBytes -
    // 1 bytes and adds no terminator.
    ParameterCells cells{};
    auto put = [&cells](int parameter, const std::string& text) {
        text.copy(cells.text[parameter], kCellBytes - 1);
    };
    put(kLoadKind, std::to_string(plate.load_kind));
    put(kEdgeKind, std::to_string(plate.edge_kind));
    // number_text is used so that each cell parses back to exactly the plate's value.
    put(kE, number_text(plate.e));
    put(kNu, number_text(plate.nu));
    put(kH, number_text(plate.h));
    put(kLoad, number_text(plate.load));
    put(kR1, number_text(plate.r1));
    put(kR2, number_text(plate.r2));
    put(kNdiv, std::to_string(plate.ndiv));
    return cells;
}

}  // namespace platebend
