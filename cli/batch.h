// SPDX-License-Identifier: MIT
// Many plates at once: each directory's IN_FM.txt to its own table, on a
// pool of workers, the results printed in the order given.
#pragma once

#include <string>
#include <vector>

#include "seed_command.h"

namespace platebend::cli {

// Every directory with the options of `o`; an exit status (kExitOk only if
// every table, and the summary CSV if asked for, was written).
int run_batch(const Options& o, const std::vector<std::string>& directories, unsigned jobs,
              const std::string& summary_path);

}  // namespace platebend::cli
