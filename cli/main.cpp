// SPDX-License-Identifier: MIT
// platebend: the plate calculation from the command line.
//
//   platebend [DIR]               DIR/IN_FM.txt -> DIR/OUT_M.xls
//   platebend -i FILE [-o FILE]   explicit files; -o - writes to stdout
//   platebend DIR DIR ...         many plates (batch.cpp)
//   platebend solve FILE.toml     any annular or solid plate (case_command.cpp)
//
// This file only reads the command line and hands it to the command.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <map>
#include <utility>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "batch.h"
#include "case_command.h"
#include "exit_codes.h"
#include "interrupt.h"
#include "model/version.h"
#include "output/words.h"
#include "paths.h"
#include "number_rules.h"
#include "seed_command.h"

// The first argument "solve" goes to the case command before CLI11 parses anything. Otherwise the
// arguments are either one plate, run by run_seed, or a batch, run by run_batch.
int main(int argc, char** argv) {
    using namespace platebend::cli;
    std::string about =
        "Bending of a thin circular or annular plate under an axisymmetric load.\n"
        "Reads the plate data from IN_FM.txt and writes the table OUT_M.xls.\n"
        "\n"
        "The deflection is measured from the inner edge, and the load crosses the plate\n"
        "to the rim (Q = q r / 2 for a pressure q: its share on the hole is carried at\n"
        "the inner edge). Edge conditions (line 3 of the input):\n";
    // Lists edge codes 0 to 2, each with its words from edge_words.
    for (int code = 0; code <= 2; ++code)
        about += "  " + std::to_string(code) + "  " + platebend::edge_words(code) + "\n";
    about +=
        "Code 0 is not a plate fixed at both edges, and a tiny inner radius is not a\n"
        "solid plate: those need the general solver, \"platebend solve FILE.toml\"\n"
        "(any annular or solid plate; see platebend solve --help).";
    CLI::App app{about};
    app.set_version_flag("--version", std::string("platebend ") + platebend::kVersionText);
    // The interrupt watcher starts before any other thread. Signals are blocked only in this
    // thread and the threads it starts later, which includes the batch workers.
    StagedFiles staged;
    watch_interrupts(staged);
    // Only argv[1] is checked, so "solve" must be the first argument. Passing argv + 1 makes
    // "solve" the case command's argv[0].
    if (argc > 1 && std::strcmp(argv[1], "solve") == 0) {
        return run_case_command(argc - 1, argv + 1, staged);
    }
    Options o;
    o.staged = &staged;
    std::vector<std::string> directories;
    // hardware_concurrency may return 0, so at least one worker is kept.
    unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
    std::string batch_summary;
    auto* dir = app.add_option("DIR", directories,
                               "calculate in DIR: DIR/IN_FM.txt -> DIR/OUT_M.xls (default: .); "
                               "several directories run in parallel, each with its own table");
    app.add_option("-j,--jobs", jobs,
                                       "with several directories: the number of workers "
                                       "(default: the number of cores)")
        ->check(whole_number_rule("the number of workers", 1));
    app.add_option("--summary", batch_summary,
                   "write one CSV row per plate: the directory, the nine inputs, the extremes "
                   "with their radii, the residual and the status");
    auto* input = app.add_option("-i,--input", o.input,
                                 "input file (instead of DIR/IN_FM.txt); - reads standard input "
                                 "(the table then goes to standard output unless -o names a file)");
    app.add_option("-o,--output", o.output,
                   "table file (default: OUT_M.xls beside the input); - writes to standard output");
    app.add_option("--csv", o.csv,
                   "also write every row at full precision, comma-separated (- : standard output)");
    app.add_flag("--no-table", o.no_table, "write no table (with --csv: the CSV instead)");
    app.add_option("--plot", o.plot,
                   "also draw deflection and radial and tangential stress over the radius (SVG)");
    app.add_flag("--converge", o.converge,
                 "solve to the converged solution (Newton with the exact derivative) instead of "
                 "main1's ten Newton updates");
    app.add_option("--tolerance", o.tolerance,
                   "with --converge: the outer-edge residual to reach (default 1e-12)")
        ->check(non_negative_rule("the residual to reach"));
    app.add_option("--max-iterations", o.max_iterations,
                   "with --converge: the most Newton updates (default 50)")
        ->check(whole_number_rule("the number of Newton updates", 0));
    app.add_option("--allowable", o.allowable,
                   "check the design against this allowable stress: the utilisation, the "
                   "least thickness and the largest load factor meeting every limit")
        ->check(positive_finite_rule("the allowable stress"));
    app.add_option("--max-deflection", o.max_deflection,
                   "check the design against this largest deflection (with --allowable: both)")
        ->check(positive_finite_rule("the largest deflection"));
    app.add_flag("--estimate-error", o.estimate_error,
                 "also solve with twice the divisions and print the estimated discretisation "
                 "error of the largest deflection and von Mises stress");
    app.add_flag("-q,--quiet", o.quiet, "no summary and no progress");
    dir->excludes(input);
    app.footer(
        "Exit status: 0 table written; 1 input unusable or output not written (no new\n"
        "table; reason on stderr); 2 wrong usage.\n");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        // Help and version requests exit with 0; every other parse error exits with 2.
        return code == 0 ? 0 : kExitUsage;
    }
    // A batch is any run with two or more directories, or with --summary even for one directory or
    // none.
    const bool batch = directories.size() > 1 || !batch_summary.empty();
    if (batch) {
        // Each directory gets its own OUT_M.xls, and --summary covers them.
        for (const char* single : {"--output", "--plot", "--csv", "--input"}) {
            if (app.count(single) > 0) {
                std::fprintf(stderr, "platebend: %s names one file: it cannot go with several "
                                     "directories or --summary\n", single);
                return kExitUsage;
            }
        }
        // With --summary and no directory, the batch covers the current directory.
        if (directories.empty()) directories.push_back(".");
        // Every file the batch reads or writes has one role: the summary
        // names no directory's input or table, and no directory comes twice
        // (two workers would write one table).
        std::map<std::string, std::pair<std::string, std::string>> roles;  // key: role, path
        // Keys come from file_key, so two spellings of one file collide. The first claim keeps the
        // role. For example, "platebend a a" reports "input of a" twice, so the same directory is
        // never given to two workers.
        auto claim = [&](const std::string& path, const std::string& role) {
            const auto [at, fresh] = roles.emplace(file_key(path), std::make_pair(role, path));
            if (fresh) return true;
            std::fprintf(stderr, "platebend: %s names one file for the %s and the %s\n",
                         shown(path).c_str(), at->second.first.c_str(), role.c_str());
            return false;
        };
        for (const std::string& directory : directories) {
            // The per-directory copy exists only to compute that directory's input and table
            // paths.
            Options one = o;
            one.dir = directory;
            if (!claim(input_path(one), "input of " + directory) ||
                !claim(table_path(one), "table of " + directory)) {
                return kExitUsage;
            }
        }
        if (!batch_summary.empty() && !claim(batch_summary, "summary")) return kExitUsage;
        try {
            return run_batch(o, directories, jobs, batch_summary);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "platebend: %s\n", e.what());
            return 1;
        }
    }
    // With one directory or none; no directory leaves o.dir as the Options default.
    if (!directories.empty()) o.dir = directories.front();
    // One file in two roles would be destroyed (the table over its own
    // input) or interleaved (two outputs): refuse before anything is read.
    const std::string input_file = input_path(o);
    // With --no-table there is no table path; the empty string is skipped by the check below.
    const std::string table_file = o.no_table ? std::string() : table_path(o);
    const struct {
        const std::string* path;
        const char* role;
    } named[] = {
        {&input_file, "input"}, {&table_file, "table"}, {&o.csv, "CSV"}, {&o.plot, "plot"}};
    // Each pair of the four roles is compared once. For example, "-i data.txt --csv data.txt"
    // refuses at a = 0 and b = 2, before anything is read.
    for (std::size_t a = 0; a < 4; ++a) {
        for (std::size_t b = a + 1; b < 4; ++b) {
            // Standard input and standard output are not one file.
            const bool reads_stdin = a == 0 && input_file == "-";
            if (!reads_stdin && !named[a].path->empty() && !named[b].path->empty() &&
                same_file(*named[a].path, *named[b].path)) {
                std::fprintf(stderr, "platebend: %s names one file for the %s and the %s\n",
                             named[b].path->c_str(), named[a].role, named[b].role);
                return kExitUsage;
            }
        }
    }
    try {
        // A single plate writes straight to the process's streams, with no buffer.
        return run_seed(o, Stream{stdout, nullptr}, Stream{stderr, nullptr});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "platebend: %s\n", e.what());
        return 1;
    }
}

