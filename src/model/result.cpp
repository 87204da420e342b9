// SPDX-License-Identifier: MIT
#include "model/result.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#endif

#include "model/plate_case.h"

namespace platebend {

namespace {

// Blocks from this size on are mapped on their own, aligned to and asked to
// be backed by huge pages where the system has them (Linux); below it, and
// elsewhere, they come from operator new.
#if defined(__linux__) && !defined(__EMSCRIPTEN__) && defined(MADV_HUGEPAGE)
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Blocks of 1 MiB or more take the mapped path.
constexpr std::size_t kMapFrom = std::size_t{1} << 20;
#endif

}  // namespace

// capacity_ is set before the zero check, so a zero-sized block has capacity 0 and null data, and
// the destructor's operator delete on null does nothing.
ColumnBlock::ColumnBlock(std::size_t doubles) : capacity_(doubles) {
    if (doubles == 0) return;
    // Without this check, doubles * sizeof(double) could wrap to a small size.
    if (doubles > std::numeric_limits<std::size_t>::max() / sizeof(double)) throw std::bad_alloc();
    const std::size_t bytes = doubles * sizeof(double);
#if defined(__linux__) && !defined(__EMSCRIPTEN__) && defined(MADV_HUGEPAGE)
    // The upper bound keeps whole + kHugePage below the size_t limit.
    if (bytes >= kMapFrom && bytes <= std::numeric_limits<std::size_t>::max() - 2 * kHugePage) {
        // Whole huge pages, mapped one longer, the block starting on a huge
        // page: a huge page only partly advised is not backed by one.
        const std::size_t whole = (bytes + kHugePage - 1) & ~(kHugePage - 1);
        // The extra page lets the start move up to the next huge-page boundary, less than
        // kHugePage away, and still have `whole` bytes after it inside the mapping.
        const std::size_t length = whole + kHugePage;
        void* map = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1,
                         0);
        if (map == MAP_FAILED) throw std::bad_alloc();
        const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(map);
        const std::uintptr_t aligned = (start + kHugePage - 1) & ~std::uintptr_t{kHugePage - 1};
        madvise(reinterpret_cast<void*>(aligned), whole, MADV_HUGEPAGE);  // advice: may fail
        // map_ and mapped_ keep the unaligned mapping and its length, which munmap needs; data_
        // points inside it.
        map_ = map;
        mapped_ = length;
        data_ = reinterpret_cast<double*>(aligned);
        return;
    }
#endif
    // Below the threshold, or on other systems: operator new throws std::bad_alloc itself, and the
    // memory is not zeroed.
    data_ = static_cast<double*>(::operator new(bytes));
}

// The source is left empty, so its destructor frees nothing.
ColumnBlock::ColumnBlock(ColumnBlock&& other) noexcept
    : data_(other.data_), capacity_(other.capacity_), mapped_(other.mapped_), map_(other.map_) {
    other.data_ = nullptr;
    other.capacity_ = other.mapped_ = 0;
    other.map_ = nullptr;
}

ColumnBlock& ColumnBlock::operator=(ColumnBlock&& other) noexcept {
    if (this != &other) {
        // The old block moves into `gone` and is freed when the scope ends, after this object has
        // taken the other's.
        ColumnBlock gone(std::move(*this));
        data_ = other.data_;
        capacity_ = other.capacity_;
        mapped_ = other.mapped_;
        map_ = other.map_;
        other.data_ = nullptr;
        other.capacity_ = other.mapped_ = 0;
        other.map_ = nullptr;
    }
    return *this;
}

ColumnBlock::~ColumnBlock() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__) && defined(MADV_HUGEPAGE)
    if (mapped_ != 0) {
        munmap(map_, mapped_);
        return;
    }
#endif
    ::operator delete(data_);
}

// The views are cleared first, so no column points into a block that may be freed. A current block
// that is large enough is kept, even if it is larger than needed.
void Columns::allocate(std::size_t count, std::size_t rows, ColumnBlock reuse) {
    views_.clear();
    if (count != 0 && rows > std::numeric_limits<std::size_t>::max() / count)
        throw std::bad_alloc();
    const std::size_t need = count * rows;
    if (block_.capacity() < need) {
        if (reuse.capacity() >= need)
            block_ = std::move(reuse);
        else {
            // Freeing the old block first keeps the old and the new block from being held at the
            // same time.
            block_ = ColumnBlock{};  // the old one gone before the new one is made
            block_ = ColumnBlock(need);
        }
    }
    views_.reserve(count);
    // Column i starts at offset i * rows: three columns of four rows start at offsets 0, 4 and 8.
    for (std::size_t i = 0; i < count; ++i) views_.emplace_back(block_.data() + i * rows, rows);
}

// Columns of null data and size 0; the block stays allocated.
void Columns::resize(std::size_t count) { views_.assign(count, Column{}); }

ColumnBlock Columns::release_block() {
    views_.clear();
    return std::move(block_);
}

