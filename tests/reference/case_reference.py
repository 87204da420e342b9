# SPDX-License-Identifier: MIT
"""An independent closed-form solution of any annular or solid plate with
free, simply supported, clamped or guided edges, under a pressure from some
radius outwards and a ring load, evaluated with 40 significant digits.

It takes the textbook route, unlike the library: the plate is cut at every
radius where the load changes; in each piece

    w = C1 + C2 ln r + C3 r^2 + C4 r^2 ln r + q r^4 / (64 D),

and the pieces are joined by continuity of w, w', lap(w) and the shear (which
jumps by the ring load's -P / (2 pi rp)). The edge conditions close the
linear system, which mpmath solves. A solid plate's centre piece has
C2 = C4 = 0.
"""
import mpmath as mp

mp.mp.dps = 40

SUPPORT_CONDITIONS = {
    "free": ("moment", "shear"),
    "simply-supported": ("w", "moment"),
    "clamped": ("w", "slope"),
    "guided": ("slope", "shear"),
}


class Reference:
    def __init__(self, inner_radius, outer_radius, thickness, youngs_modulus, poisson_ratio,
                 inner="free", outer="clamped", pressure=0.0, pressure_from=None, ring_load=0.0,
                 ring_radius=None, **_):
        a, b = mp.mpf(inner_radius), mp.mpf(outer_radius)
        self.a, self.b, self.h, self.nu = a, b, mp.mpf(thickness), mp.mpf(poisson_ratio)
        self.D = mp.mpf(youngs_modulus) * self.h ** 3 / (12 * (1 - self.nu ** 2))
        self.solid = a == 0
        q = mp.mpf(pressure)
        r0 = a if pressure_from is None else mp.mpf(pressure_from)
        P = mp.mpf(ring_load)
        rp = None if ring_radius is None or P == 0 else mp.mpf(ring_radius)
        self.q, self.r0, self.P, self.rp = q, r0, P, rp
        edge_ring = P if rp is not None and not self.solid and rp == a else mp.mpf(0)
        ring_inside = rp is not None and rp > a
        cuts = sorted({x for x in ([r0] if q != 0 and a < r0 < b else []) +
                       ([rp] if ring_inside else [])})
        self.bounds = [a] + cuts + [b]
        self.loads = [q if lo >= r0 and q != 0 else mp.mpf(0) for lo in self.bounds[:-1]]
        n = 4 * len(self.loads)
        rows, rhs = [], []

        def equation(coefficients, value):
            rows.append(coefficients)
            rhs.append(value)

        def edge(piece, r, what, shear=mp.mpf(0)):
            coefficients = [mp.mpf(0)] * n
            basis, particular = self._jets(piece, r)
            for k in range(4):
                coefficients[4 * piece + k] = self._pick(basis[k], what)
            target = -shear / self.D if what == "shear" else mp.mpf(0)
            equation(coefficients, target - self._pick(particular, what))

        if self.solid:
            for k in (1, 3):
                coefficients = [mp.mpf(0)] * n
                coefficients[k] = mp.mpf(1)
                equation(coefficients, mp.mpf(0))
        else:
            for what in SUPPORT_CONDITIONS[inner]:
                # A free or guided inner edge passes a ring standing on it into
                # the plate as its shear; a supported one takes it directly.
                edge(0, a, what, -edge_ring / (2 * mp.pi * a))
        for what in SUPPORT_CONDITIONS[outer]:
            edge(len(self.loads) - 1, b, what)
        for j, x in enumerate(cuts):
            jump = -P / (2 * mp.pi * x) if x == rp else mp.mpf(0)
            left_basis, left_particular = self._jets(j, x)
            right_basis, right_particular = self._jets(j + 1, x)
            for what in ("w", "slope", "lap", "shear"):
                coefficients = [mp.mpf(0)] * n
                for k in range(4):
                    coefficients[4 * j + k] = -self._pick(left_basis[k], what)
                    coefficients[4 * (j + 1) + k] = self._pick(right_basis[k], what)
                value = self._pick(left_particular, what) - self._pick(right_particular, what)
                if what == "shear":
                    value += -jump / self.D
                equation(coefficients, value)
        self.C = mp.lu_solve(mp.matrix(rows), mp.matrix(rhs))
        self.edge_ring = edge_ring

    def _jets(self, piece, r):
        """(w, w', w'/r, lap w, lap' w) of the four basis functions and of the
        piece's particular part at r."""
        r = mp.mpf(r)
        q = self.loads[piece] / self.D
        if r == 0:
            basis = [(1, 0, 0, 0, 0), (0, 0, 0, 0, 0), (0, 0, 2, 4, 0), (0, 0, 0, 0, 0)]
            return basis, (0, 0, 0, 0, 0)
        ln = mp.log(r)
        basis = [
            (1, 0, 0, 0, 0),
            (ln, 1 / r, 1 / r ** 2, 0, 0),
            (r ** 2, 2 * r, 2, 4, 0),
            (r ** 2 * ln, 2 * r * ln + r, 2 * ln + 1, 4 * ln + 4, 4 / r),
        ]
        particular = (q * r ** 4 / 64, q * r ** 3 / 16, q * r ** 2 / 16, q * r ** 2 / 4, q * r / 2)
        return basis, particular

    def _pick(self, jet, what):
        w, slope, slope_over_r, lap, dlap = (mp.mpf(x) for x in jet)
        if what == "w":
            return w
        if what == "slope":
            return slope
        if what == "lap":
            return lap
        if what == "shear":
            return dlap
        # radial moment / -D: w'' + nu w'/r = lap - (1 - nu) w'/r
        return lap - (1 - self.nu) * slope_over_r

    def piece_of(self, r):
        """The piece holding r; at a cut, the one outside it."""
        for j in range(len(self.loads) - 1, -1, -1):
            if r >= self.bounds[j]:
                return j
        return 0

    def at(self, r):
        """Every quantity at r, as mpf: w, slope, moment_r, moment_t, shear,
        stress_r, stress_t, stress_eq."""
        r = mp.mpf(r)
        j = self.piece_of(r)
        basis, particular = self._jets(j, r)
        total = [sum(self.C[4 * j + k] * mp.mpf(basis[k][i]) for k in range(4)) +
                 mp.mpf(particular[i]) for i in range(5)]
        w, slope, s, lap, dlap = total
        curvature = lap - s
        mr = -self.D * (curvature + self.nu * s)
        mt = -self.D * (s + self.nu * curvature)
        sr, st = 6 * mr / self.h ** 2, 6 * mt / self.h ** 2
        return {"w": w, "slope": slope, "moment_r": mr, "moment_t": mt, "shear": -self.D * dlap,
                "stress_r": sr, "stress_t": st, "stress_eq": mp.sqrt(sr * sr - sr * st + st * st)}

    def support_force(self, edge):
        """The support's total force at an edge holding w = 0, against the load."""
        if edge == "outer":
            return -2 * mp.pi * self.b * self.at(self.b)["shear"]
        return self.edge_ring + 2 * mp.pi * self.a * self.at(self.a)["shear"]

    def total_load(self):
        r0 = self.r0 if self.q != 0 else mp.mpf(0)
        return self.q * mp.pi * (self.b ** 2 - r0 ** 2) + self.P
