// SPDX-License-Identifier: MIT
#include "pdf_print.h"

#include "run/report_run.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#if !defined(_WIN32)
#  include <csignal>
#  include <fcntl.h>
#  include <filesystem>
#  include <sys/stat.h>
#  include <sys/wait.h>
#  include <unistd.h>
#endif

namespace platebend::cli {
namespace {

#if !defined(_WIN32)
// A page of tables and two plots prints in seconds; a browser that has not
// finished by then is stuck (a profile lock, a missing display library).
constexpr int kPrintSeconds = 120;

// A file URL for a path: every byte but letters, digits and "/-._~" escaped.
std::string file_url(const std::string& path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char ch : path) {
        const auto byte = static_cast<unsigned char>(ch);
        if (std::isalnum(byte) || std::strchr("/-._~", ch) != nullptr) {
            url += ch;
        } else {
            url += '%';
            url += kHex[byte >> 4];
            url += kHex[byte & 15];
        }
    }
    return url;
}

bool executable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

// The temporary directory removed with everything in it when the print ends.
struct TempDirectory {
    std::string path;
    ~TempDirectory() {
        if (path.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

bool make_temp_directory(TempDirectory& dir, std::string& why) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                          "/platebend-pdf-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        why = std::string("cannot make a temporary directory: ") + std::strerror(errno);
        return false;
    }
    dir.path = name.data();
    return true;
}

// Runs the browser in a process group of its own (its helpers with it),
// quiet, and waits for it, ending the group if it does not finish in time.
bool run_browser(const std::vector<std::string>& args, std::string& why) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        why = std::string("cannot start chromium: ") + std::strerror(errno);
        return false;
    }
    if (child == 0) {
        setpgid(0, 0);
        // The program waits for its signals in a thread of its own with them
        // blocked; the browser must not inherit that and become unstoppable.
        sigset_t signals;
        sigemptyset(&signals);
        sigaddset(&signals, SIGINT);
        sigaddset(&signals, SIGTERM);
        sigprocmask(SIG_UNBLOCK, &signals, nullptr);
        const int quiet = open("/dev/null", O_RDWR);
        if (quiet >= 0) {
            dup2(quiet, STDIN_FILENO);
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    for (int tenths = 0; tenths < kPrintSeconds * 10; ++tenths) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
            why = WIFEXITED(status) ? "chromium failed (exit status " +
                                          std::to_string(WEXITSTATUS(status)) + ")"
                                    : std::string("chromium ended by a signal");
            return false;
        }
        if (done < 0 && errno != EINTR) {
            why = std::string("cannot wait for chromium: ") + std::strerror(errno);
            return false;
        }
        usleep(100000);
    }
    kill(-child, SIGKILL);
    waitpid(child, &status, 0);
    why = "chromium did not finish printing within " + std::to_string(kPrintSeconds) + " s";
    return false;
}
#endif

}  // namespace

// The library's rule, by which it refuses to write its HTML page under a
// PDF's name.
bool names_pdf(const std::string& path) { return platebend::names_pdf(path.c_str()); }

std::string find_chromium() {
#if defined(_WIN32)
    return "";
#else
    // A browser of the user's choice, or none (the tests' way to have none).
    if (const char* chosen = std::getenv("PLATEBEND_CHROMIUM"))
        return executable(chosen) ? chosen : "";
    if (const char* path = std::getenv("PATH")) {
        std::stringstream dirs(path);
        std::string dir;
        while (std::getline(dirs, dir, ':')) {
            if (dir.empty()) continue;
            const std::string candidate = dir + "/chromium";
            if (executable(candidate)) return candidate;
        }
    }
    return executable("/usr/bin/chromium") ? "/usr/bin/chromium" : "";
#endif
}

std::string chromium_missing_text() {
    return "a PDF report is printed by a headless Chromium, and none was found "
           "($PLATEBEND_CHROMIUM, chromium on PATH or /usr/bin/chromium); install the Debian package chromium, or write the "
           "report as .html";
}

bool print_to_pdf(const std::string& chromium, const std::string& html, std::string& pdf,
                  std::string& why) {
#if defined(_WIN32)
    (void)chromium;
    (void)html;
    (void)pdf;
    why = chromium_missing_text();
    return false;
#else
    TempDirectory dir;
    if (!make_temp_directory(dir, why)) return false;
    const std::string page = dir.path + "/report.html";
    const std::string printed = dir.path + "/report.pdf";
    {
        std::ofstream out(page, std::ios::binary);
        out.write(html.data(), static_cast<std::streamsize>(html.size()));
        if (!out.flush()) {
            why = "cannot write the page to print in " + dir.path;
            return false;
        }
    }
    // A profile of its own: no user's browser state is read or locked.
    const std::vector<std::string> args = {
        chromium,  "--headless", "--disable-gpu", "--no-sandbox", "--no-first-run",
        "--user-data-dir=" + dir.path + "/profile", "--no-pdf-header-footer",
        "--print-to-pdf=" + printed, file_url(page)};
    if (!run_browser(args, why)) return false;
    std::ifstream in(printed, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    pdf = bytes.str();
    if (pdf.compare(0, 5, "%PDF-") != 0) {
        why = "chromium wrote no PDF";
        return false;
    }
    return true;
#endif
}

}  // namespace platebend::cli
