// SPDX-License-Identifier: MIT
#include "output/words.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "model/method.h"
#include "model/number_chars.h"
#include "model/plate_case.h"

namespace platebend {

std::string shortest(double v) {
    char text[32];
    // The 32-byte buffer bounds shortest_chars. Its result is taken as the end of the characters
    // it wrote.
    return std::string(text, shortest_chars(text, text + sizeof text, v));
}

std::string sig6(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    // This test catches -0 as well, so "-0" is never written.
    if (v == 0) return "0";
    // The six digits and the exponent after rounding ("1.23457e+06"), so
    // that 999999.5 moves to the next decade before the notation is chosen.
    char text[32];
    // printf does the rounding: one digit, then five after the point. For 999999.5 this gives
    // "1.00000e+06", so the exponent read is 6, not 5.
    std::snprintf(text, sizeof text, "%.5e", v);
    const std::string scientific(text);
    const std::size_t e = scientific.find('e');
    const int exponent = std::atoi(scientific.c_str() + e + 1);
    const bool negative = v < 0;
    std::string digits;
    // The '-' is skipped and only digits are kept, which drops whatever decimal point the locale
    // printed.
    for (std::size_t i = negative ? 1 : 0; i < e; ++i)
        if (scientific[i] >= '0' && scientific[i] <= '9') digits += scientific[i];  // any locale's point
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string plain;
    // printf's own exponent text is kept. For 2.5e7: "2.50000e+07" gives digits "25" and the
    // result "2.5e+07".
    if (exponent < -4 || exponent >= 7) {
        plain = digits.substr(0, 1) + (digits.size() > 1 ? "." + digits.substr(1) : "") +
                scientific.substr(e);
    } else if (exponent < 0) {
        // For 0.0012: "1.20000e-03" gives exponent -3 and digits "12", so "0." + "00" + "12" =
        // "0.0012".
        plain = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else {
        // `whole` is the number of digits before the point. For 1.1508 it is 1, giving "1.1508".
        // For 999999.5 it is 7, so digits "1" are padded to "1000000".
        const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= whole) {
            plain = digits + std::string(whole - digits.size(), '0');
        } else {
            plain = digits.substr(0, whole) + "." + digits.substr(whole);
        }
    }
    return negative ? "-" + plain : plain;
}

std::string two_digits(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2g", v);
    return text;
}

std::string newton_updates_words(int computed, bool converge, bool converged, double tolerance) {
    std::string text = "Newton updates computed: " + std::to_string(computed);
    if (converge) {
        // A converged solution reports only whether its tolerance was met. The fixed-count method
        // adds "of kNewtonIterations" below.
        return text + " (tolerance " + sig6(tolerance) + (converged ? " met)" : " not met)");
    }
    text += " of " + std::to_string(kNewtonIterations);
    // The note is added only when fewer updates were computed than the fixed count.
    return computed < kNewtonIterations ? text + " (the rest repeat exactly)" : text;
}

std::string seed_method_words(int computed, bool converge, bool converged, double tolerance) {
    return (converge ? "converged solution, " : "main1's shooting, ") +
           newton_updates_words(computed, converge, converged, tolerance);
}

std::string edge_residual_warning(std::int32_t edge_kind, double edge_residual) {
    // Only code 2 has an outer edge free of moment, so only there is the residual a moment. Every
    // other code's residual is a slope.
    const char* quantity = edge_kind == 2 ? "moment" : "slope";
    std::string text = "the outer-edge condition is not met: the end ";
    appendf(text,
            "%s is %.2g of the largest %s in the table (the Newton updates did not converge; "
            "the converge option gives the converged solution)",
            quantity, edge_residual, quantity);
    return text;
}

void vappendf(std::string& text, const char* format, std::va_list args) {
    std::va_list again;
    va_copy(again, args);
    // The first pass only measures. It uses a copy because a va_list can be consumed only once,
    // and `args` is still needed for the real write.
    const int length = std::vsnprintf(nullptr, 0, format, again);
    va_end(again);
    // An empty result or an encoding error (a negative length) leaves `text` as it was.
    if (length <= 0) return;
    const std::size_t at = text.size();
    // The extra byte holds the NUL that vsnprintf writes. The next resize then drops it.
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
    // Every code other than 1 reads as a total load.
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
    // The number shown follows the words. Codes other than 0 and 1 appear as 2, matching
    // edge_words' default; for example, 5 gives "2: inner edge on a rigid hub ...".
    return std::to_string(edge_kind == 0 || edge_kind == 1 ? edge_kind : 2) + ": " +
           edge_words(edge_kind);
}

std::string plate_words(std::int32_t load_kind, double load, std::int32_t edge_kind) {
    // The load is written with shortest, so the subtitle reads back as exactly the load given.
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
        // Any value not matched above is described as guided.
        default: return "guided (slope held, free to move)";
    }
}

