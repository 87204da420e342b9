#include "output/table_writer.h"

#include "output/fixed_format.h"
#include "solver/equations.h"
#include "solver/rk4.h"

namespace platebend {

// "半径 変位 傾斜 曲率 ﾓｰﾒﾝﾄMr 応力σr ピッチ誤差Pe" in CP932, the bytes spelled
// out so that no source or compiler character set can alter them.
const char kTableHeader[50] = {
    '\x94', '\xBC', '\x8C', '\x61', '\x09', '\x95', '\xCF', '\x88', '\xCA', '\x09',
    '\x8C', '\x58', '\x8E', '\xCE', '\x09', '\x8B', '\xC8', '\x97', '\xA6', '\x09',
    '\xD3', '\xB0', '\xD2', '\xDD', '\xC4', '\x4D', '\x72', '\x09', '\x89', '\x9E',
    '\x97', '\xCD', '\x83', '\xD0', '\x72', '\x09', '\x83', '\x73', '\x83', '\x62',
    '\x83', '\x60', '\x8C', '\xEB', '\x8D', '\xB7', '\x50', '\x65', '\x0D', '\x0A',
};

namespace {

constexpr std::size_t kMaxRowChars = 7 * kMaxFixedChars + 6 + 2;

// Rows are gathered into one block and handed to the sink in large writes.
struct RowBuffer {
    char bytes[32768];
    std::size_t used;
};

bool flush(RowBuffer& buffer, const TableSink& sink) {
    const bool ok = buffer.used == 0 || sink.write(sink.context, buffer.bytes, buffer.used);
    buffer.used = 0;
    return ok;
}

// Appends one row; every row is written whole, however long its numbers.
bool append_row(RowBuffer& buffer, const TableSink& sink, const double* fields, int count) {
    if (sizeof buffer.bytes - buffer.used < kMaxRowChars && !flush(buffer, sink)) return false;
    char* p = buffer.bytes + buffer.used;
    for (int i = 0; i < count; ++i) {
        if (i > 0) *p++ = '\t';
        p = format_fixed(p, fields[i]);
    }
    *p++ = '\r';
    *p++ = '\n';
    buffer.used = static_cast<std::size_t>(p - buffer.bytes);
    return true;
}

void notify(const RowObserver* observer, const SolverState& s, bool closing) {
    if (observer != nullptr && observer->row != nullptr) observer->row(observer->context, s, closing);
}

}  // namespace

bool write_results(SolverState& s, int nstep, int neq, const TableSink& sink,
                   const RowObserver* observer, const ProgressHook* progress) {
    RowBuffer buffer;
    buffer.used = 0;
    if (!sink.write(sink.context, kTableHeader, sizeof kTableHeader)) return false;

    // A sampled row shows the state before the step of its counter is taken.
    for (int e = 0; e < nstep; ++e) {
        if (e % 10 == 0) {
            compute_moment_and_stress(s);
            compute_pitch_error(s);
            notify(observer, s, false);
            const double row[7] = {s.X, s.Y[0], s.Y[1], s.Y[2], s.MR, s.SR, s.PE};
            if (!append_row(buffer, sink, row, 7)) return false;
        }
        rk4_step(s, neq);
    }

    // The closing row at the outer edge has no pitch error.
    compute_moment_and_stress(s);
    notify(observer, s, true);
    const double closing[6] = {s.X, s.Y[0], s.Y[1], s.Y[2], s.MR, s.SR};
    const bool ok = append_row(buffer, sink, closing, 6) && flush(buffer, sink);
    report_progress(progress, kIntegrationsPerCall);
    return ok;
}

}  // namespace platebend
