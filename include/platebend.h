/* SPDX-License-Identifier: MIT */
/*
 * platebend: bending of thin circular and annular plates under an
 * axisymmetric load.
 *
 * Two ways in:
 *
 *  - main1() reads "IN_FM.txt" from the current directory, solves the plate
 *    and writes the table "OUT_M.xls" beside it. It reports nothing: after it
 *    returns, "OUT_M.xls" holds the complete table of that call or does not
 *    exist.
 *
 *  - The platebend_* functions do the same with explicit paths, or solve a
 *    plate in memory, and return a status (0 on success).
 *
 * Every function is reentrant: calls on different data may run on any number
 * of threads at once. Since 1.3 the calls of many plates (platebend_solve_many,
 * platebend_model_solve_many) start threads of their own, and end them
 * before they return. Each call runs in IEEE default arithmetic (round to
 * nearest, no traps, no flush-to-zero) and gives the caller its own
 * floating-point settings back. No function throws or aborts.
 *
 * Calling convention: on 32-bit Windows every platebend_* function is
 * __stdcall (PLATEBEND_CALL), so that office macros can Declare it; all names
 * are exported undecorated. main1 is cdecl with no arguments, which a
 * stdcall declaration calls the same way. Elsewhere there is one convention.
 */
#ifndef PLATEBEND_H
#define PLATEBEND_H

#include <stddef.h>
#include <stdint.h>

/* The version of this header. platebend_version_number() gives the
 * library's, which may be newer: everything of an older header stays. The
 * header grows by addition only: a minor version adds functions, statuses,
 * support codes and fields at the end of a struct that carries its size;
 * no name, number, layout or meaning of an earlier version changes. */
#define PLATEBEND_VERSION_MAJOR 1
#define PLATEBEND_VERSION_MINOR 6
#define PLATEBEND_VERSION_PATCH 0
/* MAJOR * 10000 + MINOR * 100 + PATCH: 10600 for 1.6.0. */
#define PLATEBEND_VERSION_NUMBER \
    (PLATEBEND_VERSION_MAJOR * 10000 + PLATEBEND_VERSION_MINOR * 100 + PLATEBEND_VERSION_PATCH)

#if defined(_WIN32) || defined(__CYGWIN__)
#  if defined(PLATEBEND_BUILDING)
#    define PLATEBEND_API __declspec(dllexport)
#  else
#    define PLATEBEND_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__)
#  define PLATEBEND_API __attribute__((visibility("default")))
#else
#  define PLATEBEND_API
#endif

#if defined(_WIN32) && !defined(_WIN64)
#  define PLATEBEND_CALL __stdcall
#else
#  define PLATEBEND_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Status ------------------------------------------------------------ *
 *
 * The numbers never change. Later versions add statuses after the last one
 * here; a caller should treat any status it does not know as a failure and
 * show platebend_status_text() for it. */

enum platebend_status {
    PLATEBEND_OK = 0,
    PLATEBEND_INPUT_UNREADABLE = 1,    /* the input file cannot be opened or read */
    PLATEBEND_UNKNOWN_EDGE_KIND = 2,   /* edge_kind is not 0, 1 or 2 */
    PLATEBEND_STEP_COUNT_OVERFLOW = 3, /* 10 x ndiv does not fit a 32-bit integer */
    PLATEBEND_INVALID_ARGUMENT = 4,    /* NULL where a pointer is required, a bad size */
    PLATEBEND_ROW_COUNT_TOO_SMALL = 5, /* rows given, but fewer than platebend_row_count */
    PLATEBEND_OUTPUT_NOT_REGULAR = 6,  /* the output path names a directory or device */
    PLATEBEND_OUTPUT_FAILED = 7,       /* the table could not be written or put in place */
    PLATEBEND_OUT_OF_MEMORY = 8,
    PLATEBEND_INTERNAL_ERROR = 9,      /* a fault in the library itself */
    PLATEBEND_INVALID_CASE = 10,       /* a case value missing or out of range, or a case file
                                          that is not one: see the findings */
    PLATEBEND_PLATE_NOT_HELD = 11,     /* a case with no edge held against deflection */
    PLATEBEND_OUTPUT_LINK_REFUSED = 12, /* the output path is (or passes through) a symbolic link
                                          of another user; it was left alone */
    PLATEBEND_RESULT_NOT_FINITE = 13,  /* since 1.2: the solution overflowed (an infinity or NaN
                                          where a checked model should give numbers); nothing
                                          was written */
    PLATEBEND_CANCELLED = 14,          /* since 1.2: the options' cancel function asked to stop */
    PLATEBEND_PRECISION_LOST = 15,     /* since 1.3: the general solver's closed forms cancel
                                          beyond what double can resolve (a load against a
                                          held edge within a hair of it): no error estimate
                                          could be vouched for; nothing was written */
    PLATEBEND_NOT_ACCURATE = 16,       /* since 1.3: the numerical solver could not reach its
                                          stated accuracy and refused; the result's message
                                          says why */
    PLATEBEND_NOT_CONVERGED = 17       /* since 1.3: a numerical solution (large deflection) did not
                                          converge: no answer is given */
};

/* One line for a person; never NULL (an unknown status says so). */
PLATEBEND_API const char* PLATEBEND_CALL platebend_status_text(int status);

/* The library's version, "MAJOR.MINOR.PATCH" (the project's version). */
PLATEBEND_API const char* PLATEBEND_CALL platebend_version(void);

/* The library's version as PLATEBEND_VERSION_NUMBER spells it (10600). */
PLATEBEND_API int PLATEBEND_CALL platebend_version_number(void);

/* ---- The plate ----------------------------------------------------------- */

