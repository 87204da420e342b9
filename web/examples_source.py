#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The shipped examples as one script the page loads beside app.js: a page
opened from a file may not fetch the case files, so their texts travel in
the page, and the library reads them as it reads any case file.

    examples_source.py OUTPUT CASE.toml...

Each example: its file's name, its title (the case's own) and its text, in
the order given."""
import json
import os
import sys
import tomllib

target, *cases = sys.argv[1:]
examples = []
for path in cases:
    with open(path, "rb") as f:
        raw = f.read()
    text = raw.decode("utf-8")
    title = tomllib.loads(text).get("title", "")
    examples.append({"file": os.path.basename(path), "title": title, "text": text})
with open(target, "w", encoding="utf-8") as f:
    f.write("// Generated from the case files of examples/ and web/examples/.\n")
    f.write("var PLATEBEND_EXAMPLES = " + json.dumps(examples, ensure_ascii=False, indent=1) +
            ";\n")
