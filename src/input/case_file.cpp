// SPDX-License-Identifier: MIT
#include "input/case_file.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <cstdint>
#include <limits>
#include <algorithm>
#include <map>
#include <set>

#include <toml++/toml.h>

#include "input/case_checks.h"
#include "input/material_tables.h"
#include "input/materials.h"
#include "model/model.h"
#include "model/plate_case.h"
#include "model/shown_text.h"

namespace platebend {
namespace {

// A case file is a few hundred bytes; anything past this is not one.
constexpr std::size_t kLargestCaseFile = 1 << 20;

// The tables and keys a case file may have: the model's keys.
bool is_known_table(const std::string& name) {
    for (int k = 0; k < kModelKeyCount; ++k)
        if (std::string(key_info(k).name).rfind(name + ".", 0) == 0) return true;
    return false;
}


// The lines of a text, found once: a message's source line in constant
// time, however many messages a file earns.
class Lines {
public:
    explicit Lines(const std::string& text) : text_(text) {
        starts_.push_back(0);
        for (std::size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\n') starts_.push_back(i + 1);
    }

    // Line `line` (from 1) without its end, as a message quotes it
    // (shown_line: escaped, a long line cut); "" for none.
    std::string text(int line) const {
        if (line < 1 || static_cast<std::size_t>(line) > starts_.size()) return std::string();
        const std::size_t begin = starts_[static_cast<std::size_t>(line) - 1];
        std::size_t end = static_cast<std::size_t>(line) < starts_.size()
                              ? starts_[static_cast<std::size_t>(line)] - 1
                              : text_.size();
        if (end > begin && text_[end - 1] == '\r') --end;
        return shown_line(text_.substr(begin, end - begin));
    }

private:
    const std::string& text_;
    std::vector<std::size_t> starts_;
};

// A case file nests keys at most three deep ("edge.inner.moment") and tables
// two ([[pressure]]). The TOML reader recurses into whatever it is given, so
// a file that nests far deeper is refused before it is read: the line of the
// first place past the bound, or 0. Only the dots that separate the parts of
// a key nest a table: the decimal points of the values (a profile of many
// points on one line) do not, so a dot counts only where a key is written
// (a line's start, a table's header, an inline table's keys before '=').
constexpr int kDeepestNesting = 32;

int too_deep(const std::string& text) {
    enum class In { code, basic, literal, multi_basic, multi_literal, comment } in = In::code;
    int line = 1, depth = 0, dots = 0;
    // The open brackets past the first kDeepestNesting are refused before
    // they are pushed: '[' an array, 'h' a table's header, '{' an inline table.
    std::string open;
    bool key = true;  // where a key is written: its dots nest
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool triple = i + 2 < text.size() && text[i + 1] == c && text[i + 2] == c;
        if (c == '\n') {
            ++line;
            dots = 0;
            if (in == In::comment || in == In::basic || in == In::literal) in = In::code;
            // A line inside an array goes on with its values.
            if (in == In::code) key = open.empty() || open.back() != '[';
            continue;
        }
        switch (in) {
            case In::comment: break;
            case In::basic:
                if (c == '\\') ++i;
                else if (c == '"') in = In::code;
                break;
            case In::literal:
                if (c == '\'') in = In::code;
                break;
            case In::multi_basic:
                if (c == '\\') ++i;
                else if (c == '"' && triple) { in = In::code; i += 2; }
                break;
            case In::multi_literal:
                if (c == '\'' && triple) { in = In::code; i += 2; }
                break;
            case In::code:
                if (c == '#') in = In::comment;
                else if (c == '"') { in = triple ? In::multi_basic : In::basic; if (triple) i += 2; }
                else if (c == '\'') { in = triple ? In::multi_literal : In::literal; if (triple) i += 2; }
                else if (c == '[' || c == '{') {
                    if (++depth > kDeepestNesting) return line;
                    // A '[' where a key is written opens a table's header,
                    // whose dotted name nests; elsewhere it opens an array.
                    open.push_back(c == '{' ? '{' : key ? 'h' : '[');
                    key = open.back() != '[';
                } else if (c == ']' || c == '}') {
                    if (depth > 0) --depth;
                    if (!open.empty()) open.pop_back();
                    key = false;
                } else if (c == '=') {
                    key = false;
                } else if (c == ',') {
                    key = !open.empty() && open.back() == '{';
                    if (key) dots = 0;
                } else if (c == '.' && key && ++dots > kDeepestNesting) {
                    return line;
                }
                break;
        }
    }
    return 0;
}

// At most this many messages; then one that counts the rest.
constexpr std::size_t kMostMessages = 100;

int line_of(const toml::node& node) { return static_cast<int>(node.source().begin.line); }

class Reader {
public:
    Reader(const Lines& lines, std::vector<CaseFileError>& errors)
        : lines_text_(lines), errors_(errors) {}