/* The nine values of an IN_FM.txt, in its line order. */
typedef struct platebend_plate {
    int32_t load_kind; /* 1: pressure q; anything else: total load P */
    int32_t edge_kind; /* 0: slope 0 at both edges; 1: radial moment 0 inside,
                          slope 0 outside; 2: slope 0 inside, radial moment 0
                          outside */
    double e, nu, h, load, r1, r2; /* Young's modulus, Poisson's ratio,
                                      thickness, q or P, inner and outer radius */
    int32_t ndiv;      /* table rows; 10 x ndiv integration steps */
} platebend_plate;

/* Reads an IN_FM.txt with exactly main1's rules (lenient: "10 mm" reads as
 * 10, an empty cell as 0). Validates nothing. On failure *plate is left as
 * it was. */
PLATEBEND_API int PLATEBEND_CALL platebend_read_file(const char* path, platebend_plate* plate);

/* ---- Strict checks ------------------------------------------------------- */

/* One finding of the strict checks: an error (the plate can only give a
 * meaningless table) or a warning (the run goes on, but look). */
typedef struct platebend_diagnostic {
    int32_t line;      /* line of IN_FM.txt, counted from 1 (2 to 10) */
    int32_t field;     /* 0 load kind ... 8 division count, in line order;
                          -1 for the file as a whole (encoding, line ends) */
    int32_t is_error;  /* 1 error, 0 warning */
    char text[2048];   /* e.g. "\"5\" is not 0, 1 or 2"; warnings begin "warning: ".
                          Holds the longest message (a 199-byte cell quoted
                          with every byte escaped, twice) whole. */
} platebend_diagnostic;

/* At most this many findings come from one check. */
#define PLATEBEND_MAX_DIAGNOSTICS 24

/* The field's name in words ("edge condition"); NULL outside 0..8. */
PLATEBEND_API const char* PLATEBEND_CALL platebend_field_name(int field);

/* Checks an input file as written: its encoding and line ends, lines
 * without tabs, cells without a number, text after a number, a decimal
 * comma, values out of range. Stores
 * up to `capacity` findings in line order and the number found in *count.
 * Returns PLATEBEND_OK when the file was checked (findings or not). Since
 * 1.2, PLATEBEND_INPUT_UNREADABLE comes with one finding (line 0, field -1)
 * giving the system's reason ("cannot read: No such file or directory"). */
PLATEBEND_API int PLATEBEND_CALL platebend_check_file(const char* path,
                                                      platebend_diagnostic* diagnostics,
                                                      size_t capacity, size_t* count);

/* The same checks on values in memory (their text is the shortest that
 * reads back as the value). */
PLATEBEND_API int PLATEBEND_CALL platebend_check_plate(const platebend_plate* plate,
                                                       platebend_diagnostic* diagnostics,
                                                       size_t capacity, size_t* count);

/* ---- Solving in memory --------------------------------------------------- */

/* One row of the solution at radius r. The first seven fields are the
 * table's columns, bit for bit what main1 prints. */
typedef struct platebend_row {
    double r, w, slope, curvature, moment_r, stress_r, pitch_error;
    double moment_t;  /* tangential moment -D (slope / r + nu curvature) */
    double stress_t;  /* 6 moment_t / h^2 */
    double stress_eq; /* sqrt(stress_r^2 - stress_r stress_t + stress_t^2), von Mises */
} platebend_row;

/* A largest value over the rows, and the radius of the first row with it. */
typedef struct platebend_extreme {
    double value;
    double r;
} platebend_extreme;

typedef struct platebend_summary {
    platebend_extreme w;         /* largest |w| */
    platebend_extreme stress_r;  /* largest |stress_r| */
    platebend_extreme stress_t;  /* largest |stress_t| */
    platebend_extreme stress_eq; /* largest stress_eq */
    double max_abs_slope;        /* largest |slope| */
    double max_abs_moment_r;     /* largest |moment_r| */
    double end_slope;            /* slope at the closing row */
    double end_moment_r;         /* radial moment at the closing row */
    /* How far the outer-edge condition is from holding: |end slope| over the
     * largest |slope| (edge kinds 0 and 1), |end moment_r| over the largest
     * |moment_r| (edge kind 2); 0 when the end value is exactly 0. */
    double edge_residual;
    int64_t row_count;           /* rows of the solution: max(ndiv, 0) + 1 */
    /* Newton updates computed: with main1's method those of its ten that
     * were needed (once an iterate repeats bit for bit, the rest repeat
     * exactly and are not computed); with the converge option those made. */
    int32_t iterations;
    int32_t converged;           /* 1 if edge_residual met the tolerance (either method) */
} platebend_summary;

/* Reports `done` of `total` integrations across the plate. */
typedef void(PLATEBEND_CALL* platebend_progress_fn)(void* context, int done, int total);

/* Since 1.2: asked during a long call, a few milliseconds apart, whether to
 * stop; nonzero stops the call with PLATEBEND_CANCELLED. */
typedef int(PLATEBEND_CALL* platebend_cancel_fn)(void* context);

typedef struct platebend_options {
    size_t size;                    /* sizeof(platebend_options); set by init */
    platebend_progress_fn progress; /* NULL: no reports */
    void* progress_context;
    /* 0 (default): main1's method, ten Newton updates whose derivative
     * for edge kind 1 holds the curvature fixed; the rows are main1's.
     * 1: the converged solution: Newton with the exact derivative until the
     * outer-edge residual is at most `tolerance` or `max_iterations` updates
     * were made (summary.converged says which). */
    int32_t converge;
    int32_t max_iterations;         /* default 50 */
    double tolerance;               /* default 1e-12, relative like edge_residual */
    /* Since 1.2 (a caller of 1.1 passes the smaller size, and gets 1):
     * platebend_model_solve keeps every row's columns (1, the default) or
     * only the summary values (0), in memory that does not grow with the
     * divisions. */
    int32_t keep_rows;
    /* Since 1.2: NULL, or asked whether to stop, a few milliseconds apart
     * by every solver (each load step of a large deflection, the work over
     * many loads as it goes). A stopped platebend_solve
     * leaves the summary as it was and the rows unspecified; a stopped
     * platebend_model_solve gives no result. */
    platebend_cancel_fn cancel;
    void* cancel_context;
} platebend_options;

