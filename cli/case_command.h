// SPDX-License-Identifier: MIT
// "platebend solve FILE.toml": any annular or solid plate, described in a
// TOML case file, solved in closed form.
#pragma once

#include "interrupt.h"

namespace platebend::cli {

// argv[0] is "solve". Returns the exit status: 0 solved (and every file
// written), 1 the case refused or an output not written, 2 wrong usage.
int run_case_command(int argc, char** argv, StagedFiles& staged);

}  // namespace platebend::cli
