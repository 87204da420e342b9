// SPDX-License-Identifier: MIT
// The result of a model: named columns and values and the messages, the
// names defined here once for every door (the CSV header, the C API,
// Python and the page).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "model/method.h"

namespace platebend {

// The columns of a general plate's rows, in the CSV's order.
constexpr const char* kCaseColumns[] = {"r",        "w",        "slope",    "moment_r", "moment_t",
                                        "shear",    "stress_r", "stress_t", "stress_eq"};
constexpr std::size_t kCaseColumnCount = sizeof kCaseColumns / sizeof kCaseColumns[0];

// The summary values of a general plate, in the order a result lists them.
constexpr const char* kCaseValues[] = {
    "w_max",          "w_max_r",       "stress_eq_max",          "stress_eq_max_r",
    "stress_r_max",   "stress_r_max_r", "stress_t_max",          "stress_t_max_r",
    "inner_force",    "inner_force_per_length", "inner_moment",  "outer_force",
    "outer_force_per_length", "outer_moment", "total_load",      "balance_residual",
    "error_estimate"};
constexpr std::size_t kCaseValueCount = sizeof kCaseValues / sizeof kCaseValues[0];

// A plate under loads that vary around the circumference (point loads,
// linear pressures, point supports, a tilting hub): its rows are a grid,
// (divisions + 1) radii by output.angles angles, radius-major, at theta =
// 360 j / angles degrees. theta in degrees; moment_rt the twisting moment,
// shear_r and shear_t Qr and Qtheta; the bottom face's stresses, stress_rt
// = 6 Mrt / h^2 and stress_eq von Mises with 3 stress_rt^2.
constexpr const char* kFieldColumns[] = {
    "r",        "theta",    "w",        "slope",     "moment_r",  "moment_t", "moment_rt",
    "shear_r",  "shear_t",  "stress_r", "stress_t",  "stress_rt", "stress_eq"};
constexpr std::size_t kFieldColumnCount = sizeof kFieldColumns / sizeof kFieldColumns[0];

// What such a plate adds to kCaseValues (which keep their meaning: the
// extremes over the whole plate with their radii, an edge's force in all
// and per unit length on average, its mean radial moment, the balance of
// vertical forces): the angles of the extremes (degrees), the balance of
// moments about the x axis (the diameter theta = 0) and the y axis, each
// over the largest moment in it, and the harmonics summed.
constexpr const char* kFieldValues[] = {"w_max_theta",      "stress_eq_max_theta",
                                        "stress_r_max_theta", "stress_t_max_theta",
                                        "moment_balance_x", "moment_balance_y",
                                        "harmonics"};
constexpr std::size_t kFieldValueCount = sizeof kFieldValues / sizeof kFieldValues[0];
// With a hub: its rotation phi (w(r1, theta) = phi r1 cos theta) and its
// stiffness, moment per rotation.
constexpr const char* kHubValues[] = {"hub_rotation", "hub_stiffness"};
// With point supports: the force they take in all and the largest and least
// reaction of one point, positive against the load.
constexpr const char* kPointSupportValues[] = {"support_force", "support_reaction_max",
                                               "support_reaction_min"};

// The edges' reactions around the circumference, per unit length of edge
// (positive against the load; 0 where the edge holds no deflection) and
// their radial moments, at the field's angles.
constexpr const char* kEdgeReactionsTable = "edge_reactions";
constexpr const char* kEdgeReactionColumns[] = {"theta", "inner", "outer", "inner_moment",
                                                "outer_moment"};
constexpr std::size_t kEdgeReactionColumnCount =
    sizeof kEdgeReactionColumns / sizeof kEdgeReactionColumns[0];
// Each point support: where it is and the force it takes.
constexpr const char* kPointSupportsTable = "point_supports";
constexpr const char* kPointSupportColumns[] = {"radius", "angle", "reaction"};
constexpr std::size_t kPointSupportColumnCount =
    sizeof kPointSupportColumns / sizeof kPointSupportColumns[0];

// The design check's figures, after the summary values in a result whose
// model has design limits.
constexpr const char* kDesignValues[] = {"utilisation", "safety_factor", "minimum_thickness",
                                         "maximum_load_factor"};
constexpr std::size_t kDesignValueCount = sizeof kDesignValues / sizeof kDesignValues[0];

// The tables a result may hold beside its rows, each with its columns.
// The load-deflection curve of a large-deflection run: each load factor
// (every load and edge action scaled by it), the largest |w| there and the
// linear solution's largest |w| at that factor.
constexpr const char* kCurveTable = "curve";
constexpr const char* kCurveColumns[] = {"load_factor", "w_max", "w_max_linear"};
constexpr std::size_t kCurveColumnCount = sizeof kCurveColumns / sizeof kCurveColumns[0];

// The modes of a free vibration (analysis.kind = "modes"), one row each,
// rising: the counts n of nodal diameters and s of nodal circles, the
// frequency f = omega / 2 pi (Hz with a declared system or N, mm and t),
// omega, and the frequency parameter omega a^2 sqrt(rho h / D) (a the outer
// radius, h and D of the largest thickness).
constexpr const char* kModesTable = "modes";
constexpr const char* kVibrationColumns[] = {"nodal_diameters", "nodal_circles", "frequency",
                                             "angular_frequency", "frequency_parameter"};
constexpr std::size_t kVibrationColumnCount =
    sizeof kVibrationColumns / sizeof kVibrationColumns[0];
// Buckling's modes in the same table: the factor on the in-plane loading
// and N a^2 / D of the critical outer edge force (or of a rise's uniform
// force).
constexpr const char* kBucklingColumns[] = {"nodal_diameters", "nodal_circles", "load_factor",
                                            "parameter"};
constexpr std::size_t kBucklingColumnCount = sizeof kBucklingColumns / sizeof kBucklingColumns[0];
// The rows of a modes result: the radius and each mode's W(r), scaled to a
// largest |W| of 1, as "mode_1", "mode_2", ... in the table's order.
constexpr const char* kModeColumnPrefix = "mode_";

// The values of a vibration: the lowest mode's frequency, omega and
// parameter, the rigid-body modes left out (a plate no edge holds) and the
// solver's estimated error.
constexpr const char* kVibrationValues[] = {"frequency_1", "angular_frequency_1",
                                            "frequency_parameter_1", "rigid_modes",
                                            "error_estimate"};
constexpr std::size_t kVibrationValueCount = sizeof kVibrationValues / sizeof kVibrationValues[0];
// Buckling's: the critical factor, its mode's n and s, its parameter, and
// (for a temperature rise) the critical rise, factor times the given rise.
constexpr const char* kBucklingValues[] = {"critical_load_factor", "critical_nodal_diameters",
                                           "critical_nodal_circles", "critical_parameter",
                                           "error_estimate", "critical_temperature_rise"};
constexpr std::size_t kBucklingValueCount = sizeof kBucklingValues / sizeof kBucklingValues[0];

// A named table: named columns of equal length.
struct Table {
    const char* name;
    std::vector<const char*> column_names;
    std::vector<std::vector<double>> columns;  // one per name
};

enum class Severity { warning = 1, error = 2 };

struct Message {
    Severity severity;
    int line;         // of the case file; 0 for none
    std::string key;  // "" for the plate as a whole
    std::string text;
    const char* code; // what kind of message: one of kMessageCodes
};

// Every message code a run gives, what it means, its severity, the key it
// names ("" for the plate as a whole or the key of the finding) and, for a
// warning on a figure, the figure's threshold: the warning is given above it.
// The public header lists the codes; a test holds the two together and
// every code the library writes to this list.
//   rounding:       the closed form has no discretisation error; its
//                   rounding, measured against the wider arithmetic, is
//                   reported from 1e-9 of the largest values (a few digits
//                   short of double's, where cancellation has begun).
//   thick_plate, large_deflection: thin-plate and small-deflection theory's
//                   limits, h / span above 1/10 and |w| / h above 1/4 (the
//                   run divides by their reciprocals, 10 and 4, exactly).
//   edge_residual:  main1's method's outer-edge residual (method.h).
//   error_estimate: a discretising solver's (numerical, large deflection)
//                   estimated error is reported from 1e-6 of the largest
//                   values; the numerical solver refuses beyond 1e-8 of its
//                   own accord (not_accurate), so it stays below.
struct MessageCode {
    const char* code;
    Severity severity;
    const char* key;
    double threshold;  // 0: not a threshold on a figure
    const char* meaning;
};
constexpr MessageCode kMessageCodes[] = {
    {"refused", Severity::error, "", 0, "a finding of the checks: the model was refused"},
    {"precision_lost", Severity::error, "", 0,
     "the closed form keeps too few digits of a quantity: refused"},
    {"not_accurate", Severity::error, "", 0,
     "the numerical solver's refusal: its error estimate above 1e-8"},
    {"not_converged", Severity::error, "analysis.deflection", 0,
     "the large-deflection solver's refusal: Newton did not converge"},
    {"too_stretched", Severity::error, "analysis.deflection", 0,
     "the large-deflection solver's refusal: a membrane beyond what bending resolves"},
    {"no_solution", Severity::error, "", 0, "the edge conditions do not fix a solution"},
    {"not_finite", Severity::error, "", 0, "the solution overflows double"},
    {"rounding", Severity::warning, "", 1e-9,
     "the closed form's rounding error is large against the largest values"},
    {"error_estimate", Severity::warning, "", 1e-6,
     "a numerical or large-deflection solution's error estimate is large"},
    {"thick_plate", Severity::warning, "", 0.1,  // h over the radial span
     "the thickness above a tenth of the radial span"},
    {"large_deflection", Severity::warning, "", 0.25,  // the largest |w| over h
     "the largest |w| above a quarter of the thickness"},
    {"edge_residual", Severity::warning, "", kResidualWarning,
     "main1's method leaves the outer-edge residual above 1e-6 (a fixed-input plate)"},
    {"design", Severity::warning, "design", 0, "a design figure that could not be found, and why"},
    {"point_support", Severity::warning, "", 0,
     "a point support's own point has infinite stresses: the largest given are elsewhere"},
};
constexpr std::size_t kMessageCodeCount = sizeof kMessageCodes / sizeof kMessageCodes[0];

// The threshold of a code of the table, found when compiling (0 for a code
// without one or not in the table).
constexpr bool same_code(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) ++a, ++b;
    return *a == *b;
}
constexpr double code_threshold(const char* code) {
    for (const MessageCode& c : kMessageCodes)
        if (same_code(c.code, code)) return c.threshold;
    return 0;
}