/* Sets size and the defaults (main1's method, no progress reports). */
PLATEBEND_API void PLATEBEND_CALL platebend_options_init(platebend_options* options);

/* max(ndiv, 0) + 1: the rows platebend_solve gives for this plate, the
 * sampled rows and the closing row at the outer edge. 0 for NULL. */
PLATEBEND_API size_t PLATEBEND_CALL platebend_row_count(const platebend_plate* plate);

/* Solves the plate as main1 does (or, with options.converge, to the
 * converged solution) and gives its rows and/or a summary.
 *
 * options may be NULL (main1's method); a negative or NaN tolerance or a
 * negative max_iterations is an invalid argument. rows may be NULL: then only the
 * summary is filled, in memory that does not grow with ndiv. Otherwise
 * row_count must be at least platebend_row_count(plate). summary may be
 * NULL. Refuses (PLATEBEND_UNKNOWN_EDGE_KIND, PLATEBEND_STEP_COUNT_OVERFLOW)
 * what main1 refuses; validates nothing else. */
PLATEBEND_API int PLATEBEND_CALL platebend_solve(const platebend_plate* plate,
                                                 const platebend_options* options,
                                                 platebend_row* rows, size_t row_count,
                                                 platebend_summary* summary);

/* Since 1.2: a number as every summary shows it: six significant digits,
 * plain from 1e-4 up to 1e7 ("200000", "1.1508", "0.00751907"), with an
 * exponent beyond ("1e-09"); "0", "nan", "inf", "-inf". Writes it with its
 * NUL into text (32 bytes always suffice). PLATEBEND_INVALID_ARGUMENT for a
 * NULL text or a size it does not fit (text then holds "" if size > 0). */
PLATEBEND_API int PLATEBEND_CALL platebend_number_text(double value, char* text, size_t size);

/* Since 1.2: the method of a solve and its Newton updates as the summaries
 * say it: "main1's shooting, Newton updates computed: 4 of 10 (the rest
 * repeat exactly)", or with options.converge "converged solution, Newton
 * updates computed: 1 (tolerance 1e-12 met)". options as given to
 * platebend_solve (NULL: main1's method). Writes it with its NUL into text
 * (128 bytes always suffice); PLATEBEND_INVALID_ARGUMENT for a NULL summary
 * or text, options platebend_solve refuses, or a size it does not fit. */
PLATEBEND_API int PLATEBEND_CALL platebend_method_text(const platebend_summary* summary,
                                                       const platebend_options* options,
                                                       char* text, size_t size);

/* Since 1.2: where a solved plate leaves the theory's limits. Warnings
 * (is_error 0, field 4 for the thickness or -1, the text beginning
 * "warning: "): the thickness above a tenth of the radial span (thin-plate
 * theory misses the shear deflection), the largest |w| above a quarter of
 * the thickness (small-deflection theory misses the membrane action); each
 * names the model that fits better. And (field -1) an outer-edge residual
 * above 1e-6 that did not meet the tolerance: main1's method leaves edge
 * kind 1 there. Returns PLATEBEND_OK when checked. */
PLATEBEND_API int PLATEBEND_CALL platebend_check_solution(const platebend_plate* plate,
                                                          const platebend_summary* summary,
                                                          platebend_diagnostic* diagnostics,
                                                          size_t capacity, size_t* count);

/* Since 1.4: what kind finding i of platebend_check_solution (for the same
 * plate and summary) is, for a program to act on, as a model's messages
 * carry their codes: "thick_plate" (the thickness above a tenth of the
 * radial span), "large_deflection" (the largest |w| above a quarter of the
 * thickness), "edge_residual" (the outer-edge condition not met); NULL past
 * the last finding or for a NULL argument. Later versions add codes. */
PLATEBEND_API const char* PLATEBEND_CALL platebend_check_solution_code(
    const platebend_plate* plate, const platebend_summary* summary, size_t i);

/* Since 1.6: platebend_check_solution and its codes for many solved plates
 * in one call (the outcome of platebend_solve_many), for a binding to which
 * a call per plate costs more than the check. Each finding of each plate i
 * whose statuses[i] is PLATEBEND_OK (statuses may be NULL: every plate), in
 * plate order and each plate's findings in their order, is one record of
 * the text: i in decimal, a TAB, the finding's code
 * (platebend_check_solution_code), a TAB, its text as
 * platebend_check_solution gives it ("warning: ..."), a NUL. *written gets
 * the text's size in bytes (0: no findings). The text is written when it
 * fits `capacity` (text may be NULL with capacity 0: the size alone);
 * otherwise nothing is written: ask again with room for *written bytes.
 * PLATEBEND_OK, or PLATEBEND_INVALID_ARGUMENT for NULL plates or summaries
 * with a count, a NULL written, or a NULL text with a capacity. */
PLATEBEND_API int PLATEBEND_CALL platebend_check_solutions(const platebend_plate* plates,
                                                           const platebend_summary* summaries,
                                                           const int32_t* statuses, size_t count,
                                                           char* text, size_t capacity,
                                                           size_t* written);

/* ---- Any annular or solid plate: supports and loads ----------------------
 *
 * Linear thin-plate theory, D = E h^3 / (12 (1 - nu^2)), w positive in the
 * direction of the load. Solved in closed form (no discretisation); the rows
 * sample the solution. */

enum platebend_support {
    PLATEBEND_FREE = 0,             /* radial moment 0; shear = the ring load on the edge */
    PLATEBEND_SIMPLY_SUPPORTED = 1, /* w = 0, radial moment 0 */
    PLATEBEND_CLAMPED = 2,          /* w = 0, slope 0 */
    PLATEBEND_GUIDED = 3,           /* slope 0, moves freely; shear = the ring load on the edge */
    PLATEBEND_ELASTIC = 4           /* since 1.2, models only: w held, the rotation resisted by
                                       a spring of "edge.*.stiffness" */
};

