// SPDX-License-Identifier: MIT
// A whole calculation from arbitrary input bytes, in a scratch directory.
//
// Oracles: the call never crashes; afterwards the directory holds the input
// and either nothing else or a complete table: the header, max(NDIV, 0)
// seven-field rows and a six-field closing row, every line ended CR LF.
#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "input/reader.h"
#include "output/table_writer.h"
#include "run/run.h"

using namespace platebend;

namespace {

// Keeps each run short; the library itself takes any division count.
constexpr std::int32_t kDivisionCap = 64;

std::string scratch_dir() {
    static std::string dir = [] {
        char pattern[] = "/tmp/platebend-fuzz-XXXXXX";
        return std::string(mkdtemp(pattern));
    }();
    return dir;
}

int entries(const std::string& dir) {
    int n = 0;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
    return n;
}

std::string read_all(const std::string& path) {
    std::string bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return bytes;
    char block[65536];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, f)) > 0;) bytes.append(block, got);
    std::fclose(f);
    return bytes;
}

void check_table(const std::string& table, std::int32_t ndiv) {
    if (table.compare(0, sizeof kTableHeader, kTableHeader, sizeof kTableHeader) != 0) std::abort();
    const std::int64_t rows = (ndiv > 0 ? ndiv : 0) + 1;
    std::int64_t seen = 0;
    std::size_t start = sizeof kTableHeader;
    while (start < table.size()) {
        const std::size_t end = table.find("\r\n", start);
        if (end == std::string::npos) std::abort();
        std::size_t tabs = 0;
        for (std::size_t i = start; i < end; ++i) tabs += table[i] == '\t';
        ++seen;
        if (tabs != (seen == rows ? 5u : 6u)) std::abort();
        start = end + 2;
    }
    if (seen != rows) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ParameterCells cells{};
    GridCursor cursor{};
    feed_grid(cursor, cells, data, size);
    SolverState preview{};
    convert_parameters(cells, preview);
    if (preview.NDIV > kDivisionCap) return -1;  // not worth keeping in the corpus

    const std::string dir = scratch_dir();
    const std::string in = dir + "/IN_FM.txt";
    const std::string out = dir + "/OUT_M.xls";
    std::FILE* f = std::fopen(in.c_str(), "wb");
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    const platebend_status status = run_files(in.c_str(), out.c_str(), nullptr);
    if (status == PLATEBEND_OK) {
        check_table(read_all(out), preview.NDIV);
        if (entries(dir) != 2) std::abort();
    } else if (entries(dir) != 1) {
        std::abort();
    }
    std::remove(out.c_str());
    return 0;
}