// The members are default-constructed first, so the assignment starts from an empty block.
Columns::Columns(const Columns& other) { *this = other; }

Columns& Columns::operator=(const Columns& other) {
    if (this == &other) return *this;
    // Columns of equal length, in a block of their own.
    const std::size_t rows = other.views_.empty() ? 0 : other.views_[0].size();
    allocate(other.views_.size(), rows);
    for (std::size_t i = 0; i < views_.size(); ++i)
        if (rows != 0) std::memcpy(views_[i].data(), other.views_[i].data(), rows * sizeof(double));
    return *this;
}

Columns& Columns::operator=(std::initializer_list<std::vector<double>> columns) {
    // Every length is checked before allocate, so a throw leaves these columns as they were.
    const std::size_t rows = columns.size() == 0 ? 0 : columns.begin()->size();
    for (const std::vector<double>& c : columns)
        if (c.size() != rows) throw std::invalid_argument("columns of unequal length");
    allocate(columns.size(), rows);
    std::size_t i = 0;
    for (const std::vector<double>& c : columns) {
        if (rows != 0) std::memcpy(views_[i].data(), c.data(), rows * sizeof(double));
        ++i;
    }
    return *this;
}

// r.row_count must already be set. Only the name pointers are copied, so the strings must outlive
// the result.
void keep_columns(Result& r, const std::vector<const char*>& names, ColumnBlock reuse) {
    r.column_names = names;
    r.columns.allocate(names.size(), static_cast<std::size_t>(r.row_count), std::move(reuse));
}

const Column* find_column(const Result& r, const char* name) {
    if (name == nullptr) return nullptr;
    // Stops at the shorter of names and columns; with a repeated name, the first match is
    // returned.
    for (std::size_t i = 0; i < r.column_names.size() && i < r.columns.size(); ++i)
        if (std::strcmp(r.column_names[i], name) == 0) return &r.columns[i];
    return nullptr;
}

bool find_value(const Result& r, const char* name, double& value) {
    if (name == nullptr) return false;
    // The first value of that name is returned.
    for (std::size_t i = 0; i < r.value_names.size(); ++i) {
        if (std::strcmp(r.value_names[i], name) == 0) {
            value = r.values[i];
            return true;
        }
    }
    return false;
}

// The top face is used only when stress_eq_max_face is present and equals 1. The strict `>` picks
// the first row of the largest stress: for eq {2, 5, 5}, at is 1.
int governing_stress(const Result& r) {
    double face = 0;
    const bool top = find_value(r, "stress_eq_max_face", face) && face == 1;
    const Column* eq = find_column(r, top ? "stress_eq_top" : "stress_eq");
    const Column* radial = find_column(r, top ? "stress_r_top" : "stress_r");
    const Column* tangential = find_column(r, top ? "stress_t_top" : "stress_t");
    if (eq == nullptr || radial == nullptr || tangential == nullptr || eq->empty() ||
        radial->size() != eq->size() || tangential->size() != eq->size())
        return -1;
    std::size_t at = 0;
    for (std::size_t i = 1; i < eq->size(); ++i)
        if ((*eq)[i] > (*eq)[at]) at = i;
    return tangential_governs((*radial)[at], (*tangential)[at]) ? 1 : 0;
}

// The returned reference is valid only until the next table is pushed, because r.tables may
// reallocate.
Table& add_table(Result& r, const char* name, const char* const* columns, std::size_t count) {
    r.tables.push_back(Table{name, std::vector<const char*>(columns, columns + count),
                             std::vector<std::vector<double>>(count)});
    return r.tables.back();
}

// Values beyond the column count are dropped. With three columns, the row {1, 2} stores 1, 2 and
// NaN.
void add_table_row(Table& t, std::initializer_list<double> row) {
    // The columns stay of equal length: a short row is filled with NaN.
    const double* v = row.begin();
    for (std::vector<double>& column : t.columns)
        column.push_back(v != row.end() ? *v++ : std::nan(""));
}

const Table* find_table(const Result& r, const char* name) {
    if (name == nullptr) return nullptr;
    for (const Table& t : r.tables)
        if (std::strcmp(t.name, name) == 0) return &t;
    return nullptr;
}

const std::vector<double>* find_table_column(const Table& t, const char* name) {
    if (name == nullptr) return nullptr;
    for (std::size_t i = 0; i < t.column_names.size() && i < t.columns.size(); ++i)
        if (std::strcmp(t.column_names[i], name) == 0) return &t.columns[i];
    return nullptr;
}

// A table without columns has 0 rows.
std::size_t table_row_count(const Table& t) { return t.columns.empty() ? 0 : t.columns[0].size(); }

// Strings are compared by content, and the pointer returned points into kMessageCodes. Unlike the
// finders above, this one does not check for null, so code must not be null.
const MessageCode* message_code(const char* code) {
    for (const MessageCode& c : kMessageCodes)
        if (std::strcmp(c.code, code) == 0) return &c;
    return nullptr;
}

}  // namespace platebend