typedef struct platebend_case {
    double inner_radius;   /* 0: a solid plate (inner_support is ignored) */
    double outer_radius;
    double thickness;
    double youngs_modulus;
    double poisson_ratio;  /* in (-1, 0.5] */
    int32_t inner_support; /* a platebend_support */
    int32_t outer_support;
    double pressure;       /* uniform pressure q on pressure_from <= r <= outer_radius */
    double pressure_from;  /* inner_radius <= pressure_from <= outer_radius when pressure != 0 */
    double ring_load;      /* total force P on the circle of radius ring_radius */
    double ring_radius;    /* inner_radius <= ring_radius < outer_radius, > 0, when ring_load != 0 */
    int32_t divisions;     /* rows at inner + k (outer - inner) / divisions, k = 0 .. divisions */
} platebend_case;

/* Sets the defaults: no load, pressure_from = ring_radius = 0, 100 divisions,
 * both edges free; the geometry and material are zero (to be set). */
PLATEBEND_API void PLATEBEND_CALL platebend_case_init(platebend_case* c);

/* The support's name as the TOML case files write it ("simply-supported");
 * NULL for an unknown value. */
PLATEBEND_API const char* PLATEBEND_CALL platebend_support_name(int support);

/* One row of a case's solution. At a ring load's radius the shear jumps;
 * the row there gives the value just outside it. */
typedef struct platebend_case_row {
    double r, w, slope, moment_r, moment_t, shear, stress_r, stress_t, stress_eq;
} platebend_case_row;

/* What an edge gives the plate. Forces are positive against the load. */
typedef struct platebend_edge_reaction {
    int32_t support;         /* the edge's support; -1 for the centre of a solid plate */
    double force_per_length; /* the support's force per unit length of the edge (0 when free
                                or guided: a guided edge holds the slope, not the deflection) */
    double force;            /* that force times the edge's length, 2 pi r */
    double moment;           /* radial moment at the edge where the slope is held (clamped,
                                guided); 0 elsewhere */
} platebend_edge_reaction;

typedef struct platebend_case_summary {
    platebend_extreme w;         /* largest |w| */
    platebend_extreme stress_eq; /* largest stress_eq */
    int32_t governing;           /* at that row: 0 the radial stress is the larger in size,
                                    1 the tangential */
    platebend_extreme stress_r;  /* largest |stress_r| */
    platebend_extreme stress_t;  /* largest |stress_t| */
    platebend_edge_reaction inner, outer;
    double total_load;           /* q pi (outer^2 - pressure_from^2) + P */
    /* |inner.force + outer.force - total_load| over the largest of their sizes;
     * 0 when all are 0. */
    double balance_residual;
    /* Estimated rounding error of the rows: the largest difference from a
     * recomputation in wider arithmetic, over each quantity's largest size
     * across the plate, scaled to the precision delivered. NaN where no
     * wider type exists. */
    double error_estimate;
    int64_t row_count;
} platebend_case_summary;

/* Checks a case: every finding with field -1 and line 0, its text naming
 * the value ("outer_radius 0 is not greater than inner_radius 57"). Returns
 * PLATEBEND_OK when the case was checked (findings or not). */
PLATEBEND_API int PLATEBEND_CALL platebend_check_case(const platebend_case* c,
                                                      platebend_diagnostic* diagnostics,
                                                      size_t capacity, size_t* count);

/* divisions + 1 for a valid division count; 0 otherwise or for NULL. */
PLATEBEND_API size_t PLATEBEND_CALL platebend_case_row_count(const platebend_case* c);

/* Solves a case: the rows into `rows` (NULL: none; otherwise at least
 * platebend_case_row_count of them) and/or the summary (may be NULL).
 * PLATEBEND_INVALID_CASE or PLATEBEND_PLATE_NOT_HELD for what
 * platebend_check_case reports; then nothing is written. */
PLATEBEND_API int PLATEBEND_CALL platebend_solve_case(const platebend_case* c,
                                                      platebend_case_row* rows, size_t row_count,
                                                      platebend_case_summary* summary);

