# SPDX-License-Identifier: MIT
"""The shared library and its C types, through ctypes.

The library is found, in this order, at the path in the ``PLATEBEND_LIBRARY``
environment variable, or beside this file, where the build put the one the
package was built with. A missing library, or one of another version, raises
:class:`LibraryError` naming the file tried.
"""
import ctypes
import os
import sys

try:
    from . import _build  # written by the build, beside the library it staged
except ImportError:  # the source tree: no library, no version of its own
    _build = None


class LibraryError(ImportError):
    """The platebend shared library cannot be loaded or is the wrong one."""


class CPlate(ctypes.Structure):
    _fields_ = [("load_kind", ctypes.c_int32), ("edge_kind", ctypes.c_int32),
                ("e", ctypes.c_double), ("nu", ctypes.c_double), ("h", ctypes.c_double),
                ("load", ctypes.c_double), ("r1", ctypes.c_double), ("r2", ctypes.c_double),
                ("ndiv", ctypes.c_int32)]


ROW_FIELDS = ("r", "w", "slope", "curvature", "moment_r", "stress_r", "pitch_error",
              "moment_t", "stress_t", "stress_eq")


class CRow(ctypes.Structure):
    _fields_ = [(name, ctypes.c_double) for name in ROW_FIELDS]


class CExtreme(ctypes.Structure):
    _fields_ = [("value", ctypes.c_double), ("r", ctypes.c_double)]


class CSummary(ctypes.Structure):
    _fields_ = [("w", CExtreme), ("stress_r", CExtreme), ("stress_t", CExtreme),
                ("stress_eq", CExtreme), ("max_abs_slope", ctypes.c_double),
                ("max_abs_moment_r", ctypes.c_double), ("end_slope", ctypes.c_double),
                ("end_moment_r", ctypes.c_double), ("edge_residual", ctypes.c_double),
                ("row_count", ctypes.c_int64), ("iterations", ctypes.c_int32),
                ("converged", ctypes.c_int32)]


# The calling convention of the library's functions and callbacks: stdcall
# on 32-bit Windows, the platform's C convention elsewhere.
if sys.platform == "win32" and ctypes.sizeof(ctypes.c_void_p) == 4:
    _FUNCTYPE, _Library = ctypes.WINFUNCTYPE, ctypes.WinDLL
else:
    _FUNCTYPE, _Library = ctypes.CFUNCTYPE, ctypes.CDLL

PROGRESS = _FUNCTYPE(None, ctypes.c_void_p, ctypes.c_int, ctypes.c_int)
CANCEL = _FUNCTYPE(ctypes.c_int, ctypes.c_void_p)


class COptions(ctypes.Structure):
    _fields_ = [("size", ctypes.c_size_t), ("progress", PROGRESS),
                ("progress_context", ctypes.c_void_p), ("converge", ctypes.c_int32),
                ("max_iterations", ctypes.c_int32), ("tolerance", ctypes.c_double),
                ("keep_rows", ctypes.c_int32),  # since 1.2
                ("cancel", CANCEL), ("cancel_context", ctypes.c_void_p)]


class CDiagnostic(ctypes.Structure):
    _fields_ = [("line", ctypes.c_int32), ("field", ctypes.c_int32),
                ("is_error", ctypes.c_int32), ("text", ctypes.c_char * 2048)]


MAX_DIAGNOSTICS = 24

SUPPORTS = ("free", "simply-supported", "clamped", "guided")
# A model's supports (since 1.2): a case's, and the elastic edge.
MODEL_SUPPORTS = SUPPORTS + ("elastic",)

CASE_FIELDS = [("inner_radius", ctypes.c_double), ("outer_radius", ctypes.c_double),
               ("thickness", ctypes.c_double), ("youngs_modulus", ctypes.c_double),
               ("poisson_ratio", ctypes.c_double), ("inner_support", ctypes.c_int32),
               ("outer_support", ctypes.c_int32), ("pressure", ctypes.c_double),
               ("pressure_from", ctypes.c_double), ("ring_load", ctypes.c_double),
               ("ring_radius", ctypes.c_double), ("divisions", ctypes.c_int32)]


class CCase(ctypes.Structure):
    _fields_ = CASE_FIELDS


CASE_ROW_FIELDS = ("r", "w", "slope", "moment_r", "moment_t", "shear", "stress_r", "stress_t",
                   "stress_eq")


class CEdgeReaction(ctypes.Structure):
    _fields_ = [("support", ctypes.c_int32), ("force_per_length", ctypes.c_double),
                ("force", ctypes.c_double), ("moment", ctypes.c_double)]


class CCaseSummary(ctypes.Structure):
    _fields_ = [("w", CExtreme), ("stress_eq", CExtreme), ("governing", ctypes.c_int32),
                ("stress_r", CExtreme), ("stress_t", CExtreme), ("inner", CEdgeReaction),
                ("outer", CEdgeReaction), ("total_load", ctypes.c_double),
                ("balance_residual", ctypes.c_double), ("error_estimate", ctypes.c_double),
                ("row_count", ctypes.c_int64)]


