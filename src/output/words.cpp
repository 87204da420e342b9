// SPDX-License-Identifier: MIT
#include "output/words.h"

#include <cmath>
#include <cstdio>

#include "model/number_chars.h"
#include "model/plate_case.h"

namespace platebend {

std::string shortest(double v) {
    char text[32];
    return std::string(text, shortest_chars(text, text + sizeof text, v));
}

void vappendf(std::string& text, const char* format, std::va_list args) {
    std::va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, again);
    va_end(again);
    if (length <= 0) return;
    const std::size_t at = text.size();
    text.resize(at + static_cast<std::size_t>(length) + 1);
    std::vsnprintf(&text[at], static_cast<std::size_t>(length) + 1, format, args);
    text.resize(at + static_cast<std::size_t>(length));
}

void appendf(std::string& text, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    vappendf(text, format, args);
    va_end(args);
}

const char* load_words(std::int32_t load_kind) {
    return load_kind == 1 ? "uniform pressure q" : "total load P";
}

// In all three the deflection is measured from the inner edge, and the load
// crosses the plate to the rim (a pressure's share on the hole, q r / 2 per
// length, is carried at the inner edge).
const char* edge_words(std::int32_t edge_kind) {
    switch (edge_kind) {
        case 0:
            return "inner edge on a rigid hub (slope 0), outer edge clamped (slope 0); the load "
                   "crosses the plate from hub to rim";
        case 1:
            return "inner edge free of moment but carrying the load that crosses it, outer "
                   "edge clamped (slope 0)";
        default:
            return "inner edge on a rigid hub (slope 0), outer edge free of moment";
    }
}

std::string edge_code_words(std::int32_t edge_kind) {
    return std::to_string(edge_kind == 0 || edge_kind == 1 ? edge_kind : 2) + ": " +
           edge_words(edge_kind);
}

std::string plate_words(std::int32_t load_kind, double load, std::int32_t edge_kind) {
    return std::string(load_words(load_kind)) + " = " + shortest(load) + ", edge condition " +
           edge_code_words(edge_kind);
}

namespace {

const char* support_words(int support) {
    switch (support) {
        case PLATEBEND_FREE: return "free";
        case PLATEBEND_SIMPLY_SUPPORTED: return "simply supported";
        case PLATEBEND_CLAMPED: return "clamped";
        case PLATEBEND_ELASTIC: return "elastic";
        default: return "guided (slope held, free to move)";
    }
}

// "clamped (rotation 0.001)": the support and what acts on the edge.
std::string edge_words(const EdgeSpec& edge) {
    std::string actions;
    const struct {
        const char* name;
        double value;
        bool shown;
    } parts[] = {{"stiffness", edge.stiffness, edge.support == PLATEBEND_ELASTIC},
                 {"moment", edge.moment, edge.moment != 0},
                 {"rotation", edge.rotation, edge.rotation != 0},
                 {"displacement", edge.displacement, edge.displacement != 0}};
    for (const auto& part : parts) {
        if (!part.shown) continue;
        actions += (actions.empty() ? "" : ", ") + std::string(part.name) + " " + shortest(part.value);
    }
    return std::string(support_words(edge.support)) + (actions.empty() ? "" : " (" + actions + ")");
}

}  // namespace

std::string case_supports_in_words(const PlateSpec& p) {
    if (is_solid(p)) return "solid plate, outer edge " + edge_words(p.outer);
    return "inner edge " + edge_words(p.inner) + ", outer edge " + edge_words(p.outer);
}

std::string case_loads_in_words(const PlateSpec& p) {
    std::string words;
    auto add = [&](const std::string& part) { words += (words.empty() ? "" : "; ") + part; };
    for (const BandLoad& band : p.bands) {
        const std::string value = band.value_to == band.value
                                      ? shortest(band.value)
                                      : shortest(band.value) + " to " + shortest(band.value_to);
        add("pressure " + value + " on r = " + shortest(band.from) + " to " + shortest(band.to));
    }
    for (const RingLoad& ring : p.rings)
        if (ring.load != 0) add("ring load " + shortest(ring.load) + " at r = " + shortest(ring.radius));
    if (p.temperature_difference != 0)
        add("temperature difference " + shortest(p.temperature_difference) +
            " (bottom face hotter), expansion " + shortest(p.thermal_expansion));
    return words.empty() ? std::string("none") : words;
}

std::string stress_design_check(double thickness, double stress_eq_max, double allowable) {
    return "design:      safety factor " + shortest(allowable / stress_eq_max) + " (allowable " +
           shortest(allowable) + " / largest sigma_eq " + shortest(stress_eq_max) + ")\n" +
           "             minimum thickness (stress) " +
           shortest(thickness * std::sqrt(stress_eq_max / allowable)) + "\n";
}

std::string deflection_design_check(double thickness, double w_max, double max_deflection) {
    return "             minimum thickness (deflection) " +
           shortest(thickness * std::cbrt(w_max / max_deflection)) + " (largest |w| " +
           shortest(w_max) + ", allowed " + shortest(max_deflection) + ")\n";
}

}  // namespace platebend