// The code's row of kMessageCodes (the code's own pointer kept), or nullptr.
const MessageCode* message_code(const char* code);

// Room for a result's columns: one allocation for all of them. Large ones
// are mapped from the system on their own and asked to be backed by huge
// pages where the system has them (a column of 10^6 rows is 4,000 pages of
// 4 kB, each a fault when first written, against 4 of 2 MB); the pages are
// not zeroed first, the run writes every row.
class ColumnBlock {
public:
    ColumnBlock() = default;
    explicit ColumnBlock(std::size_t doubles);
    ColumnBlock(ColumnBlock&& other) noexcept;
    ColumnBlock& operator=(ColumnBlock&& other) noexcept;
    ColumnBlock(const ColumnBlock&) = delete;
    ColumnBlock& operator=(const ColumnBlock&) = delete;
    ~ColumnBlock();
    double* data() const { return data_; }
    std::size_t capacity() const { return capacity_; }  // in doubles

private:
    double* data_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t mapped_ = 0;  // bytes mapped from the system; 0 for operator new
    void* map_ = nullptr;
};

// A column of a result: a run of doubles in its result's block.
class Column {
public:
    Column() = default;
    Column(double* data, std::size_t size) : data_(data), size_(size) {}
    double* data() { return data_; }
    const double* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    double& operator[](std::size_t i) { return data_[i]; }
    const double& operator[](std::size_t i) const { return data_[i]; }
    const double& front() const { return data_[0]; }
    const double& back() const { return data_[size_ - 1]; }
    double* begin() { return data_; }
    double* end() { return data_ + size_; }
    const double* begin() const { return data_; }
    const double* end() const { return data_ + size_; }

private:
    double* data_ = nullptr;
    std::size_t size_ = 0;
};

