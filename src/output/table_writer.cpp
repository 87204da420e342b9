// SPDX-License-Identifier: MIT
#include "output/table_writer.h"

#include <memory>

#include "output/fixed_format.h"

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

// The longest row: seven fields of at most kMaxFixedChars characters each, six TABs between them
// and the CR LF. A six-field closing row is shorter, so this bound covers every row.
constexpr std::size_t kMaxRowChars = 7 * kMaxFixedChars + 6 + 2;
// An empty block must take the longest row; otherwise begin_row's flush could not make enough
// room.
static_assert(sizeof(RowBuffer::bytes) >= kMaxRowChars, "a row must fit the block");

}  // namespace

// The sink is not called for an empty block. The count is cleared even when the write fails, so a
// failed block is never written a second time.
bool flush_rows(RowBuffer& buffer, const TableSink& sink) {
    const bool ok = buffer.used == 0 || sink.write(sink.context, buffer.bytes, buffer.used);
    buffer.used = 0;
    return ok;
}

bool begin_row(RowBuffer& buffer, const TableSink& sink, PendingRow& row, const double* fields,
               int count) {
    finish_row(buffer, row);
    // The pending row is completed before the room check, so its bytes are counted. The block is
    // then flushed only when its free space is below the longest row. After this,
    // format_next_field can write the whole new row without checking bounds. `count` must not
    // exceed the seven slots of `fields`.
    if (sizeof buffer.bytes - buffer.used < kMaxRowChars && !flush_rows(buffer, sink)) return false;
    for (int i = 0; i < count; ++i) row.fields[i] = fields[i];
    row.count = count;
    row.done = 0;
    return true;
}

void format_next_field(RowBuffer& buffer, PendingRow& row) {
    if (row.done >= row.count) return;
    // format_fixed writes at the block's end and returns the end of what it wrote. The room
    // reserved by begin_row is what keeps this inside `bytes`.
    char* p = format_fixed(buffer.bytes + buffer.used, row.fields[row.done]);
    ++row.done;
    if (row.done < row.count) {
        *p++ = '\t';
    } else {
        *p++ = '\r';
        *p++ = '\n';
    }
    buffer.used = static_cast<std::size_t>(p - buffer.bytes);
}

void finish_row(RowBuffer& buffer, PendingRow& row) {
    while (row.done < row.count) format_next_field(buffer, row);
}

bool append_row(RowBuffer& buffer, const TableSink& sink, const double* fields, int count) {
    PendingRow row{};
    if (!begin_row(buffer, sink, row, fields, count)) return false;
    finish_row(buffer, row);
    return true;
}

bool write_table(const double* first, std::size_t stride, std::size_t count,
                 const TableSink& sink) {
    // The header goes to the sink directly, ahead of any row. If it fails, nothing else is
    // written.
    if (!sink.write(sink.context, kTableHeader, sizeof kTableHeader)) return false;
    // The block is on the heap: a host thread may have a small stack.
    const auto buffer = std::make_unique<RowBuffer>();
    buffer->used = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // For count = 3, rows 0 and 1 get seven fields and row 2 gets six. For count = 1, the only
        // row is the closing row and gets six.
        const int fields = i + 1 < count ? 7 : 6;
        if (!append_row(*buffer, sink, first + i * stride, fields)) return false;
    }
    // Rows still held in the block reach the sink only here.
    return flush_rows(*buffer, sink);
}

}  // namespace platebend