    // The text begins with the key, as a message shows it.
    void error(int line, const std::string& key, const std::string& what) {
        refused_.insert(key);
        add(CaseFileError{line, key, key + " " + what, std::string()});
    }

    void add(CaseFileError e) { errors_.push_back(std::move(e)); }

    // A finding at a line of the reader's choosing, unless its key was
    // refused already.
    void finding_at(int line, const std::string& key, const std::string& text) {
        if (refused_.count(key) != 0) return;
        add(CaseFileError{line, key, text, std::string()});
    }

    // The messages so far in line order: the keys of a table are met in
    // the order of their names.
    void order_by_line() {
        std::stable_sort(errors_.begin(), errors_.end(),
                         [](const CaseFileError& a, const CaseFileError& b) {
                             return a.line < b.line;
                         });
    }

    // The first kMostMessages messages with their source lines, then
    // "and N more".
    void close() {
        const std::size_t more =
            errors_.size() > kMostMessages ? errors_.size() - kMostMessages : 0;
        if (more > 0) errors_.resize(kMostMessages);
        for (CaseFileError& e : errors_) e.source_line = lines_text_.text(e.line);
        if (more > 0)
            errors_.push_back(CaseFileError{0, "", "and " + std::to_string(more) + " more",
                                            std::string()});
    }

    // The line of a key that was given, else of its table (or list entry),
    // else 0.
    int line_for(const std::string& key) const {
        const auto found = lines_.find(key);
        if (found != lines_.end()) return found->second;
        for (std::size_t dot = key.rfind('.'); dot != std::string::npos && dot > 0;
             dot = key.rfind('.', dot - 1)) {
            const auto table = lines_.find(key.substr(0, dot));
            if (table != lines_.end()) return table->second;
        }
        return 0;
    }

    void remember(const std::string& key, int line) { lines_[key] = line; }

    // The node of a key the file gives, its line remembered; nullptr for
    // a key it does not give.
    const toml::node* given_node(const toml::table& root, const std::string& name) {
        const toml::node* node = root.at_path(name).node();
        if (node != nullptr) remember(name, line_of(*node));
        return node;
    }

    // A number: TOML integers are taken too (engineers write "150"), and a
    // string with its unit ("12 mm") is converted into the case's units.
    // False when the key is absent or holds no number (that with its error).
    bool number(const toml::node* node, const std::string& name, Quantity q, Model& m,
                double& out) {
        if (node == nullptr) return false;
        remember(name, line_of(*node));
        if (const auto* f = node->as_floating_point()) {
            out = f->get();
        } else if (const auto* i = node->as_integer()) {
            out = static_cast<double>(i->get());
        } else if (const auto* text = node->as_string()) {
            std::string why;
            if (!convert_quantity(text->get(), q, m.units, out, why)) {
                error(line_of(*node), name, why);
                return false;
            }
            if (has_units(m.units)) m.units_in_use = true;
        } else {
            error(line_of(*node), name, std::string("is a ") + type_name(*node) +
                                            ", not a number");
            return false;
        }
        return true;
    }

