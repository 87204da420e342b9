// SPDX-License-Identifier: MIT
// The program's exit statuses, for both commands.
#pragma once

namespace platebend::cli {

constexpr int kExitOk = 0;      // the table (or the case's files) written
constexpr int kExitFailed = 1;  // input unusable or output not written; reason on stderr
constexpr int kExitUsage = 2;   // wrong usage

}  // namespace platebend::cli