// A result's columns, of equal length, in one block (a copy copies the
// block; a move keeps it).
class Columns {
public:
    Columns() = default;
    Columns(std::initializer_list<std::vector<double>> columns) { *this = columns; }
    Columns(const Columns& other);
    Columns& operator=(const Columns& other);
    Columns(Columns&&) noexcept = default;
    Columns& operator=(Columns&&) noexcept = default;
    // Copies these columns (of equal length) in.
    Columns& operator=(std::initializer_list<std::vector<double>> columns);
    // count columns of rows each, their numbers not yet written; the block
    // given is used if it is large enough.
    void allocate(std::size_t count, std::size_t rows, ColumnBlock reuse = ColumnBlock{});
    // count empty columns.
    void resize(std::size_t count);
    void clear() { views_.clear(); }
    // The block, for another result's columns; these are left empty.
    ColumnBlock release_block();
    std::size_t size() const { return views_.size(); }
    bool empty() const { return views_.empty(); }
    Column& operator[](std::size_t i) { return views_[i]; }
    const Column& operator[](std::size_t i) const { return views_[i]; }
    Column* begin() { return views_.data(); }
    Column* end() { return views_.data() + views_.size(); }
    const Column* begin() const { return views_.data(); }
    const Column* end() const { return views_.data() + views_.size(); }

private:
    ColumnBlock block_;
    std::vector<Column> views_;
};