    void scalar(const toml::table& root, int key, Model& m) {
        const std::string name = key_info(key).name;
        double value = 0;
        if (number(root.at_path(name).node(), name, key_quantity(key), m, value))
            set_number(m, key, value);
    }

    // A unit of the system, or the material (after every other key: the
    // keys a case gives stand over the material's).
    void name(const toml::table& root, int key, Model& m) {
        const std::string name = key_info(key).name;
        const toml::node* node = given_node(root, name);
        if (node == nullptr) return;
        const auto* s = node->as_string();
        if (s == nullptr) {
            error(line_of(*node), name,
                  std::string("is a ") + type_name(*node) + ", not a string");
            return;
        }
        std::string why;
        if (set_model_text(m, name, s->get(), why)) return;
        error(line_of(*node), name, why);
        // A choice that was refused is not missing as well.
        if (name_choices(key) != nullptr) refused_.insert(name);
        // The keys the material was to give are not missing: it is.
        if (key == kMaterial)
            for (int v = 0; v < kMaterialValueCount; ++v)
                refused_.insert(key_info(material_key(v)).name);
    }

    void support(const toml::table& root, int key, Model& m) {
        const std::string name = key_info(key).name;
        const toml::node* node = given_node(root, name);
        if (node == nullptr) return;
        const auto* s = node->as_string();
        if (s == nullptr) {
            error(line_of(*node), name, std::string("is a ") + type_name(*node) +
                                            ", not a string (free, simply-supported, clamped, "
                                            "guided, elastic)");
            return;
        }
        if (!set_text(m, key, s->get())) {
            error(line_of(*node), name,
                  "\"" + s->get() + "\" is not a support: free, simply-supported, clamped, "
                  "guided or elastic");
        }
    }

    void divisions(const toml::table& root, Model& m, int key = kDivisions) {
        const std::string name = key_info(key).name;
        const toml::node* node = given_node(root, name);
        if (node == nullptr) return;
        const auto* i = node->as_integer();
        if (i == nullptr) {
            error(line_of(*node), name,
                  std::string("is a ") + type_name(*node) + ", not an integer");
        } else if (i->get() < whole_number_minimum(key) ||
                   i->get() > std::numeric_limits<std::int32_t>::max()) {
            error(line_of(*node), name,
                  std::to_string(i->get()) + " is not between " +
                      std::to_string(whole_number_minimum(key)) + " and 2147483647");
        } else {
            set_number(m, key, static_cast<double>(i->get()));
        }
    }

    // [plate] thickness as a profile: [[r, h], ...], each point a radius and
    // a thickness (numbers, or texts with units). True when the key holds
    // an array (read or refused), false for anything else.
    bool profile(const toml::table& root, Model& m) {
        const std::string name = key_info(kThickness).name;
        const toml::node* node = root.at_path(name).node();
        if (node == nullptr || !node->is_array()) return false;
        remember(name, line_of(*node));
        const toml::array& points = *node->as_array();
        if (points.empty()) {
            error(line_of(*node), name, "is an empty profile: [[radius, thickness], ...] from the "
                                        "inner to the outer radius");
            refused_.insert(name);
            return true;
        }
        for (std::size_t i = 0; i < points.size(); ++i) {
            const toml::array* point = points[i].as_array();
            const int line = line_of(points[i]);
            if (point == nullptr || point->size() != 2) {
                error(line, name, "point " + std::to_string(i) +
                                      " is not a pair [radius, thickness]");
                refused_.insert(name);
                continue;
            }
            add_entry(m, kThicknessList);
            const std::size_t index = m.lists[kThicknessList].size() - 1;
            for (int f = 0; f < kProfileFieldCount; ++f) {
                const std::string field = list_key(kThicknessList, index, f);
                double value = 0;
                if (number(point->get(static_cast<std::size_t>(f)), field, Quantity::length, m,
                           value))
                    set_list_number(m, kThicknessList, index, f, value);
                else
                    refused_.insert(field);
                remember(field, line);
            }
        }
        return true;
    }

