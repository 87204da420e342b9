// SPDX-License-Identifier: MIT
#include "output/key_reference.h"

#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include "model/model.h"
#include "model/units.h"

namespace platebend {
namespace {

// kWidth is the line limit of the plain text; kKeyColumn is the column where every description
// starts.
constexpr std::size_t kWidth = 79;
constexpr std::size_t kKeyColumn = 24;

// What a number of this quantity is, in a word or two.
const char* quantity_kind(Quantity q) {
    // Each Quantity maps to a phrase; foundation_modulus and pressure_gradient share "stress per
    // length".
    switch (q) {
        case Quantity::dimensionless: return "number";
        case Quantity::length: return "length";
        case Quantity::stress: return "stress";
        case Quantity::force: return "force";
        case Quantity::force_per_length: return "force per length";
        case Quantity::moment: return "moment per length";
        case Quantity::rotation: return "angle";
        case Quantity::rotational_stiffness: return "moment per length per radian";
        case Quantity::per_temperature: return "1/temperature";
        case Quantity::temperature: return "temperature difference";
        case Quantity::foundation_modulus: return "stress per length";
        case Quantity::mass_density: return "mass density";
        case Quantity::angle: return "angle (degrees)";
        case Quantity::pressure_gradient: return "stress per length";
        case Quantity::total_moment: return "moment";
    }
    // Reached only for a value outside the listed enumerators.
    return "number";
}

// "a | b | c" from "a, b, c".
std::string alternatives(const char* choices) {
    std::string out;
    for (const char* c = choices; *c != '\0'; ++c) {
        // Only a comma followed by a space separates, so "a, b" gives "a | b" and a bare comma is
        // kept; the ++c skips the space.
        if (c[0] == ',' && c[1] == ' ') {
            out += " | ";
            ++c;
        } else {
            out += *c;
        }
    }
    return out;
}

std::string key_kind(int key) {
    const KeyInfo& k = key_info(key);
    // Number keys are described by their quantity, support and name keys by their list of choices.
    switch (k.type) {
        case KeyType::text: return "text";
        case KeyType::whole_number: return "whole number";
        case KeyType::number: return quantity_kind(k.quantity);
        case KeyType::support:
        case KeyType::name: {
            const char* choices = key_choices(key);
            // A key whose choices are null reads "a name".
            return choices != nullptr ? alternatives(choices) : "a name";
        }
    }
    return "";
}

// "required", "default 0", "required with a ring load", "optional".
std::string default_words(const char* default_text, bool required) {
    if (default_text == nullptr) return required ? "required" : "optional";
    // A default that starts with "required" is a condition and is shown as it is; any other
    // default gets "default " in front, so "0" becomes "default 0".
    if (std::strncmp(default_text, "required", 8) == 0) return default_text;
    return std::string("default ") + default_text;
}

// The section of a key ("edge.inner" of "edge.inner.moment"; "" of
// "title") and its name within it.
std::string section_of(const char* name) {
    // The last dot splits, so the leaf is only the final part and everything before it is the
    // section, as TOML nests tables with dots.
    const char* dot = std::strrchr(name, '.');
    return dot == nullptr ? std::string() : std::string(name, dot);
}
const char* leaf_of(const char* name) {
    const char* dot = std::strrchr(name, '.');
    return dot == nullptr ? name : dot + 1;
}

// The sections in the order of their first key, each with its keys.
std::vector<std::pair<std::string, std::vector<int>>> sections() {
    std::vector<std::pair<std::string, std::vector<int>>> out;
    // A linear search over the sections found so far lets a key join its section even when keys of
    // other sections stand between, while sections keep the order of their first key.
    for (int k = 0; k < kModelKeyCount; ++k) {
        const std::string section = section_of(key_info(k).name);
        std::size_t at = 0;
        while (at < out.size() && out[at].first != section) ++at;
        if (at == out.size()) out.push_back({section, {}});
        out[at].second.push_back(k);
    }
    return out;
}

// `head` in the first column (indent `indent`), then `text` from column
// kKeyColumn, wrapped at kWidth; a head too long for its column takes a
// line of its own.
void entry(std::string& out, std::size_t indent, const std::string& head,
           const std::string& text) {
    std::string line(indent, ' ');
    line += head;
    // Two columns are kept free between head and text: with indent 2, a head of 21 characters
    // makes 25, more than 24, and goes on a line of its own.
    if (line.size() + 2 > kKeyColumn) {
        out += line + "\n";
        line.clear();
    }
    // An empty head only pads the line out to the description column.
    line.resize(kKeyColumn, ' ');
    std::size_t at = 0;
    bool first_word = true;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        // A word moves to a fresh line only when it is not the first on its line, so a word wider
        // than the space left stands alone on a line instead of looping.
        if (!first_word && line.size() + 1 + word.size() > kWidth) {
            out += line + "\n";
            line.assign(kKeyColumn, ' ');
            first_word = true;
        }
        if (!first_word) line += ' ';
        line += word;
        first_word = false;
        // The next word starts after exactly one space.
        at = end + 1;
    }
    out += line + "\n";
}

// The text reads "description (kind; default)".
std::string key_text(int key) {
    const KeyInfo& k = key_info(key);
    return std::string(k.description) + " (" + key_kind(key) + "; " +
           default_words(k.default_text, k.required) + ")";
}

std::string field_kind(int list, int field) {
    return quantity_kind(list_field_quantity(list, field));
}

std::string field_text(int list, int field) {
    // A list field is described like a key, except that a field with no default always reads
    // "required".
    return std::string(list_field_description(list, field)) + " (" + field_kind(list, field) +
           "; " + default_words(list_field_default(list, field), true) + ")";
}

constexpr const char* kMaterialsForm = "[materials.NAME]";
constexpr const char* kMaterialsWords =
    "a material of the case's own, for plate.material; each value a text with its unit "
    "(\"200 GPa\"; Poisson's ratio a plain number)";

// A Markdown table cell: no line breaks, and | escaped.
std::string cell(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '|' ? std::string("\\|") : std::string(1, c);
    return out;
}

// Text for a roff man page: a backslash as \e, a hyphen as \- (so that
// a key or an option can be searched for and copied), a line's leading
// dot or apostrophe guarded by \&.
std::string roff(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // roff takes a dot or apostrophe at the start of a line as a request; \& in front makes it
        // print as text.
        const bool line_start = i == 0 || text[i - 1] == '\n';
        if (line_start && (c == '.' || c == '\'')) out += "\\&";
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
    }
    return out;
}

