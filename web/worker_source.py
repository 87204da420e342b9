#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The page's worker as one string: the engine's classic script, then
web/worker.js, so that the page can start the worker from a Blob (a page
opened from a file may not load a worker script by URL).

    worker_source.py ENGINE_CJS WORKER_JS OUTPUT"""
import json
import sys

engine, worker, target = sys.argv[1:]
with open(engine, encoding="utf-8") as f:
    source = f.read()
with open(worker, encoding="utf-8") as f:
    source += "\n" + f.read()
with open(target, "w", encoding="utf-8") as f:
    f.write("// Generated from the engine and web/worker.js.\n")
    f.write("var PLATEBEND_WORKER_SOURCE = " + json.dumps(source) + ";\n")