/* ---- Models and results (since 1.2) -----------------------------------------
 *
 * A model is a plate with its supports and loads, built by the setters or
 * read from a case file (TOML); solving it gives a result that holds its
 * columns and summary values by name, and its warnings. Both are opaque and
 * grow with the library: later versions add keys, columns, values and
 * statuses, never remove or renumber them.
 *
 * Defaults (the case file's and the setters'): no load; a pressure acts from
 * the inner radius outwards unless "load.pressure_from" is set; 100
 * divisions. Nothing else is assumed: the geometry, the material and each
 * edge's support must be set (a solid plate, inner radius 0, needs no inner
 * support), and a missing one is a finding naming its key.
 *
 * Keys, as the case file writes them (see platebend_model_key_name; what
 * each one is, its unit and its default: `platebend solve --help` and
 * docs/case-file.md):
 *   "title"                                              text
 *   "plate.inner_radius" "plate.outer_radius" "plate.thickness"
 *   "plate.youngs_modulus" "plate.poisson_ratio"
 *   "plate.thermal_expansion"                            numbers
 *   "plate.material"                                     text: a material's name
 *   "support.inner" "support.outer"                      text: free,
 *                   simply-supported, clamped, guided, elastic
 *   "load.pressure" "load.pressure_from" "load.ring_load" "load.ring_radius"
 *   "edge.inner.stiffness" "edge.inner.moment" "edge.inner.rotation"
 *   "edge.inner.displacement" "edge.outer.stiffness" "edge.outer.moment"
 *   "edge.outer.rotation" "edge.outer.displacement"     numbers
 *   "temperature.difference"                             a number
 *   "output.divisions"                                   a whole number
 *   "units.length"                                       text: m, mm, cm, um, in, ft
 *   "units.force"                                        text: N, kN, MN, lbf, kip
 *   "design.yield_strength" "design.safety_factor"
 *   "design.allowable_stress" "design.max_deflection"    numbers
 * and since 1.3:
 *   "analysis.theory"                                    text: thin, thick
 *   "analysis.method"                                    text: automatic, numerical
 *   "foundation.modulus"                                 a number
 *   "analysis.deflection"                                text: small, large
 *   "support.inner_in_plane" "support.outer_in_plane"    text: held, free
 *   "analysis.steps"                                     a whole number
 * and, since 1.5, for free vibration and buckling:
 *   "analysis.kind"                                      text: static, modes, buckling
 *   "analysis.modes" "analysis.nodal_diameters"          whole numbers (0 allowed)
 *   "plate.density"                                      a number (mass per volume)
 *   "in_plane.force" "in_plane.outer_force"
 *   "in_plane.inner_force" "temperature.rise"            numbers
 * and the entries of the lists, counted from 0 (the case file's [[pressure]]
 * and [[ring]] tables and the points of a thickness profile, [plate]
 * thickness = [[radius, value], ...], in their order):
 *   "pressure[N].value" "pressure[N].value_to" "pressure[N].from"
 *   "pressure[N].to"                                     a band of pressure
 *   "ring[N].load" "ring[N].radius"                      a ring load
 *   "thickness[N].radius" "thickness[N].value"           a point of a profile
 *                                                        (since 1.3)
 * and, since 1.6, loads around the circumference (angles in degrees,
 * counter-clockwise from the x axis; the rows are then a grid over r and
 * theta, with the tables edge_reactions and point_supports):
 *   "hub.moment"                                         a number (a moment)
 *   "output.angles"                                      a whole number, 4 to 3600
 *   "point_load[N].load" "point_load[N].radius" "point_load[N].angle"
 *   "point_load[N].contact_radius"                       a force on a small disc
 *   "linear_pressure[N].value_at_centre" "linear_pressure[N].gradient"
 *   "linear_pressure[N].angle"                           p0 + g r cos(theta - angle)
 *   "point_support[N].radius" "point_support[N].count"
 *   "point_support[N].angle"                             points where w = 0
 * Setting a key of entry N = platebend_model_count(m, "pressure") adds the
 * entry; platebend_model_remove takes one out (the later ones move up).
 * platebend_model_key_name lists them as "pressure[].value".
 *
 * Signs: w is positive along the load; the top face is the one a positive
 * load presses on, the bottom face the +w one; a positive moment stretches
 * the bottom face, and the stresses are the bottom face's (the top face's
 * are their negatives). An elastic edge's spring opposes its rotation:
 * Mr(b) = M0 + k w'(b) outside, Mr(a) = M0 - k w'(a) inside. A positive
 * temperature difference (bottom face hotter) curves the plate toward +w.
 */

typedef struct platebend_model platebend_model;
typedef struct platebend_result platebend_result;

/* A new empty model (nothing set); NULL when memory runs out. */
PLATEBEND_API platebend_model* PLATEBEND_CALL platebend_model_create(void);
/* Frees the model; NULL is ignored. */
PLATEBEND_API void PLATEBEND_CALL platebend_model_destroy(platebend_model* model);

/* Reads a case file (TOML) into the model, replacing what it held, and
 * checks it. The findings go to `diagnostics` (up to `capacity`; *count is
 * the number found), each with its line, field -1, and a text that begins
 * with the key ("plate.outer_radius 0 is not greater than ..."), except a
 * TOML syntax error (the parser's words) and a plate not held ("the plate
 * is not held: ..."). Returns
 * PLATEBEND_OK for a model that can be solved; PLATEBEND_INVALID_CASE with
 * the findings; PLATEBEND_INPUT_UNREADABLE when the file cannot be read, with
 * one finding (line 0) giving the system's reason. On any failure the model
 * is left as it was. */
PLATEBEND_API int PLATEBEND_CALL platebend_model_read_file(platebend_model* model,
                                                           const char* path,
                                                           platebend_diagnostic* diagnostics,
                                                           size_t capacity, size_t* count);
/* The same from text in memory (`length` bytes; need not end in NUL). */
PLATEBEND_API int PLATEBEND_CALL platebend_model_read_text(platebend_model* model,
                                                           const char* text, size_t length,
                                                           platebend_diagnostic* diagnostics,
                                                           size_t capacity, size_t* count);

/* Sets a number of the model by its key. PLATEBEND_INVALID_ARGUMENT for a
 * key that is not a number's, or a division count that is not a whole number
 * from 1 to 2147483647; ranges are checked when the model is checked or
 * solved. */
PLATEBEND_API int PLATEBEND_CALL platebend_model_set_number(platebend_model* model,
                                                            const char* key, double value);
/* Sets a text of the model (the title, a support, a unit, the material, a
 * choice of [analysis] or an in-plane support) by its key.
 * PLATEBEND_INVALID_ARGUMENT for another key or a value it does not take. */
PLATEBEND_API int PLATEBEND_CALL platebend_model_set_text(platebend_model* model,
                                                          const char* key, const char* value);
/* Since 1.5: platebend_model_set_text, and where it refuses the value
 * (PLATEBEND_INVALID_ARGUMENT) the reason in `why`, NUL-terminated and cut
 * at `capacity` bytes ("plate.material: no material \"x\" (known: ...)";
 * why may be NULL, capacity 0). Untouched on PLATEBEND_OK. */
PLATEBEND_API int PLATEBEND_CALL platebend_model_set_text_why(platebend_model* model,
                                                              const char* key, const char* value,
                                                              char* why, size_t capacity);
/* Forgets a value, as if it had never been set. */
PLATEBEND_API int PLATEBEND_CALL platebend_model_unset(platebend_model* model, const char* key);

/* The entries of a list ("pressure", "ring", "thickness"); 0 for another
 * name. */
PLATEBEND_API size_t PLATEBEND_CALL platebend_model_count(const platebend_model* model,
                                                          const char* list);
