// SPDX-License-Identifier: MIT
#include "input/case_file.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>

#include <toml++/toml.h>

#include "input/case_checks.h"
#include "model/plate_case.h"

namespace platebend {
namespace {

struct KnownKey {
    const char* table;
    const char* key;
};

constexpr KnownKey kKeys[] = {
    {"plate", "inner_radius"},  {"plate", "outer_radius"},   {"plate", "thickness"},
    {"plate", "youngs_modulus"}, {"plate", "poisson_ratio"}, {"support", "inner"},
    {"support", "outer"},       {"load", "pressure"},        {"load", "pressure_from"},
    {"load", "ring_load"},      {"load", "ring_radius"},     {"output", "divisions"},
};

bool is_known_table(const std::string& name) {
    for (const KnownKey& k : kKeys)
        if (name == k.table) return true;
    return false;
}

bool is_known_key(const std::string& table, const std::string& key) {
    for (const KnownKey& k : kKeys)
        if (table == k.table && key == k.key) return true;
    return false;
}

std::string line_text(const std::string& text, int line) {
    if (line < 1) return std::string();
    std::size_t begin = 0;
    for (int i = 1; i < line; ++i) {
        begin = text.find('\n', begin);
        if (begin == std::string::npos) return std::string();
        ++begin;
    }
    std::size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    if (end > begin && text[end - 1] == '\r') --end;
    return text.substr(begin, end - begin);
}

int line_of(const toml::node& node) { return static_cast<int>(node.source().begin.line); }

class Reader {
public:
    Reader(const std::string& text, std::vector<CaseFileError>& errors)
        : text_(text), errors_(errors) {}

    // The text begins with the key, as a message shows it.
    void error(int line, const std::string& key, const std::string& what) {
        errors_.push_back(CaseFileError{line, key, key + " " + what, line_text(text_, line)});
    }

    // The line of a key that was given, else of its table, else 0.
    int line_for(const std::string& key) const {
        const auto found = lines_.find(key);
        if (found != lines_.end()) return found->second;
        const auto table = lines_.find(key.substr(0, key.find('.')));
        return table != lines_.end() ? table->second : 0;
    }

    void remember(const std::string& key, int line) { lines_[key] = line; }

    // A number: TOML integers are taken too (engineers write "150").
    bool number(const toml::table& root, const char* table, const char* key, double& out,
                bool required) {
        const std::string name = std::string(table) + "." + key;
        const toml::node* node = root.at_path(name).node();
        if (node == nullptr) {
            if (required) error(line_for(table), name, "is missing (a number is required)");
            return false;
        }
        remember(name, line_of(*node));
        if (const auto* f = node->as_floating_point()) {
            out = f->get();
        } else if (const auto* i = node->as_integer()) {
            out = static_cast<double>(i->get());
        } else {
            error(line_of(*node), name, std::string("is a ") + type_name(*node) +
                                            ", not a number");
            return false;
        }
        return true;
    }

    bool support(const toml::table& root, const char* key, std::int32_t& out, bool required) {
        const std::string name = std::string("support.") + key;
        const toml::node* node = root.at_path(name).node();
        if (node == nullptr) {
            if (required) {
                error(line_for("support"), name,
                      "is missing (one of free, simply-supported, clamped, guided)");
            }
            return false;
        }
        remember(name, line_of(*node));
        const auto* s = node->as_string();
        if (s == nullptr) {
            error(line_of(*node), name, std::string("is a ") + type_name(*node) +
                                            ", not a string (free, simply-supported, clamped, "
                                            "guided)");
            return false;
        }
        for (int k = PLATEBEND_FREE; k <= PLATEBEND_GUIDED; ++k) {
            if (s->get() == support_name(k)) {
                out = k;
                return true;
            }
        }
        error(line_of(*node), name,
              "\"" + s->get() + "\" is not a support: free, simply-supported, clamped or guided");
        return false;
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
    const std::string& text_;
    std::vector<CaseFileError>& errors_;
    std::map<std::string, int> lines_;
};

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
        if (!is_known_table(name)) {
            reader.error(line, name, "is not a key of a case file (title, [plate], [support], "
                                     "[load], [output])");
            continue;
        }
        reader.remember(name, line);
        const toml::table* table = node.as_table();
        if (table == nullptr) {
            reader.error(line, name, std::string("is a ") + Reader::type_name(node) +
                                         ", not a table");
            continue;
        }
        for (auto&& [inner, value] : *table) {
            const std::string inner_name(inner.str());
            if (!is_known_key(name, inner_name)) {
                reader.error(static_cast<int>(inner.source().begin.line),
                             name + "." + inner_name, "is not a key of [" + name + "]");
            }
        }
    }
}

}  // namespace

