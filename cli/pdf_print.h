// SPDX-License-Identifier: MIT
// A report printed to PDF by a headless Chromium: the browser lays out the
// same HTML page the report is, so the PDF and the page never disagree.
#pragma once

#include <string>

namespace platebend::cli {

// Whether a path names a PDF: it ends in ".pdf", in any case.
bool names_pdf(const std::string& path);

// The Chromium to print with: $PLATEBEND_CHROMIUM when set (executable or
// nothing), else `chromium` on PATH, else /usr/bin/chromium; "" when there
// is none.
std::string find_chromium();

// The sentence for a missing Chromium, naming the Debian package.
std::string chromium_missing_text();

// Prints `html` to PDF with `chromium` (in a private temporary directory,
// removed afterwards). True with the PDF's bytes in `pdf`; false with the
// reason in `why`.
bool print_to_pdf(const std::string& chromium, const std::string& html, std::string& pdf,
                  std::string& why);

}  // namespace platebend::cli
