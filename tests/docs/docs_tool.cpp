// SPDX-License-Identifier: MIT
// What the docs are held against, printed from the library's own tables:
//
//   platebend_docs markdown   the case file's keys as Markdown (docs/case-file.md)
//   platebend_docs help       the same as the program's solve --help prints it
//   platebend_docs roff       the same as the man page's roff (docs/platebend.1.in)
//   platebend_docs codes      the message codes, one a line
#include <cstdio>
#include <cstring>
#include <string>

#include "model/result.h"
#include "output/key_reference.h"

int main(int argc, char** argv) {
    const char* what = argc == 2 ? argv[1] : "";
    std::string out;
    if (std::strcmp(what, "markdown") == 0) {
        out = platebend::case_keys_markdown();
    } else if (std::strcmp(what, "help") == 0) {
        out = platebend::case_keys_text();
    } else if (std::strcmp(what, "roff") == 0) {
        out = platebend::case_keys_roff();
    } else if (std::strcmp(what, "codes") == 0) {
        for (const platebend::MessageCode& code : platebend::kMessageCodes)
            out += std::string(code.code) + "\n";
    } else {
        std::fprintf(stderr, "usage: platebend_docs markdown|help|roff|codes\n");
        return 2;
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