// A key of the man page: its name in bold, what it is below.
void roff_entry(std::string& out, const std::string& head, const std::string& text) {
    out += ".TP\n.B " + roff(head) + "\n" + roff(text) + "\n";
}

}  // namespace

std::string case_keys_text() {
    std::string out =
        "The case file (TOML), every section and key. Once [units] is declared, a\n"
        "number may carry its unit (\"254 mm\", \"30 psi\"); a bare number is in the\n"
        "declared units.\n\n";
    // A named section gets a "[section]" header and its keys are indented two columns; keys of the
    // unnamed section get neither.
    for (const auto& [section, keys] : sections()) {
        std::size_t indent = 0;
        if (!section.empty()) {
            out += "[" + section + "]\n";
            indent = 2;
        }
        for (int k : keys) entry(out, indent, leaf_of(key_info(k).name), key_text(k));
    }
    // Each list prints its table form, its description at the description column with an empty
    // head, then its fields.
    for (int list = 0; list < kModelListCount; ++list) {
        out += list_form(list);
        out += "\n";
        entry(out, 2, "", list_description(list));
        for (int f = 0; f < list_field_count(list); ++f)
            entry(out, 2, list_field_name(list, f), field_text(list, f));
    }
    out += std::string(kMaterialsForm) + "\n";
    entry(out, 2, "", kMaterialsWords);
    // Each material value is described by the key it mirrors, found through material_key, with
    // that key's kind.
    for (int v = 0; v < kMaterialValueCount; ++v)
        entry(out, 2, material_value_name(v),
              std::string("as ") + key_info(material_key(v)).name + " (" +
                  key_kind(material_key(v)) + ")");
    return out;
}

