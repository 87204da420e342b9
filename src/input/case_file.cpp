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
#include <map>

#include <toml++/toml.h>

#include "input/case_checks.h"
#include "model/model.h"
#include "model/plate_case.h"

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

bool is_known_key(const std::string& table, const std::string& key) {
    return find_key((table + "." + key).c_str()) >= 0;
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
    void number(const toml::table& root, int key, Model& m) {
        const std::string name = key_info(key).name;
        const toml::node* node = root.at_path(name).node();
        if (node == nullptr) return;
        remember(name, line_of(*node));
        present_[key] = true;
        if (const auto* f = node->as_floating_point()) {
            set_number(m, key, f->get());
        } else if (const auto* i = node->as_integer()) {
            set_number(m, key, static_cast<double>(i->get()));
        } else {
            error(line_of(*node), name, std::string("is a ") + type_name(*node) +
                                            ", not a number");
        }
    }

    void support(const toml::table& root, int key, Model& m) {
        const std::string name = key_info(key).name;
        const toml::node* node = root.at_path(name).node();
        if (node == nullptr) return;
        remember(name, line_of(*node));
        present_[key] = true;
        const auto* s = node->as_string();
        if (s == nullptr) {
            error(line_of(*node), name, std::string("is a ") + type_name(*node) +
                                            ", not a string (free, simply-supported, clamped, "
                                            "guided)");
            return;
        }
        if (!set_text(m, key, s->get())) {
            error(line_of(*node), name,
                  "\"" + s->get() + "\" is not a support: free, simply-supported, clamped or "
                  "guided");
        }
    }

    void divisions(const toml::table& root, Model& m) {
        const std::string name = key_info(kDivisions).name;
        const toml::node* node = root.at_path(name).node();
        if (node == nullptr) return;
        remember(name, line_of(*node));
        present_[kDivisions] = true;
        const auto* i = node->as_integer();
        if (i == nullptr) {
            error(line_of(*node), name,
                  std::string("is a ") + type_name(*node) + ", not an integer");
        } else if (i->get() < 1 || i->get() > std::numeric_limits<std::int32_t>::max()) {
            error(line_of(*node), name, std::to_string(i->get()) + " is not between 1 and 2147483647");
        } else {
            set_number(m, kDivisions, static_cast<double>(i->get()));
        }
    }

    // A finding of the model's checks, at the line of its key.
    void finding(const ModelFinding& f) {
        if (f.key < 0) {
            // The pair of supports: shown at the outer one.
            const int line = line_for("support.outer");
            errors_.push_back(CaseFileError{line, "support", f.text, line_text(text_, line)});
            return;
        }
        if (f.key < kModelKeyCount && present_[f.key] && !m_given(f.key)) return;
        const std::string name = key_info(f.key).name;
        // A ring radius is missing where its load is given.
        const bool ring_without_radius = f.key == kRingRadius && !present_[kRingRadius];
        const int line = line_for(ring_without_radius ? key_info(kRingLoad).name : name);
        errors_.push_back(CaseFileError{line, name, f.text, line_text(text_, line)});
    }

    void watch(const Model& m) { model_ = &m; }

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
    // A key present in the file but not taken has its own error already.
    bool m_given(int key) const { return model_ != nullptr && model_->given[key]; }

    const std::string& text_;
    const Model* model_ = nullptr;
    bool present_[kModelKeyCount] = {};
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

bool read_case_text(const std::string& path, std::string& text, std::string& why) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        // The system's words for a name that is not there.
        why = std::filesystem::exists(path, error) ? "not a regular file" : std::strerror(ENOENT);
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = std::strerror(errno);
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    if (text.size() > kLargestCaseFile) {
        why = "larger than 1 MiB: not a case file";
        return false;
    }
    return true;
}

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

    Model m = empty_model();
    reader.watch(m);
    if (const toml::node* title = root.get("title"); title != nullptr && title->is_string())
        set_text(m, kTitle, title->as_string()->get());
    for (int k = kInnerRadius; k < kModelKeyCount; ++k) {
        if (k == kDivisions) {
            reader.divisions(root, m);
        } else if (key_info(k).type == KeyType::support) {
            reader.support(root, k, m);
        } else {
            reader.number(root, k, m);
        }
    }
    for (const ModelFinding& f : missing_findings(m)) reader.finding(f);
    if (!errors.empty()) return false;
    for (const ModelFinding& f : range_findings(m)) reader.finding(f);
    if (!errors.empty()) return false;
    file.model = m;
    file.c = case_of(m);
    file.title = m.title;
    return errors.empty();
}

}  // namespace platebend
