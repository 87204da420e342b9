# SPDX-License-Identifier: MIT
"""The package's warnings are errors in its tests: a test that expects one
says so (pytest.warns, the `warned` fixture, or a filterwarnings mark of its
own)."""
import warnings

import pytest



def pytest_configure(config):
    config.addinivalue_line("filterwarnings", "error::platebend.PlatebendWarning")


@pytest.fixture
def warned():
    """Calls ``function(*args, **kwargs)``; gives its value and every warning
    it issued, as (category, text, file name) in order."""
    def call(function, *args, **kwargs):
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            value = function(*args, **kwargs)
        return value, [(w.category, str(w.message), w.filename) for w in caught]
    return call
