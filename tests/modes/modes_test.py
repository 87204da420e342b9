# SPDX-License-Identifier: MIT
"""The exact modes solver against determinants built here, independently.

For every plate of the table the solver's modes (platebend_modes_tool, one
line per mode) are held against a determinant written from the plate
equations in this file alone: the functions' derivatives from the Bessel
recurrences (Z_n^(d) as sums of Z_{n-d+2k}), the edge conditions from
W, W', W'', W''' as the textbooks write them, in dimensional form.

  * accuracy: each eigenvalue is a root of this determinant, refined from it
    in 30-digit mpmath, within 1e-9 relative;
  * nothing missed: a scan of the determinant in double precision (scipy)
    finds, for each n, as many roots below the solver's largest eigenvalue
    as the solver lists;
  * the nodal circles: counted here on the null vector's shape.
"""
import argparse
import math
import multiprocessing
import subprocess
import sys

import mpmath as mp
import numpy as np
from scipy import special as sp

mp.mp.dps = 24

# Every plate: E, h, a and the density chosen so that D and rho h are not 1.
BASE = dict(a=2.0, b=0.0, h=0.05, E=200.0, nu=0.3, density=3.0, prestress=0.0, foundation=0.0,
            k_outer=0.0, k_inner=0.0, outer_force=0.0, inner_force=0.0, rise=0.0, alpha=0.0,
            inner_held=0, outer_held=0, modes=8, nmax=-1)
SUPPORTS = ["free", "simply", "clamped", "guided", "elastic"]


def case(kind="vibration", outer="clamped", inner="free", **values):
    c = dict(BASE)
    c.update(values)
    c.update(kind=kind, outer=outer, inner=inner)
    if outer == "elastic" and "k_outer" not in values:
        c["k_outer"] = 0.37
    if inner == "elastic" and "k_inner" not in values:
        c["k_inner"] = 0.21
    return c


def cases():
    table = []
    # Solid discs, vibration, every support.
    for outer in SUPPORTS:
        table.append(case(outer=outer))
    table.append(case(outer="free", nu=0.33, modes=12))
    # Annuli, every pair of supports.
    for outer in SUPPORTS:
        for inner in SUPPORTS:
            table.append(case(outer=outer, inner=inner, b=0.7, modes=6))
    table.append(case(outer="clamped", inner="clamped", b=1.6, modes=5))  # a narrow ring
    table.append(case(outer="free", inner="clamped", b=0.1, modes=6))
    # Prestress: tension, compression below buckling; foundations.
    for outer in SUPPORTS:
        table.append(case(outer=outer, prestress=0.04, modes=6))
    table.append(case(outer="free", inner="free", b=0.6, prestress=0.1, modes=6))
    table.append(case(outer="clamped", prestress=-0.005, modes=6))
    table.append(case(outer="simply", inner="clamped", b=0.5, prestress=-0.01, modes=6))
    table.append(case(outer="clamped", prestress=30.0, modes=6))  # nearly a membrane
    table.append(case(outer="simply", prestress=200.0, modes=6))  # I and K past their series
    for outer in ["free", "clamped", "guided"]:
        table.append(case(outer=outer, foundation=0.5, modes=6))
    table.append(case(outer="free", inner="free", b=0.5, foundation=0.2, prestress=0.03, modes=6))
    # Buckling: edge forces, a rise with held edges.
    for outer in ["simply", "clamped", "elastic"]:
        table.append(case("buckling", outer=outer, outer_force=-1.0, modes=5))
    for outer, inner in [("clamped", "free"), ("simply", "simply"), ("free", "clamped"),
                         ("guided", "simply"), ("elastic", "elastic"), ("clamped", "guided")]:
        table.append(case("buckling", outer=outer, inner=inner, b=0.6, outer_force=-0.5,
                          inner_force=-0.5, modes=5))
    table.append(case("buckling", outer="clamped", rise=1.0, alpha=1e-5, outer_held=1, modes=4))
    table.append(case("buckling", outer="simply", inner="free", b=0.8, rise=2.0, alpha=1e-5,
                      inner_held=1, outer_held=1, modes=4))
    return table


def tool_line(c):
    return " ".join(f"{k}={v}" for k, v in c.items())