/* Takes entry `index` out of a list; PLATEBEND_INVALID_ARGUMENT if there is
 * none. */
PLATEBEND_API int PLATEBEND_CALL platebend_model_remove(platebend_model* model, const char* list,
                                                        size_t index);

/* The model's value under a key: a number (platebend_model_get_number) or a
 * text (platebend_model_get_text, valid until the model changes). Returns
 * PLATEBEND_OK, or PLATEBEND_INVALID_ARGUMENT for an unknown key or one not
 * set (a pressure's start reads as the inner radius until set). */
PLATEBEND_API int PLATEBEND_CALL platebend_model_get_number(const platebend_model* model,
                                                            const char* key, double* value);
PLATEBEND_API int PLATEBEND_CALL platebend_model_get_text(const platebend_model* model,
                                                          const char* key, const char** value);

/* The keys a model may hold: key i for i = 0, 1, ...; NULL past the last. */
PLATEBEND_API const char* PLATEBEND_CALL platebend_model_key_name(size_t i);

/* The checks of platebend_model_read_file on the model as it is now (line 0).
 * Returns PLATEBEND_OK when the model was checked, findings or not. */
PLATEBEND_API int PLATEBEND_CALL platebend_model_check(const platebend_model* model,
                                                       platebend_diagnostic* diagnostics,
                                                       size_t capacity, size_t* count);

/* Solves the model. options may be NULL (the defaults; only keep_rows
 * concerns a model). On PLATEBEND_OK *result holds the solution. When the
 * model is refused (PLATEBEND_INVALID_CASE, PLATEBEND_PLATE_NOT_HELD) *result
 * holds no rows and no values, and its messages are the findings; so it does
 * when the numerical solver refuses (PLATEBEND_NOT_ACCURATE, since 1.3), its
 * message saying why. For
 * PLATEBEND_INVALID_ARGUMENT and PLATEBEND_OUT_OF_MEMORY *result is NULL. */
PLATEBEND_API int PLATEBEND_CALL platebend_model_solve(const platebend_model* model,
                                                       const platebend_options* options,
                                                       platebend_result** result);

/* Frees the result; NULL is ignored. */
PLATEBEND_API void PLATEBEND_CALL platebend_result_destroy(platebend_result* result);

/* The rows of the solution: divisions + 1 (0 for a refused model), whether
 * or not they were kept. */
PLATEBEND_API size_t PLATEBEND_CALL platebend_result_row_count(const platebend_result* result);

/* A column of platebend_result_row_count doubles, named as in the CSV
 * header: "r", "w", "slope", "moment_r", "moment_t", "shear", "stress_r",
 * "stress_t", "stress_eq". NULL for a name the result does not hold, or when
 * the rows were not kept. Valid until the result is destroyed. Later
 * versions add columns after "stress_eq", only for models that produce
 * them. */
PLATEBEND_API const double* PLATEBEND_CALL platebend_result_column(const platebend_result* result,
                                                                   const char* name);
/* The columns it holds: name i for i = 0 .. count - 1; NULL past the last. */
PLATEBEND_API size_t PLATEBEND_CALL platebend_result_column_count(const platebend_result* result);
PLATEBEND_API const char* PLATEBEND_CALL platebend_result_column_name(const platebend_result* result,
                                                                      size_t i);

/* A summary value by name: "w_max", "w_max_r", "stress_eq_max",
 * "stress_eq_max_r", "stress_r_max", "stress_r_max_r", "stress_t_max",
 * "stress_t_max_r", "inner_force", "inner_force_per_length",
 * "inner_moment", "outer_force", "outer_force_per_length", "outer_moment",
 * "total_load", "balance_residual", "error_estimate". PLATEBEND_OK, or
 * PLATEBEND_INVALID_ARGUMENT for a name the result does not hold. Later
 * versions add values. */
PLATEBEND_API int PLATEBEND_CALL platebend_result_value(const platebend_result* result,
                                                        const char* name, double* value);
PLATEBEND_API size_t PLATEBEND_CALL platebend_result_value_count(const platebend_result* result);
PLATEBEND_API const char* PLATEBEND_CALL platebend_result_value_name(const platebend_result* result,
                                                                     size_t i);

enum platebend_severity {
    PLATEBEND_SEVERITY_WARNING = 1, /* the result stands, but look */
    PLATEBEND_SEVERITY_ERROR = 2    /* the model was refused */
};

/* The result's warnings and findings. Message i: its severity, the line of
 * the case file it concerns (0: none), the key ("" for the plate as a whole)
 * and its text, each pointer valid until the result is destroyed. Any output
 * pointer may be NULL. PLATEBEND_INVALID_ARGUMENT for i past the last. */
PLATEBEND_API size_t PLATEBEND_CALL platebend_result_message_count(const platebend_result* result);
PLATEBEND_API int PLATEBEND_CALL platebend_result_message(const platebend_result* result, size_t i,
                                                          int* severity, int* line,
                                                          const char** key, const char** text);
/* What kind of message i is, for a program to act on: "refused" (a finding
 * of the checks), "no_solution", "not_finite" (PLATEBEND_RESULT_NOT_FINITE),
 * "thick_plate" (the thickness above a tenth of the radial span),
 * "large_deflection" (the largest |w| above a quarter of the thickness),
 * "rounding" (the closed form's estimated rounding error above 1e-9),
 * "design" (a design figure that could not be found, and why); since 1.3:
 * "not_accurate" (the numerical solver's refusal), "precision_lost"
 * (PLATEBEND_PRECISION_LOST), "not_converged" (PLATEBEND_NOT_CONVERGED: the
 * large-deflection solver's refusal), "error_estimate" (a numerical or
 * large-deflection solution's estimated error above 1e-6); since 1.4:
 * "too_stretched" (the large-deflection solver's refusal of a plate that
 * acts as a membrane beyond what it resolves), and for a fixed-input plate
 * (platebend_check_solution_code) "edge_residual"; since 1.6:
 * "point_support" (the stresses at a point support's own point are
 * infinite: the largest ones given are the plate's elsewhere); NULL past
 * the last.
 * Later versions add codes. */