    // The entries of [[pressure]] or [[ring]], in their order.
    void list(const toml::table& root, int list, Model& m) {
        const toml::array* entries = root[list_name(list)].as_array();
        if (entries == nullptr) return;
        for (std::size_t i = 0; i < entries->size(); ++i) {
            const toml::table* entry = (*entries)[i].as_table();
            if (entry == nullptr) continue;  // reported with the unknown keys
            remember(std::string(list_name(list)) + "[" + std::to_string(i) + "]",
                     line_of(*entry));
            // An entry is added even when empty, so that its missing fields
            // are found.
            add_entry(m, list);
            for (int f = 0; f < list_field_count(list); ++f) {
                const std::string name = list_key(list, i, f);
                double value = 0;
                if (number(entry->get(list_field_name(list, f)), name,
                           list_field_quantity(list, f), m, value))
                    set_list_number(m, list, i, f, value);
            }
        }
    }

    // A finding of the model's checks, at the line of its key.
    void finding(const ModelFinding& f) {
        if (f.key.empty()) {
            // The pair of supports: shown at the outer one.
            const int line = line_for("support.outer");
            add(CaseFileError{line, "support", f.text, std::string()});
            return;
        }
        // A key the file has but that was refused has its own error already.
        if (refused_.count(f.key) != 0) return;
        // A ring radius is missing where its load is given.
        const bool ring_without_radius =
            f.key == key_info(kRingRadius).name && lines_.count(f.key) == 0;
        int line = line_for(ring_without_radius ? key_info(kRingLoad).name : f.key);
        // An edge's action with no [edge.*] table (an elastic edge without its
        // stiffness) is shown at the edge's support.
        if (line == 0 && f.key.rfind("edge.", 0) == 0)
            line = line_for("support." + f.key.substr(5, f.key.find('.', 5) - 5));
        add(CaseFileError{line, f.key, f.text, std::string()});
    }