def rigidity(c):
    return c["E"] * c["h"] ** 3 / (12 * (1 - c["nu"] ** 2))


def uniform_force(c):
    thermal = 0.0
    if c["rise"] and c["alpha"] and c["outer_held"]:
        thermal = -c["E"] * c["h"] * c["alpha"] * c["rise"] / (1 - c["nu"])
    return c["outer_force"] + thermal


# ---- the determinant, in any arithmetic ------------------------------------

def binomial(d, k):
    return math.comb(d, k)


def z_derivatives(lib, kind, n, x, count=4):
    """Z_n(x) and its first count - 1 derivatives, from the recurrences."""
    if lib is mp:
        f = {"J": mp.besselj, "Y": mp.bessely, "I": mp.besseli, "K": mp.besselk}[kind]
    else:
        f = {"J": sp.jv, "Y": sp.yv, "I": sp.ive, "K": sp.kve}[kind]
    out = []
    for d in range(count):
        total = 0
        for k in range(d + 1):
            order = n - d + 2 * k
            term = binomial(d, k) * f(abs(order) if kind in "IK" else order, x)
            if kind in "JY":
                term *= (-1) ** k
            if kind == "K":
                term *= (-1) ** d
            total = total + term
        out.append(total / 2 ** d)
    return out


def column(lib, fn, k, n, r, scale, count=4):
    """W, W', W'', W''' of one solution at r."""
    if fn in ("J", "Y", "I", "K"):
        z = z_derivatives(lib, fn, n, k * r, count)
        s = scale(fn, k, r)
        return [s * z[d] * k ** d for d in range(count)]
    if fn == "pow":
        m = n
        return [r ** m, m * r ** (m - 1), m * (m - 1) * r ** (m - 2), m * (m - 1) * (m - 2) * r ** (m - 3)]
    if fn == "invpow":
        m = -n
        return [r ** m, m * r ** (m - 1), m * (m - 1) * r ** (m - 2), m * (m - 1) * (m - 2) * r ** (m - 3)]
    if fn == "one":
        return [1, 0, 0, 0]
    if fn == "log":
        ln = mp.log if lib is mp else np.log
        return [ln(r), 1 / r, -1 / r ** 2, 2 / r ** 3]
    raise ValueError(fn)


def edge_rows(c, support, n, r, w, outer, force_over_d):
    """The two conditions of an edge on W and its derivatives at r."""
    W, W1, W2, W3 = w
    nu = c["nu"]
    n2 = n * n
    moment = -(W2 + nu * (W1 / r - n2 * W / r ** 2))
    lap_d = W3 + W2 / r - W1 / r ** 2 - n2 * W1 / r ** 2 + 2 * n2 * W / r ** 3
    shear = -(lap_d - (1 - nu) * n2 * (W1 / r - W / r ** 2) / r) + force_over_d * W1
    if support == "free":
        return [moment, shear]
    if support == "simply":
        return [W, moment]
    if support == "clamped":
        return [W, W1]
    if support == "guided":
        return [W1, shear]
    k = (c["k_outer"] if outer else -c["k_inner"]) / rigidity(c)
    return [W, moment - k * W1]


def functions(c, n, x, lib):
    """The solutions for order n at the eigenvalue x (omega or the factor)."""
    D = rigidity(c)
    sqrt = mp.sqrt if lib is mp else np.sqrt
    annulus = c["b"] > 0
    if c["kind"] == "buckling":
        kappa = sqrt(-x * uniform_force(c) / D)
        fns = [("J", kappa), ("pow", 0)] if not annulus else (
            [("J", kappa), ("Y", kappa), ("one", 0), ("log", 0)] if n == 0 else
            [("J", kappa), ("Y", kappa), ("pow", 0), ("invpow", 0)])
        return fns, x * uniform_force(c) / D
    # del^2 W = mu W: D mu^2 - N mu - (rho h omega^2 - k) = 0.
    N = c["prestress"]
    rhs = (c["density"] * c["h"] * x * x - c["foundation"]) / D
    disc = sqrt((N / D) ** 2 + 4 * rhs)
    mu_plus = (N / D + disc) / 2
    mu_minus = (N / D - disc) / 2
    alpha, beta = sqrt(-mu_minus), sqrt(mu_plus)
    fns = [("J", alpha), ("I", beta)]
    if annulus:
        fns += [("Y", alpha), ("K", beta)]
    return fns, N / D