PLATEBEND_API const char* PLATEBEND_CALL platebend_result_message_code(
    const platebend_result* result, size_t i);

/* Since 1.4: the result's tables. Beside its rows a result holds any number
 * of named tables, each of named columns of equal length, whether or not
 * the rows were kept: "curve", the load-deflection curve of a
 * large-deflection model with "analysis.steps" (columns "load_factor",
 * "w_max", "w_max_linear", one row per step; the values
 * "curve_load_factor[k]", "curve_w_max[k]", "curve_w_max_linear[k]" hold
 * the same numbers); since 1.5 "modes", the modes of a model with "analysis.kind"
 * "modes" (columns "nodal_diameters", "nodal_circles", "frequency",
 * "angular_frequency", "frequency_parameter") or "buckling"
 * ("nodal_diameters", "nodal_circles", "load_factor", "parameter"), one row
 * per mode, lowest first; such a result's rows are "r" and each mode's
 * shape W(r), "mode_1", "mode_2", .... Later versions add tables, and columns after a
 * table's last, only for models that produce them.
 *
 * platebend_result_table_count: the tables held (0 for a NULL result);
 * platebend_result_table_name: table i's name, NULL past the last.
 * platebend_result_table_row_count, _column_count: the rows and columns of
 * the table of that name, 0 for a name the result does not hold (or NULL);
 * platebend_result_table_column_name: its column i, NULL past the last.
 * platebend_result_table_column: that column's row_count doubles, NULL for
 * a table or column the result does not hold (or a NULL argument). No
 * status: NULL and 0 say "not held". Every pointer is owned by the result
 * and valid until it is destroyed. */
PLATEBEND_API size_t PLATEBEND_CALL platebend_result_table_count(const platebend_result* result);
PLATEBEND_API const char* PLATEBEND_CALL platebend_result_table_name(const platebend_result* result,
                                                                     size_t i);
PLATEBEND_API size_t PLATEBEND_CALL platebend_result_table_row_count(
    const platebend_result* result, const char* table);
PLATEBEND_API size_t PLATEBEND_CALL platebend_result_table_column_count(
    const platebend_result* result, const char* table);
PLATEBEND_API const char* PLATEBEND_CALL platebend_result_table_column_name(
    const platebend_result* result, const char* table, size_t i);
PLATEBEND_API const double* PLATEBEND_CALL platebend_result_table_column(
    const platebend_result* result, const char* table, const char* column);

/* Since 1.6: what a result holds, read in one call. For a caller to whom
 * each call costs more than what it reads (an interpreter's foreign
 * function binding spends about a microsecond a crossing; the calls by name
 * make some fifty crossings for a result of 9 columns and 17 values): the
 * counts, the columns' addresses, the values and their names at once, the
 * same pointers and numbers the calls one by one give. */
typedef struct platebend_result_contents {
    size_t size;          /* sizeof(platebend_result_contents), set by the caller; later
                             versions add fields at the end */
    size_t row_count;     /* platebend_result_row_count */
    size_t column_count;  /* platebend_result_column_count */
    size_t value_count;   /* platebend_result_value_count */
    size_t message_count; /* platebend_result_message_count */
    size_t table_count;   /* platebend_result_table_count */
    size_t names_size;    /* bytes of the names' text: every column's name, then every
                             value's, each ended by its NUL */
} platebend_result_contents;

/* Fills *contents and writes, of what fits the caller's arrays:
 * columns[i], column i's doubles (platebend_result_column of column name i),
 * for i < min(column_count, column_capacity); values[i], value i, for
 * i < min(value_count, value_capacity); and the names' text into `names`
 * when its names_size bytes fit names_capacity (otherwise nothing there:
 * ask again with the room names_size says). Any array may be NULL with a
 * capacity of 0. PLATEBEND_OK; PLATEBEND_INVALID_ARGUMENT (nothing written)
 * for a NULL result or contents, a contents->size the library does not
 * know, or a NULL array with a capacity. */
PLATEBEND_API int PLATEBEND_CALL platebend_result_read(const platebend_result* result,
                                                       platebend_result_contents* contents,
                                                       const double** columns,
                                                       size_t column_capacity, double* values,
                                                       size_t value_capacity, char* names,
                                                       size_t names_capacity);

/* Since 1.3: the report of a solved model, for filing with a design review:
 * one self-contained HTML page (no network, no scripts; its style and plots
 * inline) with the inputs, the model and its assumptions, the warnings, the
 * result's values to 6 significant digits, the plots, the reactions and
 * balance, the design check where the result holds one, the library's
 * version and the SHA-256 of the case file (of the inputs as listed, for a
 * model built by setters). `result` must be the solution of `model` as it
 * is now (a result of an earlier state of the model gives a page that mixes
 * the two). Written to `path` all or nothing, as platebend_run_files writes
 * its table: the file holds the complete page or is left as it was.
 * PLATEBEND_OK; PLATEBEND_INVALID_ARGUMENT for a NULL argument, a result
 * that holds no solution (a refused model) or, since 1.5, a path ending in
 * ".pdf" (in any case): the library writes the HTML page only, and never
 * under a PDF's name; `platebend solve --report NAME.pdf` prints it to PDF
 * with a browser the library does not start. PLATEBEND_OUTPUT_LINK_REFUSED,
 * PLATEBEND_OUTPUT_NOT_REGULAR, PLATEBEND_OUTPUT_FAILED as for a table;
 * PLATEBEND_OUT_OF_MEMORY. */
PLATEBEND_API int PLATEBEND_CALL platebend_model_report(const platebend_model* model,
                                                        const platebend_result* result,
                                                        const char* path);