struct Result {
    int status = 0;
    std::int64_t row_count = 0;
    std::vector<const char*> column_names;      // the columns kept
    Columns columns;                            // one per name, row_count long
    std::vector<const char*> value_names;
    std::vector<double> values;                 // one per name
    std::vector<Message> messages;
    std::deque<std::string> owned_names;       // names made for this result ("curve_w_max[3]")
    std::vector<Table> tables;                 // beside the rows, whether or not they are kept
};

// Keeps the columns of these names, row_count rows each, in one block (the
// one given where it is large enough: the block of an earlier solve).
void keep_columns(Result& r, const std::vector<const char*>& names,
                  ColumnBlock reuse = ColumnBlock{});

// The column of that name, or nullptr.
const Column* find_column(const Result& r, const char* name);

// The value of that name; false if the result holds none.
bool find_value(const Result& r, const char* name, double& value);

// Which stress governs where the von Mises stress is largest (its first
// row; on the top face where stress_eq_max_face says 1, else the bottom):
// 1 the tangential, 0 the radial; -1 for a result without those rows.
int governing_stress(const Result& r);

// A new empty table of that name and columns, added to the result.
Table& add_table(Result& r, const char* name, const char* const* columns, std::size_t count);

// Appends a row, one number per column in the table's order (NaN for the
// columns a short row leaves out).
void add_table_row(Table& t, std::initializer_list<double> row);

// The table of that name, or nullptr.
const Table* find_table(const Result& r, const char* name);

// The table's column of that name, or nullptr.
const std::vector<double>* find_table_column(const Table& t, const char* name);

// The rows of a table (its columns' length).
std::size_t table_row_count(const Table& t);

}  // namespace platebend