std::string case_keys_markdown() {
    std::string out =
        "A key `a.b` is `b` in the table `[a]` (`edge.inner.moment` is `moment` in\n"
        "`[edge.inner]`); `title` stands before every table. Once `[units]` is\n"
        "declared, a number may carry its unit (`\"254 mm\"`).\n\n"
        "| key | kind | default | meaning |\n|---|---|---|---|\n";
    // The keys appear by full dotted name, section by section in the same order as the plain text,
    // each cell built from the same kind and default words.
    for (const auto& section : sections()) {
        for (int k : section.second) {
            const KeyInfo& info = key_info(k);
            out += "| `" + std::string(info.name) + "` | " + cell(key_kind(k)) + " | " +
                   cell(default_words(info.default_text, info.required)) + " | " +
                   cell(info.description) + " |\n";
        }
    }
    out += "\nLists, any number of entries each, counted from 0 (the key `pressure[N].value` "
           "is `value` in the N-th `[[pressure]]` table):\n\n";
    for (int list = 0; list < kModelListCount; ++list)
        out += "- `" + std::string(list_form(list)) + "`: " + list_description(list) + "\n";
    out += "- `" + std::string(kMaterialsForm) + "`: " + kMaterialsWords + ": ";
    for (int v = 0; v < kMaterialValueCount; ++v)
        out += std::string(v > 0 ? ", " : "") + "`" + material_value_name(v) + "`";
    out += ", as the `plate.` and `design.` keys of those names\n\n";
    out += "| key | kind | default | meaning |\n|---|---|---|---|\n";
    for (int list = 0; list < kModelListCount; ++list)
        for (int f = 0; f < list_field_count(list); ++f)
            out += "| `" + std::string(list_name(list)) + "[N]." + list_field_name(list, f) +
                   "` | " + cell(field_kind(list, f)) + " | " +
                   cell(default_words(list_field_default(list, f), true)) + " | " +
                   cell(list_field_description(list, f)) + " |\n";
    return out;
}

std::string case_keys_roff() {
    std::string out =
        "Every section and key of the case file (TOML). A key a.b is b in the\n"
        "table [a]; title stands before every table. Once [units] is declared, a\n"
        "number may carry its unit (\"254 mm\", \"30 psi\"); a bare number is in\n"
        "the declared units.\n";
    for (const auto& [section, keys] : sections()) {
        // Unsectioned keys open an ordinary paragraph; each named section becomes a subsection
        // titled with its table header.
        out += section.empty() ? std::string(".PP\n") : ".SS [" + roff(section) + "]\n";
        for (int k : keys) roff_entry(out, leaf_of(key_info(k).name), key_text(k));
    }
    for (int list = 0; list < kModelListCount; ++list) {
        out += ".SS " + roff(list_form(list)) + "\n";
        out += roff(list_description(list)) + "\n";
        for (int f = 0; f < list_field_count(list); ++f)
            roff_entry(out, list_field_name(list, f), field_text(list, f));
    }
    // The materials subsection follows the plain text: the form, its words, then one tagged entry
    // for each material value.
    out += ".SS " + roff(kMaterialsForm) + "\n" + roff(kMaterialsWords) + "\n";
    for (int v = 0; v < kMaterialValueCount; ++v)
        roff_entry(out, material_value_name(v),
                   std::string("as ") + key_info(material_key(v)).name + " (" +
                       key_kind(material_key(v)) + ")");
    return out;
}

}  // namespace platebend