/* ---- Many plates per call (since 1.3) ----------------------------------------
 *
 * One call solves an array of plates on threads of its own, each plate
 * exactly as a call of its own would (the same numbers, bit for bit; only
 * the order in which they finish differs), and writes each plate's outcome
 * at its index in the caller's arrays. A plate that is refused gets its own
 * status there; the others go on. Where the platform has no threads (the
 * page's WebAssembly) every plate runs on the calling thread.
 *
 * threads: 0 for one per processor, 1 for the calling thread alone, or a
 * number; never more than there are plates, nor more than the hardware's
 * threads (a larger request is that count: threads beyond it would only
 * wait their turn). The options' cancel function
 * and progress report (plates done of `count`, while count fits an int) are
 * called on the calling thread only, a few milliseconds apart; once the
 * cancel function says stop, the plates not yet done get PLATEBEND_CANCELLED
 * and the call returns PLATEBEND_CANCELLED. Otherwise the call returns
 * PLATEBEND_OK, whatever the plates' statuses, or PLATEBEND_INVALID_ARGUMENT
 * (a NULL array where one is needed, a negative thread count, options of a
 * size the library does not know, buffers whose size overflows); then
 * nothing is written. */

/* The threads a call of `count` plates uses for `requested` (0: one per
 * processor; at most the hardware's threads and `count`); 1 where the
 * platform has none. 0 for a negative request. */
PLATEBEND_API int PLATEBEND_CALL platebend_thread_count(int requested, size_t count);

/* Solves plates[0 .. count - 1] as platebend_solve does (options as there,
 * may be NULL). statuses[i] is plate i's status. With `strict` nonzero a
 * plate with an error of platebend_check_plate is refused too: with
 * PLATEBEND_UNKNOWN_EDGE_KIND or PLATEBEND_STEP_COUNT_OVERFLOW where
 * platebend_solve refuses it, PLATEBEND_INVALID_CASE otherwise.
 * summaries (may be NULL): plate i's at summaries[i], all zero for a plate
 * not solved. rows (may be NULL): plate i's rows at rows[i * rows_per_plate];
 * a plate with more rows than that gets PLATEBEND_ROW_COUNT_TOO_SMALL. */
PLATEBEND_API int PLATEBEND_CALL platebend_solve_many(const platebend_plate* plates, size_t count,
                                                      const platebend_options* options,
                                                      int threads, int strict,
                                                      platebend_row* rows, size_t rows_per_plate,
                                                      platebend_summary* summaries,
                                                      int32_t* statuses);

/* The summary values a call of many models writes, in its order: name i
 * for i = 0, 1, ... (as platebend_result_value names them); NULL past the
 * last. Later versions add names at the end. */
PLATEBEND_API const char* PLATEBEND_CALL platebend_model_value_name(size_t i);

/* Solves models[0 .. count - 1] as platebend_model_solve does (options as
 * there, may be NULL). statuses[i] is model i's status
 * (PLATEBEND_INVALID_ARGUMENT for a NULL model). values (may be NULL):
 * model i's value k, named platebend_model_value_name(k), at
 * values[i * values_per_model + k] for k < values_per_model; NaN where its
 * result holds no such value (a refused model holds none). results (may be
 * NULL): results[i] gets model i's result, to be freed with
 * platebend_result_destroy (NULL where the status is
 * PLATEBEND_INVALID_ARGUMENT, PLATEBEND_OUT_OF_MEMORY or
 * PLATEBEND_CANCELLED); its columns are kept as options.keep_rows says.
 * Without results no rows are kept. */
PLATEBEND_API int PLATEBEND_CALL platebend_model_solve_many(
    const platebend_model* const* models, size_t count, const platebend_options* options,
    int threads, double* values, size_t values_per_model, platebend_result** results,
    int32_t* statuses);

/* ---- Files --------------------------------------------------------------- */

/* main1 with explicit paths: reads input_path, writes the table to
 * output_path all or nothing. Afterwards output_path holds the complete table
 * of this call, or, when the call fails, no table at all (an earlier one is
 * removed); a directory or device of that name is never touched.
 *
 * A symbolic link of the caller's own is followed: its final target gets the
 * table (or, on a failed call, is emptied) and the link stays. A link of
 * another user is left alone (PLATEBEND_OUTPUT_LINK_REFUSED). The table keeps
 * the old file's permission bits, and its owner and group where the process
 * may set them. Where the directory refuses the temporary file or the rename
 * but the file itself is writable, the file is rewritten in place under an
 * advisory lock; should that fail part-way, the file is left empty: then,
 * and only then, the promise is "the complete table or an empty file". */
PLATEBEND_API int PLATEBEND_CALL platebend_run_files(const char* input_path,
                                                     const char* output_path);

/* Since 1.4: the table of rows[0 .. row_count - 1] (a plate's rows from
 * platebend_solve), byte for byte as main1 writes it to OUT_M.xls: the
 * header line (CP932), then each row's first seven fields (the last row,
 * the closing one at the outer edge, its first six) as C's "%f" writes them,
 * separated by TABs, every line ending CR LF. For the rows of main1's
 * method (options.converge 0) these are the bytes of OUT_M.xls.
 * *written (may be NULL) gets the table's size in bytes. With buffer NULL
 * and size 0 only the size is asked: PLATEBEND_OK. Otherwise the table is
 * written into buffer (no NUL is added): PLATEBEND_OK when its size bytes
 * hold the whole table; PLATEBEND_INVALID_ARGUMENT when they do not (the
 * buffer's content is then unspecified, *written still the size needed),
 * for NULL rows, a row_count of 0, or a NULL buffer with a size. */
PLATEBEND_API int PLATEBEND_CALL platebend_table_text(const platebend_row* rows,
                                                      size_t row_count, char* buffer,
                                                      size_t size, size_t* written);

/* The entry existing hosts call: platebend_run_files("IN_FM.txt",
 * "OUT_M.xls") in the current directory, result ignored. */
PLATEBEND_API void main1(void);

#ifdef __cplusplus
}
#endif

#endif /* PLATEBEND_H */