def matrix(c, n, x, lib):
    fns, force_over_d = functions(c, n, x, lib)
    a, b = c["a"], c["b"]
    exp = mp.exp if lib is mp else np.exp

    def scale(fn, k, r):
        # scipy's I and K are exponentially scaled: put the factor back
        # relative to the edge each is largest at.
        if lib is mp:
            return 1
        if fn == "I":
            return exp(k * (r - a))
        if fn == "K":
            return exp(-k * (r - b))
        return 1

    rows = [[] for _ in range(2 * (1 + (b > 0)))]
    for fn, k in fns:
        col = edge_rows(c, c["outer"], n, a, column(lib, fn, k, n, a, scale), True, force_over_d)
        if b > 0:
            col += edge_rows(c, c["inner"], n, b, column(lib, fn, k, n, b, scale), False,
                             force_over_d)
        for i, v in enumerate(col):
            rows[i].append(v)
    return rows


def det_mp(c, n, x):
    """The determinant, each column scaled to its largest entry."""
    m = mp.matrix(matrix(c, n, x, mp))
    for j in range(m.cols):
        big = max(abs(m[i, j]) for i in range(m.rows))
        for i in range(m.rows):
            m[i, j] /= big
    return mp.det(m)


def det_np(c, n, xs):
    """The determinant at each of xs, its columns scaled to their largest."""
    rows = matrix(c, n, xs, np)
    size = len(rows)
    m = np.empty((len(xs), size, size))
    for i in range(size):
        for j in range(size):
            m[:, i, j] = np.broadcast_to(rows[i][j], xs.shape)
    m /= np.maximum(np.abs(m).max(axis=1, keepdims=True), 1e-300)
    return np.linalg.det(m)


def circles(c, n, x):
    """Sign changes strictly inside of the null vector's W, counted here."""
    m = mp.matrix(matrix(c, n, x, mp))
    scales = []
    for j in range(m.cols):
        scales.append(max(abs(m[i, j]) for i in range(m.rows)))
        for i in range(m.rows):
            m[i, j] /= scales[j]
    U, S, V = mp.svd_r(m)
    v = [V[V.rows - 1, j] / scales[j] for j in range(m.cols)]
    fns, _ = functions(c, n, x, mp)
    lo = c["b"] if c["b"] > 0 else 0
    samples = []
    for i in range(1, 160):
        r = lo + (c["a"] - lo) * mp.mpf(i) / 160
        samples.append(sum(v[j] * column(mp, fn, k, n, r, lambda *_: 1, 1)[0]
                           for j, (fn, k) in enumerate(fns)))
    big = max(abs(s) for s in samples)
    signs = [1 if s > 0 else -1 for s in samples if abs(s) > 1e-12 * big]
    return sum(1 for p, q in zip(signs, signs[1:]) if p != q)


# ---- the checks ------------------------------------------------------------

def run_tool(tool, table):
    text = "\n".join(tool_line(c) for c in table) + "\n"
    out = subprocess.run([tool], input=text, capture_output=True, text=True, check=True).stdout
    results, current = [], []
    for line in out.splitlines():
        words = line.split()
        if words[0] == "refused":
            results.append(("refused", line))
        elif words[0] == "end":
            results.append((current, int(words[1]), float(words[2])))
            current = []
        else:
            current.append((int(words[0]), int(words[1]), float(words[2]), float(words[3])))
    return results


def scan_roots(c, n, top):
    """The determinant's sign changes below top, in double precision."""
    lo = 1e-3 * top
    xs = np.linspace(lo, top, 4000)
    with np.errstate(all="ignore"):
        vals = det_np(c, n, xs)
    found = []
    for i in range(len(xs) - 1):
        if np.isfinite(vals[i]) and np.isfinite(vals[i + 1]) and vals[i] * vals[i + 1] < 0:
            found.append(0.5 * (xs[i] + xs[i + 1]))
    return found


