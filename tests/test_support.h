// SPDX-License-Identifier: MIT
// Small helpers shared by the unit tests: scratch directories and files.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "run/run.h"
#include "model/solver_state.h"

namespace platebend::testing {

// A fresh directory, removed with everything in it at the end of the test.
struct ScratchDir {
    std::filesystem::path path;
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "platebend-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string file(const char* name) const { return (path / name).string(); }
};

inline void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool exists(const std::string& path) { return std::filesystem::exists(path); }

// An input file in the documented layout: a title line, then name TAB unit
// TAB value for each of the nine parameters.
inline std::string input_file(const char* load_kind, const char* edge_kind, const char* e,
                              const char* nu, const char* h, const char* load, const char* r1,
                              const char* r2, const char* ndiv, const char* eol = "\n") {
    const char* names[9] = {"load kind", "edge",   "E",     "nu",  "h",
                            "load",      "r1",     "r2",    "ndiv"};
    const char* values[9] = {load_kind, edge_kind, e, nu, h, load, r1, r2, ndiv};
    std::string text = std::string("plate") + eol;
    for (int i = 0; i < 9; ++i) text += std::string(names[i]) + "\t-\t" + values[i] + eol;
    return text;
}

// The typical plate: pressure, edge 0, radii 10 and 100, 50 rows.
inline std::string typical_plate(const char* edge_kind = "0", const char* ndiv = "50") {
    return input_file("1", edge_kind, "206000", "0.3", "10", "0.1", "10", "100", ndiv);
}

// Plate data as the nine lines of an input file give them.
using PlateInput = platebend_plate;

// The typical plate.
constexpr PlateInput kTypicalPlate{1, 0, 206000, 0.3, 10, 0.1, 10, 100, 50};

inline PlateInput with_divisions(PlateInput p, std::int32_t ndiv) {
    p.ndiv = ndiv;
    return p;
}

// The state once the plate is read and the constants derived, as the run
// sequence has it before the shooting. nstep is 0 if 10 x NDIV overflows.
inline SolverState prepared_state(const PlateInput& p, std::int32_t& nstep) {
    SolverState s = state_for(p);
    nstep = 0;
    step_count_for(p.ndiv, nstep);
    derive_constants(s, nstep);
    return s;
}

inline std::uint64_t bits(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

}  // namespace platebend::testing
