// SPDX-License-Identifier: MIT
// A result as one JSON object, for programs that read the program's
// answer: every value, message and table under the result's own names, so
// that a value or table the run adds appears without a change here. The
// rows are the CSV's business.
#pragma once

#include <string>

#include "model/result.h"

namespace platebend {

// {"values": {name: number}, "messages": [{"code": ..., "text": ...}],
//  "tables": {name: {column: [numbers]}}} and a newline. Numbers are the
// shortest text that reads back as the same double (no locale); NaN and
// the infinities, which JSON cannot write, are null, and so is a message
// without a code. Strings are escaped; a byte that is not UTF-8 becomes
// U+FFFD.
std::string result_json(const Result& r);

// A string as a JSON string, quotes included.
std::string json_string(const std::string& text);

// A number as JSON writes it: the shortest round-trip text, or null.
std::string json_number(double v);

}  // namespace platebend