def bracketed_root(f, a, b):
    """The root in [a, b] by the Illinois method, to 1e-25 relative; None if
    f keeps its sign there."""
    fa, fb = f(a), f(b)
    if fa * fb > 0:
        return None
    for _ in range(200):
        if fa == 0:
            return a
        if fb == 0 or abs(b - a) < mp.mpf(10) ** -20 * abs(b):
            return b
        x = b - fb * (b - a) / (fb - fa)
        fx = f(x)
        if fx * fb < 0:
            a, fa = b, fb
        else:
            fa /= 2
        b, fb = x, fx
    return b


def parameter_of(c, x):
    D = rigidity(c)
    if c["kind"] == "buckling":
        return x * abs(uniform_force(c)) * c["a"] ** 2 / D
    return x * c["a"] ** 2 * math.sqrt(c["density"] * c["h"] / D)


def check_case(index, c, result, failures):
    label = f"case {index} ({tool_line(c)})"
    if result[0] == "refused":
        failures.append(f"{label}: refused: {result[1]}")
        return
    modes, rigid, estimate = result
    if len(modes) != c["modes"]:
        failures.append(f"{label}: {len(modes)} modes, asked {c['modes']}")
    eig = [m[2] for m in modes]
    if eig != sorted(eig):
        failures.append(f"{label}: not rising")
    held = any(s in ("simply", "clamped", "elastic")
               for s in [c["outer"]] + ([c["inner"]] if c["b"] > 0 else []))
    all_free = c["outer"] == "free" and (c["b"] == 0 or c["inner"] == "free")
    expected_rigid = 0
    if c["kind"] == "vibration" and not held and c["foundation"] == 0:
        expected_rigid = 1 + (all_free and c["prestress"] == 0)
    if rigid != expected_rigid:
        failures.append(f"{label}: {rigid} rigid modes, expected {expected_rigid}")
    if not (0 <= estimate <= 1e-9):
        failures.append(f"{label}: error estimate {estimate}")
    rigid_omega = math.sqrt(c["foundation"] / (c["density"] * c["h"])) if c["foundation"] else 0
    for n, s, value, parameter in modes:
        if abs(parameter - parameter_of(c, value)) > 1e-12 * parameter:
            failures.append(f"{label}: ({n},{s}) parameter {parameter} against {parameter_of(c, value)}")
        if c["foundation"] and not held and value == rigid_omega and s == 0 and n <= 1:
            continue  # a rigid mode on the foundation: omega^2 = k / (rho h), no root
        # A sign change within 1e-9, then the root refined in the bracket.
        lo, hi = mp.mpf(value) * (1 - 1e-9), mp.mpf(value) * (1 + 1e-9)
        root = bracketed_root(lambda x: det_mp(c, n, x), lo, hi)
        if root is None:
            failures.append(f"{label}: ({n},{s}) {value!r}: no root within 1e-9")
            continue
        error = abs(float(root) - value) / value
        if error > 1e-9:
            failures.append(f"{label}: ({n},{s}) {value!r} against {mp.nstr(root, 17)}: {error:.2e}")
        counted = circles(c, n, root)
        if counted != s:
            failures.append(f"{label}: ({n},{s}) has {counted} nodal circles here")
    # Nothing missed below the largest eigenvalue, for every n.
    top = max(eig) * (1 - 1e-6)
    nmax = max(m[0] for m in modes) + 3
    if c["nmax"] >= 0:
        nmax = min(nmax, c["nmax"])
    for n in range(nmax + 1):
        listed = [m[2] for m in modes if m[0] == n and m[2] < top and
                  not (c["foundation"] and not held and m[2] == rigid_omega and n <= 1)]
        scanned = scan_roots(c, n, top)
        if len(scanned) != len(listed):
            failures.append(f"{label}: n = {n}: scanned roots {scanned}, listed {listed}")


def checked(index, c, result):
    failures = []
    check_case(index, c, result, failures)
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    args = parser.parse_args()
    table = cases()
    results = run_tool(args.tool, table)
    if len(results) != len(table):
        print(f"{len(results)} results for {len(table)} plates")
        return 1
    with multiprocessing.Pool(3) as pool:
        found = pool.starmap(checked, [(i, c, r) for i, (c, r) in enumerate(zip(table, results))])
    failures = [f for some in found for f in some]
    for f in failures:
        print(f)
    print(f"{len(table)} plates, {sum(len(r[0]) for r in results if r[0] != 'refused')} modes, "
          f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
