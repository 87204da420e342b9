// SPDX-License-Identifier: MIT
// The plate as the public interface spells it, and the status codes, are the
// vocabulary every layer shares; this header connects them to the record.
#pragma once

#include "model/solver_state.h"
#include "platebend.h"

namespace platebend {

// The nine inputs into a fresh record.
inline SolverState state_for(const platebend_plate& p) {
    SolverState s{};
    s.LOAD_KIND = p.load_kind;
    s.EDGE_KIND = p.edge_kind;
    s.E = p.e;
    s.NU = p.nu;
    s.H = p.h;
    s.LOAD = p.load;
    s.R1 = p.r1;
    s.R2 = p.r2;
    s.NDIV = p.ndiv;
    return s;
}

inline platebend_plate plate_of(const SolverState& s) {
    return platebend_plate{s.LOAD_KIND, s.EDGE_KIND, s.E, s.NU, s.H, s.LOAD, s.R1, s.R2, s.NDIV};
}

}  // namespace platebend