class CResultContents(ctypes.Structure):
    """What platebend_result_read (since 1.6) says of a result."""
    _fields_ = [("size", ctypes.c_size_t), ("row_count", ctypes.c_size_t),
                ("column_count", ctypes.c_size_t), ("value_count", ctypes.c_size_t),
                ("message_count", ctypes.c_size_t), ("table_count", ctypes.c_size_t),
                ("names_size", ctypes.c_size_t)]


def library_path():
    """The file the package loads the library from."""
    override = os.environ.get("PLATEBEND_LIBRARY")
    if override:
        return override
    if _build is not None and _build.LIBRARY:
        return os.path.join(os.path.dirname(os.path.abspath(__file__)), _build.LIBRARY)
    raise LibraryError("platebend: no shared library: this copy of the package was not built "
                       "(install it from the build tree, or set PLATEBEND_LIBRARY to the "
                       "library's path)")


def _declare(lib):
    P = ctypes.POINTER
    signatures = {
        "platebend_version": (ctypes.c_char_p, []),
        "platebend_status_text": (ctypes.c_char_p, [ctypes.c_int]),
        "platebend_field_name": (ctypes.c_char_p, [ctypes.c_int]),
        "platebend_read_file": (ctypes.c_int, [ctypes.c_char_p, P(CPlate)]),
        "platebend_check_file": (ctypes.c_int, [ctypes.c_char_p, P(CDiagnostic), ctypes.c_size_t,
                                                P(ctypes.c_size_t)]),
        "platebend_check_plate": (ctypes.c_int, [P(CPlate), P(CDiagnostic), ctypes.c_size_t,
                                                 P(ctypes.c_size_t)]),
        "platebend_options_init": (None, [P(COptions)]),
        "platebend_row_count": (ctypes.c_size_t, [P(CPlate)]),
        "platebend_solve": (ctypes.c_int, [P(CPlate), P(COptions), ctypes.c_void_p,
                                           ctypes.c_size_t, P(CSummary)]),
        "platebend_check_solution": (ctypes.c_int, [P(CPlate), P(CSummary), P(CDiagnostic),
                                                    ctypes.c_size_t, P(ctypes.c_size_t)]),
        "platebend_number_text": (ctypes.c_int, [ctypes.c_double, ctypes.c_char_p,
                                                 ctypes.c_size_t]),
        "platebend_method_text": (ctypes.c_int, [P(CSummary), P(COptions), ctypes.c_char_p,
                                                 ctypes.c_size_t]),
        "platebend_run_files": (ctypes.c_int, [ctypes.c_char_p, ctypes.c_char_p]),
        "platebend_case_init": (None, [P(CCase)]),
        "platebend_check_case": (ctypes.c_int, [P(CCase), P(CDiagnostic), ctypes.c_size_t,
                                                P(ctypes.c_size_t)]),
        "platebend_case_row_count": (ctypes.c_size_t, [P(CCase)]),
        "platebend_solve_case": (ctypes.c_int, [P(CCase), ctypes.c_void_p, ctypes.c_size_t,
                                                P(CCaseSummary)]),
        "platebend_version_number": (ctypes.c_int, []),
        # Models and results (since 1.2): opaque handles, read by name.
        "platebend_model_create": (ctypes.c_void_p, []),
        "platebend_model_destroy": (None, [ctypes.c_void_p]),
        "platebend_model_read_file": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_char_p,
                                                     P(CDiagnostic), ctypes.c_size_t,
                                                     P(ctypes.c_size_t)]),
        "platebend_model_read_text": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_char_p,
                                                     ctypes.c_size_t, P(CDiagnostic),
                                                     ctypes.c_size_t, P(ctypes.c_size_t)]),
        "platebend_model_set_number": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_char_p,
                                                      ctypes.c_double]),
        "platebend_model_set_text": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_char_p,
                                                    ctypes.c_char_p]),
        "platebend_model_set_text_why": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_char_p,
                                                        ctypes.c_char_p, ctypes.c_char_p,
                                                        ctypes.c_size_t]),
        "platebend_model_unset": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_char_p]),
        "platebend_model_count": (ctypes.c_size_t, [ctypes.c_void_p, ctypes.c_char_p]),
        "platebend_model_remove": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_char_p,
                                                  ctypes.c_size_t]),
        "platebend_model_get_number": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_char_p,
                                                      P(ctypes.c_double)]),
        "platebend_model_get_text": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_char_p,
                                                    P(ctypes.c_char_p)]),
        "platebend_model_key_name": (ctypes.c_char_p, [ctypes.c_size_t]),
        "platebend_model_check": (ctypes.c_int, [ctypes.c_void_p, P(CDiagnostic),
                                                 ctypes.c_size_t, P(ctypes.c_size_t)]),
        "platebend_model_solve": (ctypes.c_int, [ctypes.c_void_p, P(COptions),
                                                 P(ctypes.c_void_p)]),
        "platebend_result_destroy": (None, [ctypes.c_void_p]),
        "platebend_result_row_count": (ctypes.c_size_t, [ctypes.c_void_p]),
        "platebend_result_column": (P(ctypes.c_double), [ctypes.c_void_p, ctypes.c_char_p]),
        "platebend_result_column_count": (ctypes.c_size_t, [ctypes.c_void_p]),
        "platebend_result_column_name": (ctypes.c_char_p, [ctypes.c_void_p, ctypes.c_size_t]),
        "platebend_result_value": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_char_p,
                                                  P(ctypes.c_double)]),
        "platebend_result_value_count": (ctypes.c_size_t, [ctypes.c_void_p]),
        "platebend_result_value_name": (ctypes.c_char_p, [ctypes.c_void_p, ctypes.c_size_t]),
        "platebend_result_message_count": (ctypes.c_size_t, [ctypes.c_void_p]),
        "platebend_result_message": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_size_t,
                                                    P(ctypes.c_int), P(ctypes.c_int),
                                                    P(ctypes.c_char_p), P(ctypes.c_char_p)]),
        "platebend_result_message_code": (ctypes.c_char_p, [ctypes.c_void_p, ctypes.c_size_t]),
        "platebend_model_report": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_void_p,
                                                  ctypes.c_char_p]),
        # A result's named tables (since 1.4).
        "platebend_result_table_count": (ctypes.c_size_t, [ctypes.c_void_p]),
        "platebend_result_table_name": (ctypes.c_char_p, [ctypes.c_void_p, ctypes.c_size_t]),
        "platebend_result_table_row_count": (ctypes.c_size_t, [ctypes.c_void_p,
                                                               ctypes.c_char_p]),
        "platebend_result_table_column_count": (ctypes.c_size_t, [ctypes.c_void_p,
                                                                  ctypes.c_char_p]),
        "platebend_result_table_column_name": (ctypes.c_char_p, [ctypes.c_void_p,
                                                                 ctypes.c_char_p,
                                                                 ctypes.c_size_t]),
        "platebend_result_table_column": (P(ctypes.c_double), [ctypes.c_void_p,
                                                                ctypes.c_char_p,
                                                                ctypes.c_char_p]),
        # Many plates per call (since 1.3).
        "platebend_thread_count": (ctypes.c_int, [ctypes.c_int, ctypes.c_size_t]),
        "platebend_solve_many": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_size_t, P(COptions),
                                                ctypes.c_int, ctypes.c_int, ctypes.c_void_p,
                                                ctypes.c_size_t, ctypes.c_void_p,
                                                ctypes.c_void_p]),
        "platebend_model_value_name": (ctypes.c_char_p, [ctypes.c_size_t]),
        "platebend_model_solve_many": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_size_t,
                                                      P(COptions), ctypes.c_int, ctypes.c_void_p,
                                                      ctypes.c_size_t, ctypes.c_void_p,
                                                      ctypes.c_void_p]),
        # The seed plate's table and the codes of its warnings (since 1.4).
        "platebend_table_text": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_void_p,
                                                ctypes.c_size_t, P(ctypes.c_size_t)]),
        "platebend_check_solution_code": (ctypes.c_char_p, [P(CPlate), P(CSummary),
                                                            ctypes.c_size_t]),
        # The solutions' warnings of many plates in one call (since 1.6).
        "platebend_check_solutions": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_void_p,
                                                     ctypes.c_void_p, ctypes.c_size_t,
                                                     ctypes.c_void_p, ctypes.c_size_t,
                                                     P(ctypes.c_size_t)]),
        # A result's contents in one call (since 1.6); the addresses as
        # numbers, which ctypes passes with the least work.
        "platebend_result_read": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_void_p,
                                                 ctypes.c_void_p, ctypes.c_size_t,
                                                 ctypes.c_void_p, ctypes.c_size_t,
                                                 ctypes.c_void_p, ctypes.c_size_t]),
    }
    for name, (result, arguments) in signatures.items():
        function = getattr(lib, name)
        function.restype = result
        function.argtypes = arguments


def load():
    """Loads and checks the library; raises LibraryError naming the file."""
    path = library_path()
    if not os.path.exists(path):
        raise LibraryError(f"platebend: the shared library {path} does not exist")
    try:
        lib = _Library(path)
    except OSError as e:
        raise LibraryError(f"platebend: cannot load the shared library {path}: {e}") from e
    try:
        _declare(lib)
    except AttributeError as e:
        raise LibraryError(f"platebend: {path} is not the platebend library: {e}") from e
    version = lib.platebend_version().decode()
    if _build is not None and version.split(".")[:2] != _build.VERSION.split(".")[:2]:
        raise LibraryError(f"platebend: the shared library {path} is version {version}; this "
                           f"package needs {_build.VERSION}")
    return lib, version
