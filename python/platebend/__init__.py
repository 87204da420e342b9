# SPDX-License-Identifier: MIT
"""platebend: bending of thin circular and annular plates under an
axisymmetric load.

The exact engine of the platebend library (the same as ``main1``, the C API
and the ``platebend`` program) with numpy arrays in and out::

    import platebend
    plate = platebend.Plate(load_kind=1, edge_kind=1, e=206000, nu=0.3, h=10,
                            load=0.1, r1=10, r2=100, ndiv=50)
    r = platebend.solve(plate)
    print(r.stress_eq.max())

Any annular or solid plate with its supports and loads, set by the keys of
a case file and read back by name::

    model = platebend.Model.read("examples/flange.toml")
    result = model.solve()
    print(result.w_max, result.columns["stress_eq"])

Bands of pressure, ring loads, edge moments, rotations and settlements, the
elastic edge and a temperature difference through the thickness::

    model = platebend.Model(inner_radius=20, outer_radius=100, thickness=3,
                            youngs_modulus=206000, poisson_ratio=0.3,
                            inner="free", outer="clamped",
                            bands=[{"value": 0.1, "to": 60}],
                            rings=[{"load": 1000, "radius": 80}])

A plate past the limits of thin-plate, small-deflection theory (a thickness
above a tenth of the radial span, a largest |w| above a quarter of the
thickness) still gives its result, with a :class:`TheoryWarning`.

Units: none are fixed. Give every input in one consistent system (for
example N and mm, so E and q in N/mm²); every result comes out in the same
system.

Many plates in one call of the library, on its own threads, and studies
over ranges of inputs into a ``pandas.DataFrame`` (here, or mapped over a
``dask.distributed`` cluster with ``client=``)::

    results = platebend.solve_many(plates)              # one Result per plate
    frame = platebend.sweep(plate, h=[4, 6, 8], load=[0.05, 0.1])
    frame = platebend.sweep(model, {"plate.thickness": [8, 12]}, client=client)

Calls release the GIL while the library computes.
"""
from ._shared import (Diagnostic, LibraryError, PathLike, PlateError,  # noqa: F401
                      PlatebendWarning, TheoryWarning, version as __version__)
from ._plate import Plate, Result, run_files, solve
from ._case import Case, CaseResult, EdgeReaction, solve_case
from ._model import (MODEL_KEYS, MODEL_LISTS, Message, Model, ModelError, ModelResult,
                     solve_model)
from ._studies import solve_cases, solve_many, sweep

# The package by generation: _plate (the first release's Plate and solve),
# _case (1.1's Case), _model (1.2's Model and its results), _studies (many
# plates and models per call, sweeps into pandas); _shared holds what they
# share and _native the library's C types.
__all__ = ["Plate", "Result", "Diagnostic", "PlateError", "LibraryError", "solve", "run_files",
           "Case", "CaseResult", "EdgeReaction", "solve_case", "Model", "ModelResult",
           "ModelError", "Message", "MODEL_KEYS", "MODEL_LISTS", "solve_model",
           "PlatebendWarning", "TheoryWarning", "__version__", "solve_many", "solve_cases",
           "sweep"]
