// platebend [DIR]: the calculation of main1, run in DIR.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

#include "run/run.h"
#include "run/solver_state.h"

int main(int argc, char** argv) {
    CLI::App app{"Bending of a thin circular or annular plate: DIR/IN_FM.txt -> DIR/OUT_M.xls"};
    app.set_version_flag("--version", std::string("platebend ") + PLATEBEND_VERSION);
    std::string dir = ".";
    app.add_option("DIR", dir, "directory holding IN_FM.txt (default: current directory)");
    CLI11_PARSE(app, argc, argv);

    const std::string input = dir + "/IN_FM.txt";
    const std::string output = dir + "/OUT_M.xls";
    platebend::SolverState state{};
    const auto status = platebend::run_calculation(state, input.c_str(), output.c_str());
    if (status != platebend::RunStatus::table_written) {
        std::fprintf(stderr, "platebend: no table written: %s\n", platebend::describe(status));
        return 1;
    }
    std::printf("platebend: table written to %s\n", output.c_str());
    return 0;
}
