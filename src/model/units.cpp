// SPDX-License-Identifier: MIT
#include "model/units.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "model/number_text.h"

namespace platebend {
namespace {

// A unit's size in SI (m, N, K, rad) is a power of ten times powers of a
// few defined constants. Keeping the powers apart, rather than one double,
// lets a unit that is its system's own (mm in a mm system) or a decimal
// multiple of it (m, MPa in N and mm) convert exactly: the power of ten
// moves the decimal exponent of the number as written, and the number reads
// as the same double a user typing it in the declared system would get.
enum Constant {
    kInchCm,      // 2.54: the international inch, 2.54 cm exactly (1959)
    kFootInches,  // 12: the foot, 12 inches
    kPoundForce,  // 4.4482216152605: lbf in N, the avoirdupois pound (0.45359237 kg) times
                  // standard gravity (9.80665 m/s^2), both exact by definition
    kGravity,     // 9.80665: standard gravity, m/s^2 exactly (3rd CGPM, 1901): kgf in N
    kFive,        // 5 and 9: a Fahrenheit degree is 5/9 of a kelvin
    kNine,
    kPi,          // pi and 180: a degree is pi/180 rad
    kHalfTurn,
    kPound,       // 0.45359237: the avoirdupois pound in kg, exact by definition (1959)
    kConstantCount
};

constexpr double kConstants[kConstantCount] = {2.54, 12.0, 4.4482216152605, 9.80665,
                                               5.0,  9.0,  3.141592653589793, 180.0,
                                               0.45359237};

struct Factor {
    int pow10;
    int exps[kConstantCount];
    Dimension dim;
};

struct Unit {
    const char* symbol;
    Factor factor;
};

constexpr Dimension kLength{1, 0, 0, 0, 0}, kForce{0, 1, 0, 0, 0}, kStress{-2, 1, 0, 0, 0},
    kTemperature{0, 0, 1, 0, 0}, kAngle{0, 0, 0, 1, 0}, kTime{0, 0, 0, 0, 1},
    kMass{-1, 1, 0, 0, 2};  // N s^2 / m

// Units by symbol. Sources: the SI Brochure (9th edition, 2019) for the
// metric prefixes; NIST SP 811 (2008), appendix B, for the inch, foot,
// pound-force, kip (1000 lbf), psi (lbf/in^2), ksi, bar and kgf; the pound
// (mass) and tonne likewise. A mass is in kg = N s^2 / m.
constexpr Unit kUnits[] = {
    // length
    {"m", {0, {}, kLength}},
    {"mm", {-3, {}, kLength}},
    {"cm", {-2, {}, kLength}},
    {"km", {3, {}, kLength}},
    {"um", {-6, {}, kLength}},
    {"\xC2\xB5m", {-6, {}, kLength}},  // micro sign
    {"\xCE\xBCm", {-6, {}, kLength}},  // Greek mu
    {"in", {-2, {1}, kLength}},
    {"ft", {-2, {1, 1}, kLength}},
    {"mil", {-5, {1}, kLength}},
    // force
    {"N", {0, {}, kForce}},
    {"mN", {-3, {}, kForce}},
    {"kN", {3, {}, kForce}},
    {"MN", {6, {}, kForce}},
    {"lbf", {0, {0, 0, 1}, kForce}},
    {"kip", {3, {0, 0, 1}, kForce}},
    {"kgf", {0, {0, 0, 0, 1}, kForce}},
    // stress and pressure
    {"Pa", {0, {}, kStress}},
    {"kPa", {3, {}, kStress}},
    {"MPa", {6, {}, kStress}},
    {"GPa", {9, {}, kStress}},
    {"mbar", {2, {}, kStress}},
    {"bar", {5, {}, kStress}},
    {"psi", {4, {-2, 0, 1}, kStress}},  // lbf / (2.54e-2 m)^2
    {"ksi", {7, {-2, 0, 1}, kStress}},
    // temperature differences
    {"K", {0, {}, kTemperature}},
    {"degC", {0, {}, kTemperature}},
    {"\xC2\xB0" "C", {0, {}, kTemperature}},
    {"degF", {0, {0, 0, 0, 0, 1, -1}, kTemperature}},
    {"\xC2\xB0" "F", {0, {0, 0, 0, 0, 1, -1}, kTemperature}},
    // plane angle
    {"rad", {0, {}, kAngle}},
    {"deg", {0, {0, 0, 0, 0, 0, 0, 1, -1}, kAngle}},
    {"\xC2\xB0", {0, {0, 0, 0, 0, 0, 0, 1, -1}, kAngle}},
    // time and mass (for a density: "7850 kg/m^3", "0.284 lb/in^3")
    {"s", {0, {}, kTime}},
    {"kg", {0, {}, kMass}},
    {"g", {-3, {}, kMass}},
    {"t", {3, {}, kMass}},
    {"lb", {0, {0, 0, 0, 0, 0, 0, 0, 0, 1}, kMass}},
    {"slug", {2, {-1, -1, 1}, kMass}},  // lbf s^2 / ft
};

// The units a system may be declared in.
constexpr const char* kLengthUnits[] = {"m", "mm", "cm", "um", "in", "ft"};
constexpr const char* kForceUnits[] = {"N", "kN", "MN", "lbf", "kip"};
constexpr int kLengthUnitCount = sizeof kLengthUnits / sizeof kLengthUnits[0];
constexpr int kForceUnitCount = sizeof kForceUnits / sizeof kForceUnits[0];

const Unit* find_unit(const std::string& symbol) {
    for (const Unit& u : kUnits)
        if (symbol == u.symbol) return &u;
    return nullptr;
}

Factor one() { return Factor{0, {}, {0, 0, 0, 0, 0}}; }

// a * b^n.
void multiply(Factor& a, const Factor& b, int n) {
    a.pow10 += b.pow10 * n;
    for (int c = 0; c < kConstantCount; ++c) a.exps[c] += b.exps[c] * n;
    a.dim.length += b.dim.length * n;
    a.dim.force += b.dim.force * n;
    a.dim.temperature += b.dim.temperature * n;
    a.dim.angle += b.dim.angle * n;
    a.dim.time += b.dim.time * n;
}

bool same(const Dimension& a, const Dimension& b) {
    return a.length == b.length && a.force == b.force && a.temperature == b.temperature &&
           a.angle == b.angle && a.time == b.time;
}

Dimension dimension_of(Quantity q) {
    switch (q) {
        case Quantity::dimensionless: return {0, 0, 0, 0, 0};
        case Quantity::length: return kLength;
        case Quantity::stress: return kStress;
        case Quantity::force: return kForce;
        case Quantity::force_per_length: return {-1, 1, 0, 0, 0};
        case Quantity::moment: return kForce;
        case Quantity::rotation: return kAngle;
        case Quantity::rotational_stiffness: return {0, 1, 0, -1, 0};
        case Quantity::per_temperature: return {0, 0, -1, 0, 0};
        case Quantity::temperature: return kTemperature;
        case Quantity::foundation_modulus: return {-3, 1, 0, 0, 0};
        case Quantity::mass_density: return {-4, 1, 0, 0, 2};
        case Quantity::angle: return kAngle;
        case Quantity::pressure_gradient: return {-3, 1, 0, 0, 0};
        case Quantity::total_moment: return {1, 1, 0, 0, 0};
    }
    return {0, 0, 0, 0, 0};
}

// Whether a unit of dimension d measures q. A radian is a ratio of lengths:
// a rotation may be given without "rad", a stiffness per unit length
// without "/rad".
bool measures(const Dimension& d, Quantity q) {
    const Dimension want = dimension_of(q);
    if (same(d, want)) return true;
    if (q == Quantity::rotation || q == Quantity::rotational_stiffness) {
        Dimension without = want;
        without.angle = 0;
        return same(d, without);
    }
    return false;
}

// The byte length of a symbol's character at s, or 0 where a symbol ends:
// letters, the micro sign, mu and the degree sign.
std::size_t symbol_char(const char* s) {
    const unsigned char c = static_cast<unsigned char>(*s);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return 1;
    if (c == 0xC2 && (s[1] == '\xB5' || s[1] == '\xB0')) return 2;
    if (c == 0xCE && s[1] == '\xBC') return 2;
    return 0;
}

bool is_space(char c) { return c == ' ' || c == '\t'; }

// A unit expression: symbols with powers ("mm^2", "mm2", "mm²"), joined by
// '*', '.', the middle dot or a space, and '/' for the next symbol's
// inverse; "1/K" for a pure inverse.
bool parse_unit(const std::string& text, Factor& out, std::string& why) {
    out = one();
    const char* s = text.c_str();
    int sign = 1;
    bool expect_symbol = true;
    if (s[0] == '1' && s[1] == '/') {
        s += 2;
        sign = -1;
    }
    while (true) {
        while (is_space(*s)) ++s;
        if (*s == '\0') break;
        if (!expect_symbol) {
            // A separator, or a space already skipped.
            if (*s == '*' || *s == '.') {
                ++s;
            } else if (s[0] == '\xC2' && s[1] == '\xB7') {
                s += 2;
            } else if (*s == '/') {
                ++s;
                sign = -1;
            }
            while (is_space(*s)) ++s;
        }
        const char* begin = s;
        while (std::size_t n = symbol_char(s)) s += n;
        if (s == begin) {
            why = "\"" + text + "\" is not a unit";
            return false;
        }
        const std::string symbol(begin, s);
        const Unit* unit = find_unit(symbol);
        if (unit == nullptr) {
            why = "unknown unit \"" + symbol + "\"";
            return false;
        }
        int power = 1;
        if (*s == '^' || (*s >= '0' && *s <= '9')) {
            if (*s == '^') ++s;
            const bool negative = *s == '-';
            if (negative) ++s;
            if (*s < '1' || *s > '9' || (s[1] >= '0' && s[1] <= '9')) {
                why = "\"" + text + "\": a power is one digit, 1 to 9";
                return false;
            }
            power = (negative ? -1 : 1) * (*s - '0');
            ++s;
        } else if (s[0] == '\xC2' && (s[1] == '\xB2' || s[1] == '\xB3')) {
            power = s[1] == '\xB2' ? 2 : 3;
            s += 2;
        }
        multiply(out, unit->factor, sign * power);
        sign = 1;
        expect_symbol = false;
    }
    if (expect_symbol && sign == 1) {
        why = "no unit";
        return false;
    }
    return true;
}

// The number at the start of a quantity, as written: its decimal digits and
// its exponent apart, so that a power of ten joins the exponent.
bool split_number(const char* s, std::string& digits, long& exponent, const char*& end) {
    const char* p = s;
    digits.clear();
    if (*p == '+' || *p == '-') digits += *p++;
    bool any = false;
    while (*p >= '0' && *p <= '9') { digits += *p++; any = true; }
    if (*p == '.') {
        digits += *p++;
        while (*p >= '0' && *p <= '9') { digits += *p++; any = true; }
    }
    if (!any) return false;
    exponent = 0;
    if ((*p == 'e' || *p == 'E') &&
        ((p[1] >= '0' && p[1] <= '9') ||
         ((p[1] == '+' || p[1] == '-') && p[2] >= '0' && p[2] <= '9'))) {
        ++p;
        const bool negative = *p == '-';
        if (*p == '+' || *p == '-') ++p;
        while (*p >= '0' && *p <= '9') {
            // Far past any double's range: the value is 0 or infinite
            // either way.
            if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
            ++p;
        }
        if (negative) exponent = -exponent;
    }
    end = p;
    return true;
}

double read_shifted(const std::string& digits, long exponent) {
    const std::string text = digits + "e" + std::to_string(exponent);
    return scan_real(text.c_str()).value;
}

double power(double c, int n) {
    double r = 1;
    for (int i = 0; i < (n < 0 ? -n : n); ++i) r *= c;
    return r;
}

double power_of_ten(int p) {
    // 1e0 .. 1e22 are exact doubles.
    if (p >= 0 && p <= 22) return power(10.0, p);
    if (p < 0 && p >= -22) return 1.0 / power(10.0, -p);
    return std::pow(10.0, p);
}

// The ratio of a unit to the declared system's unit of the same dimension.
Factor ratio_to_system(const Factor& unit, const Dimension& d, const UnitSystem& system) {
    Factor r = unit;
    multiply(r, find_unit(kLengthUnits[system.length])->factor, -d.length);
    multiply(r, find_unit(kForceUnits[system.force])->factor, -d.force);
    return r;
}

// Multiplies by the constants' powers: numerators first, then one division,
// in a fixed order, so that every door gets the same double.
double apply_constants(double value, const Factor& f) {
    double up = 1, down = 1;
    for (int c = 0; c < kConstantCount; ++c) {
        if (f.exps[c] > 0) up *= power(kConstants[c], f.exps[c]);
        if (f.exps[c] < 0) down *= power(kConstants[c], -f.exps[c]);
    }
    if (up != 1) value *= up;
    if (down != 1) value /= down;
    return value;
}

const char* dimension_words(const Dimension& d) {
    const Quantity named[] = {Quantity::length, Quantity::stress, Quantity::force,
                              Quantity::force_per_length, Quantity::rotation,
                              Quantity::rotational_stiffness, Quantity::per_temperature,
                              Quantity::temperature, Quantity::foundation_modulus,
                              Quantity::mass_density, Quantity::total_moment,
                              Quantity::dimensionless};
    for (Quantity q : named)
        if (same(d, dimension_of(q))) return quantity_words(q);
    return "no plate quantity";
}

}  // namespace

int find_length_unit(const std::string& name) {
    for (int i = 0; i < kLengthUnitCount; ++i)
        if (name == kLengthUnits[i]) return i;
    return -1;
}

int find_force_unit(const std::string& name) {
    for (int i = 0; i < kForceUnitCount; ++i)
        if (name == kForceUnits[i]) return i;
    return -1;
}

const char* length_unit_name(int index) {
    return index >= 0 && index < kLengthUnitCount ? kLengthUnits[index] : "";
}

const char* force_unit_name(int index) {
    return index >= 0 && index < kForceUnitCount ? kForceUnits[index] : "";
}

const char* length_unit_names() { return "m, mm, cm, um, in, ft"; }
const char* force_unit_names() { return "N, kN, MN, lbf, kip"; }

std::string unit_label(Quantity q, const UnitSystem& system) {
    if (!has_units(system)) return std::string();
    const std::string l = length_unit_name(system.length), f = force_unit_name(system.force);
    switch (q) {
        case Quantity::dimensionless: return std::string();
        case Quantity::length: return l;
        case Quantity::stress: return f + "/" + l + "^2";
        case Quantity::force: return f;
        case Quantity::force_per_length: return f + "/" + l;
        case Quantity::moment: return f + "*" + l + "/" + l;
        case Quantity::rotation: return "rad";
        case Quantity::rotational_stiffness: return f + "*" + l + "/" + l + "/rad";
        case Quantity::per_temperature: return "1/K";
        case Quantity::temperature: return "K";
        case Quantity::foundation_modulus: return f + "/" + l + "^3";
        case Quantity::mass_density: return f + "*s^2/" + l + "^4";
        case Quantity::angle: return "deg";
        case Quantity::pressure_gradient: return f + "/" + l + "^3";
        case Quantity::total_moment: return f + "*" + l;
    }
    return std::string();
}

const char* quantity_words(Quantity q) {
    switch (q) {
        case Quantity::dimensionless: return "a plain number";
        case Quantity::length: return "a length (m, mm, in, ...)";
        case Quantity::stress: return "a stress or pressure (MPa, N/mm^2, psi, ...)";
        case Quantity::force: return "a force (N, kN, lbf, ...)";
        case Quantity::force_per_length: return "a force per unit length (N/mm, lbf/in, ...)";
        case Quantity::moment: return "a moment per unit length (N*mm/mm, ...)";
        case Quantity::rotation: return "an angle (rad, deg)";
        case Quantity::rotational_stiffness:
            return "a moment per unit length per radian (N*mm/mm/rad, ...)";
        case Quantity::per_temperature: return "a thermal expansion (1/K)";
        case Quantity::temperature: return "a temperature difference (K, degC)";
        case Quantity::foundation_modulus:
            return "a foundation modulus, pressure per unit deflection (N/mm^3, MPa/mm, ...)";
        case Quantity::mass_density: return "a mass density (kg/m^3, g/cm^3, lb/in^3, ...)";
        case Quantity::angle: return "an angle (deg, rad; a bare number is in degrees)";
        case Quantity::pressure_gradient:
            return "a pressure per unit length (N/mm^3, kPa/m, psi/in, ...)";
        case Quantity::total_moment: return "a moment (N*mm, kN*m, lbf*in, ...)";
    }
    return "";
}

bool convert_quantity(const std::string& text, Quantity q, const UnitSystem& system, double& out,
                      std::string& why) {
    const char* s = text.c_str();
    while (is_space(*s)) ++s;
    std::string digits;
    long exponent = 0;
    const char* rest = nullptr;
    if (!split_number(s, digits, exponent, rest)) {
        why = "\"" + text + "\" does not begin with a number";
        return false;
    }
    std::string unit_text(rest);
    while (!unit_text.empty() && is_space(unit_text.back())) unit_text.pop_back();
    std::size_t lead = 0;
    while (lead < unit_text.size() && is_space(unit_text[lead])) ++lead;
    unit_text.erase(0, lead);
    if (unit_text.empty()) {
        if (!has_units(system)) {
            // A case in consistent units takes numbers, not text.
            why = "is a string, not a number (a value with its unit, \"12 mm\", needs [units])";
            return false;
        }
        if (q != Quantity::dimensionless && q != Quantity::rotation && q != Quantity::angle) {
            why = "\"" + text + "\" has no unit: " + quantity_words(q) + " was expected";
            return false;
        }
        out = read_shifted(digits, exponent);
        return true;
    }
    Factor unit;
    if (!parse_unit(unit_text, unit, why)) {
        why = "\"" + text + "\": " + why;
        return false;
    }
    if (!measures(unit.dim, q)) {
        why = "\"" + text + "\": " + unit_text + " is " + dimension_words(unit.dim) + ", not " +
              quantity_words(q);
        return false;
    }
    if (!has_units(system)) {
        why = "\"" + text + "\" has a unit, but the case declares no [units] (length and force)";
        return false;
    }
    Factor r = ratio_to_system(unit, unit.dim, system);
    // An angle around the plate is held in degrees, whatever it was given
    // in: "30 deg" is 30 exactly (the degree's pi/180 cancels), "1 rad"
    // 180/pi.
    if (q == Quantity::angle) multiply(r, find_unit("deg")->factor, -1);
    out = apply_constants(read_shifted(digits, exponent + r.pow10), r);
    return true;
}

double factor_from_si(Quantity q, const UnitSystem& system) {
    if (!has_units(system)) return 1;
    const Dimension d = dimension_of(q);
    const Factor r = ratio_to_system(one(), d, system);
    return apply_constants(power_of_ten(r.pow10), r);
}

}  // namespace platebend