bool parse_case_file(const std::string& text, const std::string& name, CaseFile& file,
                     std::vector<CaseFileError>& errors) {
    errors.clear();
    toml::table root;
    try {
        root = toml::parse(text, name);
    } catch (const toml::parse_error& e) {
        const int line = static_cast<int>(e.source().begin.line);
        errors.push_back(CaseFileError{line, "", std::string(e.description()), line_text(text, line)});
        return false;
    }
    Reader reader(text, errors);
    find_unknown_keys(root, reader);

    platebend_case& c = file.c;
    c = default_case();
    file.title = root["title"].value_or(std::string());
    reader.number(root, "plate", "inner_radius", c.inner_radius, true);
    reader.number(root, "plate", "outer_radius", c.outer_radius, true);
    reader.number(root, "plate", "thickness", c.thickness, true);
    reader.number(root, "plate", "youngs_modulus", c.youngs_modulus, true);
    reader.number(root, "plate", "poisson_ratio", c.poisson_ratio, true);
    // A solid plate has no inner edge: its support may be left out.
    const bool solid = root.at_path("plate.inner_radius").value_or(1.0) == 0.0;
    reader.support(root, "inner", c.inner_support, !solid);
    reader.support(root, "outer", c.outer_support, true);
    reader.number(root, "load", "pressure", c.pressure, false);
    GivenRadii given{false, false};
    c.pressure_from = c.inner_radius;
    given.pressure_from = reader.number(root, "load", "pressure_from", c.pressure_from, false);
    reader.number(root, "load", "ring_load", c.ring_load, false);
    given.ring_radius = reader.number(root, "load", "ring_radius", c.ring_radius, false);
    if (c.ring_load != 0 && !given.ring_radius && root.at_path("load.ring_radius").node() == nullptr) {
        reader.error(reader.line_for("load.ring_load"), "load.ring_radius",
                     "is missing (required when ring_load is not 0)");
    }
    if (const toml::node* node = root.at_path("output.divisions").node()) {
        reader.remember("output.divisions", line_of(*node));
        const auto* i = node->as_integer();
        if (i == nullptr) {
            reader.error(line_of(*node), "output.divisions",
                         std::string("is a ") + Reader::type_name(*node) + ", not an integer");
        } else if (i->get() < 1 || i->get() > std::numeric_limits<std::int32_t>::max()) {
            reader.error(line_of(*node), "output.divisions",
                         std::to_string(i->get()) + " is not between 1 and 2147483647");
        } else {
            c.divisions = static_cast<std::int32_t>(i->get());
        }
    }
    if (!errors.empty()) return false;

    for (const CaseFinding& f : check_case(c, given)) {
        std::string key = f.key;
        if (key == "support") {
            const int line = reader.line_for("support.outer");
            errors.push_back(CaseFileError{line, "support", f.text, line_text(text, line)});
            continue;
        }
        if (key == "inner" || key == "outer") key = "support." + key;
        else if (key == "divisions") key = "output.divisions";
        else if (key.rfind("pressure", 0) == 0 || key.rfind("ring", 0) == 0) key = "load." + key;
        else key = "plate." + key;
        // The finding names the bare key; the file's message names its table too.
        reader.error(reader.line_for(key), key, f.text.substr(std::string(f.key).size() + 1));
    }
    return errors.empty();
}

}  // namespace platebend