    static const char* type_name(const toml::node& node) {
        switch (node.type()) {
            case toml::node_type::string: return "string";
            case toml::node_type::boolean: return "boolean";
            case toml::node_type::table: return "table";
            case toml::node_type::array: return "array";
            case toml::node_type::date: return "date";
            case toml::node_type::time: return "time";
            case toml::node_type::date_time: return "date-time";
            case toml::node_type::integer: return "integer";
            case toml::node_type::floating_point: return "floating-point number";
            default: return "value";
        }
    }

private:
    const Lines& lines_text_;
    std::vector<CaseFileError>& errors_;
    std::map<std::string, int> lines_;
    std::set<std::string> refused_;
};

// The keys of one table against the known ones ("plate", "edge.inner",
// "pressure[0]" with its list's fields).
void check_table_keys(const toml::table& table, const std::string& name, int list,
                      Reader& reader) {
    for (auto&& [inner, value] : table) {
        const std::string inner_name(inner.str());
        const bool known = list >= 0 ? [&] {
            for (int f = 0; f < list_field_count(list); ++f)
                if (inner_name == list_field_name(list, f)) return true;
            return false;
        }()
                                     : find_key((name + "." + inner_name).c_str()) >= 0;
        if (!known) {
            reader.error(static_cast<int>(inner.source().begin.line), name + "." + inner_name,
                         "is not a key of [" + name + "]");
        }
    }
}

int list_of(const std::string& name) {
    for (int l = 0; l < kModelListCount; ++l)
        if (l != kThicknessList && name == list_name(l)) return l;
    return -1;
}

// Every key the file has that no case file may have.
void find_unknown_keys(const toml::table& root, Reader& reader) {
    for (auto&& [key, node] : root) {
        const std::string name(key.str());
        const int line = static_cast<int>(key.source().begin.line);
        if (name == "title") {
            if (!node.is_string()) {
                reader.error(line, name, std::string("is a ") + Reader::type_name(node) +
                                             ", not a string");
            }
            continue;
        }
        const int list = list_of(name);
        if (list >= 0) {
            const toml::array* entries = node.as_array();
            if (entries == nullptr || !entries->is_array_of_tables()) {
                reader.error(line, name, std::string("is a ") + Reader::type_name(node) +
                                             ", not a list of tables ([[" + name + "]])");
                continue;
            }
            for (std::size_t i = 0; i < entries->size(); ++i)
                check_table_keys(*(*entries)[i].as_table(), name + "[" + std::to_string(i) + "]",
                                 list, reader);
            continue;
        }
        if (name == "materials") {
            // Each [materials.NAME] is read, and its keys checked, with the
            // materials.
            if (!node.is_table())
                reader.error(line, name, std::string("is a ") + Reader::type_name(node) +
                                             ", not a table of materials ([materials.NAME])");
            continue;
        }
        if (!is_known_table(name)) {
            reader.error(line, name, "is not a key of a case file (title, [units], [plate], "
                                     "[support], [load], [[pressure]], [[ring]], [[point_load]], "
                                     "[[linear_pressure]], [[point_support]], [hub], "
                                     "[edge.inner], [edge.outer], [temperature], [design], "
                                     "[analysis], [foundation], [in_plane], [materials.NAME], "
                                     "[output])");
            continue;
        }
        reader.remember(name, line);
        const toml::table* table = node.as_table();
        if (table == nullptr) {
            reader.error(line, name, std::string("is a ") + Reader::type_name(node) +
                                         ", not a table");
            continue;
        }
        if (name != "edge") {
            check_table_keys(*table, name, -1, reader);
            continue;
        }
        // [edge.inner] and [edge.outer].
        for (auto&& [side, value] : *table) {
            const std::string side_name = name + "." + std::string(side.str());
            const int side_line = static_cast<int>(side.source().begin.line);
            if (!is_known_table(side_name)) {
                reader.error(side_line, side_name, "is not a key of [edge] (inner, outer)");
            } else if (const toml::table* actions = value.as_table()) {
                reader.remember(side_name, side_line);
                check_table_keys(*actions, side_name, -1, reader);
            } else {
                reader.error(side_line, side_name, std::string("is a ") +
                                                       Reader::type_name(value) + ", not a table");
            }
        }
    }
}

// A finding on a value the case's material gave, or was to give and did
// not, is the material's to mend: it names the material's key and line (a
// material of the case's own), or the material and where it was defined
// (the library's, or a materials file's). False for any other finding.
bool material_finding(const ModelFinding& f, const Model& m, const toml::table& root,
                      Reader& reader) {
    const int k = find_key(f.key.c_str());
    int v = 0;
    while (v < kMaterialValueCount && material_key(v) != k) ++v;
    if (k < 0 || v == kMaterialValueCount || !m.given[kMaterial]) return false;
    const bool filled = m.given[k] && m.from_material[k];
    if (!filled && m.given[k]) return false;  // the case's own value
    const Material* material = find_material(m, m.material);
    if (material == nullptr) return false;
    const std::string field = material_value_name(v);
    const std::string what =
        filled ? f.text.substr(f.key.size()) +
                     (key_quantity(k) == Quantity::dimensionless
                          ? " (as " + f.key + ")"
                          : " (\"" + material->values[v] + "\", as " + f.key + ")")
               : " is missing: neither the material nor the case (" + f.key + ") gives it";
    // The case's own table, if the case has one of that name: its own
    // come first among the model's materials, so this is the one it took.
    const toml::table* own = nullptr;
    int table_line = 0;
    if (const toml::table* tables = root["materials"].as_table()) {
        for (auto&& [name, node] : *tables)
            if (std::string(name.str()) == material->name && node.is_table()) {
                own = node.as_table();
                table_line = static_cast<int>(name.source().begin.line);
            }
    }
    if (own != nullptr) {
        const std::string key = "materials." + material->name + "." + field;
        const toml::node* value = own->get(field);
        reader.finding_at(value != nullptr ? line_of(*value) : table_line, key, key + what);
        return true;
    }
    const std::string key = "the material " + material->name + "'s " + field;
    reader.finding_at(reader.line_for(key_info(kMaterial).name), f.key,
                      key + what + " (" + material->name + " is defined in " + material->source +
                          ")");
    return true;
}

}  // namespace

bool read_case_text(const std::string& path, std::string& text, std::string& why) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        // The system's words for a name that is not there.
        why = std::filesystem::exists(path, error) ? "not a regular file" : std::strerror(ENOENT);
        return false;
    }
    // The size is known before a byte is read: a file of gigabytes is no
    // case file, and is not read to find that out.
    const char* const too_large = "larger than 1 MiB: not a case file";
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (!error && size > kLargestCaseFile) {
        why = too_large;
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = std::strerror(errno);
        return false;
    }
    // At most one byte past the limit, should the file grow meanwhile.
    text.assign(kLargestCaseFile + 1, '\0');
    in.read(&text[0], static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad()) {
        why = std::strerror(errno);
        return false;
    }
    if (text.size() > kLargestCaseFile) {
        why = too_large;
        return false;
    }
    return true;
}

