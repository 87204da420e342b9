// SPDX-License-Identifier: MIT
#include "run/modes_run.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "output/csv_writer.h"
#include "output/plot.h"
#include "output/words.h"
#include "run/case_run.h"
#include "run/large_run.h"
#include "solver/numerical.h"
#include "solver/solve.h"

namespace platebend {
namespace {

constexpr double kTwoPi = 2 * 3.141592653589793;

// Looks the code up among the known message codes, taking its severity and key; a code not found
// becomes an error with an empty key that keeps the code as given.
Message message_of(const char* code, std::string text) {
    const MessageCode* c = message_code(code);
    return c != nullptr ? Message{c->severity, 0, c->key, std::move(text), c->code}
                        : Message{Severity::error, 0, "", std::move(text), code};
}

void add_value(Result& result, const char* name, double value) {
    result.value_names.push_back(name);
    result.values.push_back(value);
}

// The modes table and the values of the lowest (vibration) or critical
// (buckling) mode.
void take_modes(const Model& m, const ModesSolved& solved, Result& result) {
    // Only kModesAnalysis counts as vibration; any other kind that reaches here takes the buckling
    // columns and values.
    const bool vibration = m.kind == kModesAnalysis;
    Table& table = vibration
                       ? add_table(result, kModesTable, kVibrationColumns, kVibrationColumnCount)
                       : add_table(result, kModesTable, kBucklingColumns, kBucklingColumnCount);
    // One table row per mode, in the order solve_modes returns them. Vibration rows have five
    // fields: the eigenvalue divided by 2π comes before the eigenvalue itself, so an eigenvalue of
    // 62.83 puts 10 in that column.
    for (const PlateMode& mode : solved.modes) {
        const double n = mode.nodal_diameters, s = mode.nodal_circles;
        if (vibration)
            add_table_row(table, {n, s, mode.eigenvalue / kTwoPi, mode.eigenvalue, mode.parameter});
        else
            add_table_row(table, {n, s, mode.eigenvalue, mode.parameter});
    }
    const double none = std::nan("");
    // With no modes, every per-mode value is NaN, and run_modes then refuses the result as not
    // finite.
    const PlateMode* first = solved.modes.empty() ? nullptr : &solved.modes.front();
    if (vibration) {
        add_value(result, kVibrationValues[0], first ? first->eigenvalue / kTwoPi : none);
        add_value(result, kVibrationValues[1], first ? first->eigenvalue : none);
        add_value(result, kVibrationValues[2], first ? first->parameter : none);
        // The rigid-mode count is added even when no mode was found.
        add_value(result, kVibrationValues[3], solved.rigid_modes);
        add_value(result, kVibrationValues[4], solved.outcome.error_estimate);
        return;
    }
    add_value(result, kBucklingValues[0], first ? first->eigenvalue : none);
    add_value(result, kBucklingValues[1], first ? first->nodal_diameters : none);
    add_value(result, kBucklingValues[2], first ? first->nodal_circles : none);
    add_value(result, kBucklingValues[3], first ? first->parameter : none);
    add_value(result, kBucklingValues[4], solved.outcome.error_estimate);
    // Added only for a nonzero rise, as the critical eigenvalue times the rise: 0.5 with a rise of
    // 40 gives 20.
    if (m.temperature_rise != 0)
        add_value(result, kBucklingValues[5],
                  first ? first->eigenvalue * m.temperature_rise : none);
}

}  // namespace

// For k = 3 this is kModeColumnPrefix followed by "3"; run_modes numbers the columns from 1.
std::string mode_column_name(std::size_t k) {
    return std::string(kModeColumnPrefix) + std::to_string(k);
}

ModeAnalysis mode_analysis_of(const Model& m) {
    ModeAnalysis a;
    a.kind = m.kind == kBucklingAnalysis ? ModeKind::buckling : ModeKind::vibration;
    a.modes = m.modes;
    // -1 when the model does not give the key.
    a.max_nodal_diameters = m.given[kNodalDiameters] ? m.nodal_diameters : -1;
    a.density = m.density;
    a.prestress = m.in_plane_force;
    // Without an inner edge, the inner in-plane force is 0 and that edge is never held.
    a.inner_force = has_inner_edge(m) ? m.in_plane_edge[0] : 0;
    a.outer_force = m.in_plane_edge[1];
    a.temperature_rise = m.temperature_rise;
    // Held only where the edge exists, its in-plane key is given and it is not marked free; the
    // same rule without the edge test applies to the outer edge.
    a.inner_held = has_inner_edge(m) && m.given[kInnerInPlane] && !m.in_plane_free[0];
    a.outer_held = m.given[kOuterInPlane] && !m.in_plane_free[1];
    return a;
}

ModelOutcome run_modes(const Model& m, const ModelSinks& sinks, Result& result) {
    ModelOutcome outcome{};
    outcome.csv_ok = outcome.plot_ok = true;
    const PlateSpec c = spec_of(m);
    const ModeAnalysis a = mode_analysis_of(m);
    // A loaded plate in large deflection vibrates about its solved state:
    // the von Karman solution as the static run finds it.
    Solved state;
    // Only a large-deflection model solves the static state first; otherwise `state` stays
    // default-built, and its solution is what solve_modes receives.
    if (m.large) {
        const LargeDeflectionSpec large = large_spec_of(m);
        // Cancellation is asked before each of the two solves, as neither solve is given the
        // check.
        check_cancel(sinks.cancel);
        state = solve_general(c, &large);
        if (state.outcome.status != PLATEBEND_OK) {
            result.status = state.outcome.status;
            result.messages.push_back(message_of(state.outcome.code, state.outcome.message));
            outcome.csv_ok = outcome.plot_ok = false;
            return outcome;
        }
    }
    check_cancel(sinks.cancel);
    const ModesSolved solved = solve_modes(c, a, state.solution.get());
    // Set before the test, so a failed solve leaves its own status in the result.
    result.status = solved.outcome.status;
    if (solved.outcome.status != PLATEBEND_OK) {
        result.messages.push_back(message_of(solved.outcome.code, solved.outcome.message));
        outcome.csv_ok = outcome.plot_ok = false;
        return outcome;
    }
    take_modes(m, solved, result);
    // The check runs before any row is written, so a refusal leaves no rows, CSV or plot behind;
    // only error_estimate may be NaN, and the tables go with the values.
    for (std::size_t i = 0; i < result.values.size(); ++i) {
        if (std::isfinite(result.values[i]) || result.value_names[i] == std::string("error_estimate"))
            continue;
        result.status = PLATEBEND_RESULT_NOT_FINITE;
        result.value_names.clear();
        result.values.clear();
        result.tables.clear();
        result.messages.push_back(message_of("not_finite",
                                             "the modes are not finite: the values overflow "
                                             "double (units too large or too small?)"));
        outcome.csv_ok = outcome.plot_ok = false;
        return outcome;
    }
    const double estimate = solved.outcome.error_estimate;
    // The warning appears only when the estimate is above the error_estimate code's threshold; a
    // NaN estimate never passes the comparison.
    if (estimate > message_code("error_estimate")->threshold) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "the modes' estimated error is %.2g of their eigenvalues", estimate);
        result.messages.push_back(message_of("error_estimate", text));
    }

    // The rows: r and each mode's W(r), at the plate's rows (a step's two
    // sides apart).
    std::vector<std::string> names_held{"r"};
    // The columns are r, then one per mode from 1 to the mode count; their names are stored in
    // result.owned_names and their pointers are taken from there.
    for (std::size_t k = 1; k <= solved.modes.size(); ++k)
        names_held.push_back(mode_column_name(k));
    std::vector<const char*> names;
    for (const std::string& name : names_held) {
        result.owned_names.push_back(name);
        names.push_back(result.owned_names.back().c_str());
    }
    result.row_count = plate_row_count(c);
    if (sinks.keep_rows) keep_columns(result, names);
    std::unique_ptr<CsvWriter> csv;
    if (sinks.csv != nullptr) {
        csv = std::make_unique<CsvWriter>();
        outcome.csv_ok = csv_begin_columns(*csv, *sinks.csv, names);
    }
    ModeCurves curves;
    const bool plot = sinks.plot != nullptr;
    if (plot) start_mode_curves(curves, solved.modes.size(), result.row_count);
    std::vector<double> row(names.size());
    std::int64_t index = 0;
    for_each_row(c, step_radii(c), [&](double r, bool inner_side) {
        // The check runs at rows 0, 4096, 8192 and so on, since the low twelve bits of index are
        // then zero.
        if ((index & 4095) == 0) check_cancel(sinks.cancel);
        row[0] = r;
        for (std::size_t k = 0; k < solved.modes.size(); ++k)
            row[k + 1] = solved.modes[k].shape->at(r, inner_side);
        if (csv) csv_wide_fields(*csv, row.data(), row.size());
        if (sinks.keep_rows)
            for (std::size_t j = 0; j < row.size(); ++j)
                result.columns[j][static_cast<std::size_t>(index)] = row[j];
        // row.data() + 1 skips r, leaving each mode's W in mode order.
        if (plot) mode_curves_point(curves, index, r, row.data() + 1);
        ++index;
    });
    // A CSV whose start already failed stays failed; csv_finish cannot restore csv_ok.
    if (csv) outcome.csv_ok = outcome.csv_ok && csv_finish(*csv);
    if (plot) {
        std::vector<std::string> labels;
        for (const PlateMode& mode : solved.modes) {
            char label[64];
            // A mode with 2 nodal diameters and 1 nodal circle is labelled "(2,1)".
            std::snprintf(label, sizeof label, "(%d,%d)", mode.nodal_diameters,
                          mode.nodal_circles);
            labels.push_back(label);
        }
        const std::string svg = mode_shapes_svg(
            curves, labels, m.title.empty() ? std::string("platebend") : m.title,
            case_supports_in_words(c) +
                (m.kind == kModesAnalysis ? "; mode shapes W(r)" : "; buckling mode shapes W(r)"),
            unit_label(Quantity::length, m.units));
        // plot_ok is whatever the sink's write returns for the whole SVG.
        outcome.plot_ok = sinks.plot->write(sinks.plot->context, svg.data(), svg.size());
    }
    return outcome;
}

}  // namespace platebend
