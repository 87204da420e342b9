# SPDX-License-Identifier: MIT
"""What this copy of the package was built with. The build writes its own
copy beside the shared library; this one is for a source tree."""

VERSION = "1.1.0"
# The shared library's file name inside the package (empty: look beside the
# package's source tree, in the build directory).
LIBRARY = ""