bool parse_case_file(const std::string& text, const std::string& name, CaseFile& file,
                     std::vector<CaseFileError>& errors, const std::vector<Material>& materials) {
    errors.clear();
    const Lines lines(text);
    if (const int deep = too_deep(text); deep > 0) {
        errors.push_back(CaseFileError{deep, "",
                                       "keys or tables nested more than " +
                                           std::to_string(kDeepestNesting) +
                                           " deep: not a case file",
                                       lines.text(deep)});
        return false;
    }
    toml::table root;
    try {
        root = toml::parse(text, name);
    } catch (const toml::parse_error& e) {
        const int line = static_cast<int>(e.source().begin.line);
        errors.push_back(CaseFileError{line, "", std::string(e.description()), lines.text(line)});
        return false;
    }
    Reader reader(lines, errors);
    find_unknown_keys(root, reader);
    reader.order_by_line();

    Model m = empty_model();
    if (const toml::node* title = root.get("title"); title != nullptr && title->is_string())
        set_text(m, kTitle, title->as_string()->get());
    // The units first: every value with a unit is converted into them.
    reader.name(root, kUnitsLength, m);
    reader.name(root, kUnitsForce, m);
    if (const toml::table* own = root["materials"].as_table()) {
        std::vector<CaseFileError> found;
        read_material_tables(*own, "materials.", name, m.materials, found);
        for (CaseFileError& e : found) reader.add(std::move(e));
    }
    m.materials.insert(m.materials.end(), materials.begin(), materials.end());
    for (int k = kInnerRadius; k < kModelKeyCount; ++k) {
        if (key_info(k).type == KeyType::whole_number) {
            reader.divisions(root, m, k);
        } else if (key_info(k).type == KeyType::support) {
            reader.support(root, k, m);
        } else if (k == kThickness && reader.profile(root, m)) {
            continue;
        } else if (key_info(k).type == KeyType::number) {
            reader.scalar(root, k, m);
        } else if (k == kTheory || k == kMethod) {
            reader.name(root, k, m);
        }
    }
    // The profile is [plate] thickness, not a list of tables of its own.
    for (int list = 0; list < kModelListCount; ++list)
        if (list != kThicknessList) reader.list(root, list, m);
    reader.name(root, kMaterial, m);
    for (int k : {kDeflection, kInnerInPlane, kOuterInPlane, kAnalysisKind}) reader.name(root, k, m);
    for (const ModelFinding& f : missing_findings(m))
        if (!material_finding(f, m, root, reader)) reader.finding(f);
    if (!errors.empty()) {
        reader.close();
        return false;
    }
    for (const ModelFinding& f : range_findings(m))
        if (!material_finding(f, m, root, reader)) reader.finding(f);
    if (!errors.empty()) {
        reader.close();
        return false;
    }
    file.model = m;
    file.c = case_of(m);
    file.title = m.title;
    return errors.empty();
}

}  // namespace platebend