// "clamped (rotation 0.001)": the support and what acts on the edge.
std::string edge_words(const EdgeSpec& edge) {
    std::string actions;
    // Stiffness is listed only for an elastic support. The other actions are listed only when they
    // are not zero.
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
        actions += (actions.empty() ? "" : ", ") + std::string(part.name) + " " + sig6(part.value);
    }
    // The parentheses appear only when some action is shown. A clamped edge with rotation 0.001
    // reads "clamped (rotation 0.001)".
    return std::string(support_words(edge.support)) + (actions.empty() ? "" : " (" + actions + ")");
}

// An angle of the plate in degrees, as the keys give it.
std::string degrees_words(double radians) {
    return sig6(radians * (180.0 / 3.141592653589793)) + " deg";
}

// Point supports and a hub, after the edges ("" for none).
std::string points_and_hub_words(const PlateSpec& p) {
    std::string words;
    if (p.has_hub) words += ", a rigid hub on the inner edge, free to tilt";
    for (const PointSupports& circle : p.point_supports)
        words += ", " + std::to_string(circle.count) + " point support" +
                 (circle.count == 1 ? "" : "s") + " on r = " + sig6(circle.radius) +
                 " from " + degrees_words(circle.angle);
    return words;
}

}  // namespace

std::string case_supports_in_words(const PlateSpec& p) {
    // A solid plate has no inner edge, so only the outer one is described.
    if (is_solid(p)) return "solid plate, outer edge " + edge_words(p.outer) + points_and_hub_words(p);
    return "inner edge " + edge_words(p.inner) + ", outer edge " + edge_words(p.outer) +
           points_and_hub_words(p);
}

std::string case_loads_in_words(const PlateSpec& p) {
    std::string words;
    // Parts are joined with "; ". The first part gets no separator.
    auto add = [&](const std::string& part) { words += (words.empty() ? "" : "; ") + part; };
    for (const BandLoad& band : p.bands) {
        // A band is shown as a range only when its two ends differ.
        const std::string value = band.value_to == band.value
                                      ? sig6(band.value)
                                      : sig6(band.value) + " to " + sig6(band.value_to);
        add("pressure " + value + " on r = " + sig6(band.from) + " to " + sig6(band.to));
    }
    for (const RingLoad& ring : p.rings)
        if (ring.load != 0) add("ring load " + sig6(ring.load) + " at r = " + sig6(ring.radius));
    for (const PointLoad& load : p.point_loads)
        add("point load " + sig6(load.load) + " at r = " + sig6(load.radius) + ", " +
            degrees_words(load.angle) + " on a disc of radius " + sig6(load.contact_radius));
    for (const LinearPressure& q : p.linear_pressures)
        add("linear pressure " + sig6(q.at_centre) + " + " + sig6(q.gradient) +
            " r cos(theta - " + degrees_words(q.angle) + ")");
    if (p.has_hub) add("hub moment " + sig6(p.hub_moment) + " about the diameter at 90 deg");
    if (p.temperature_difference != 0)
        add("temperature difference " + sig6(p.temperature_difference) +
            " (bottom face hotter), expansion " + sig6(p.thermal_expansion));
    // With no bands, loads, hub or temperature difference, the text reads "none".
    return words.empty() ? std::string("none") : words;
}

}  // namespace platebend
