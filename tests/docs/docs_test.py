#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The reference docs against the library's own tables, so that they cannot
drift:

- docs/case-file.md's key tables are the Markdown the model's key table gives
  (platebend_docs markdown), between the markers, and the man page's CASE
  FILE KEYS section (docs/platebend.1.in) the roff it gives (platebend_docs
  roff), and the built man page names every key under its section;
- `platebend solve --help` prints the same key table, and it names every key
  the C API lists (platebend_model_key_name) under its section;
- the public header's key list is the C API's keys, and its message-code
  list the library's code table, which holds every code the run writes.

  docs_test.py --docs-tool build/tests/platebend_docs --library build/libplatebend.so \\
      --program build/cli/platebend --man-page build/platebend.1 --source .
  docs_test.py --docs-tool build/tests/platebend_docs --source . --update
      rewrites the generated blocks of docs/case-file.md and docs/platebend.1.in.
"""
import argparse
import ctypes
import difflib
import os
import re
import subprocess
import sys
import unittest

BEGIN = "<!-- generated from the model's key table (src/model/model.cpp): " \
        "tests/docs/docs_test.py --update rewrites it -->\n"
END = "<!-- end of the generated key table -->\n"
MAN_BEGIN = ".\\\" generated from the model's key table (src/model/model.cpp): " \
            "tests/docs/docs_test.py --update rewrites it\n"
MAN_END = ".\\\" end of the generated key table\n"
ARGS = None


def tool(what):
    return subprocess.run([ARGS.docs_tool, what], capture_output=True, text=True,
                          check=True).stdout


def case_file_path():
    return os.path.join(ARGS.source, "docs", "case-file.md")


def man_page_source():
    return os.path.join(ARGS.source, "docs", "platebend.1.in")


def split_block(text, begin=BEGIN, end_mark=END, name="docs/case-file.md"):
    """The text before the generated block, the block, the text after."""
    if begin not in text or end_mark not in text[text.find(begin):]:
        raise AssertionError(name + " lacks the markers of the generated key table:\n"
                             + begin + end_mark)
    start = text.index(begin) + len(begin)
    end = text.index(end_mark, start)
    return text[:start], text[start:end], text[end:]


def split_man_page(text, name="docs/platebend.1.in"):
    return split_block(text, MAN_BEGIN, MAN_END, name)


def roff_as_help(roff):
    """The man page's key section in the help's layout, for help_sections:
    ".SS [plate]" a heading line, ".TP" / ".B name" an indented key."""
    lines, tagged = [], False
    for line in roff.replace("\\-", "-").replace("\\&", "").splitlines():
        if line.startswith(".SS "):
            lines.append(line[4:])
        elif line == ".TP":
            tagged = True
        elif tagged and line.startswith(".B "):
            lines.append("  " + line[3:])
            tagged = False
    return "\n".join(lines)


def api_keys():
    lib = ctypes.CDLL(ARGS.library)
    name = lib.platebend_model_key_name
    name.restype = ctypes.c_char_p
    name.argtypes = [ctypes.c_size_t]
    keys = []
    while True:
        k = name(len(keys))
        if k is None:
            return keys
        keys.append(k.decode())


def header_comment(before):
    """The comment block that ends just before the first line holding `before`."""
    with open(os.path.join(ARGS.source, "include", "platebend.h"), encoding="utf-8") as f:
        header = f.read()
    at = header.index(before)
    start = header.rindex("/*", 0, at)
    return header[start:header.index("*/", start)]


def help_sections(text):
    """{section: [key, ...]} from the help's key table: a heading line is a
    section ("[plate]"), a list ("[[ring]]", "[plate] thickness = [[...]]"
    as "thickness[]"); an indented name starts a key; "" holds the keys
    before any section."""
    sections, current = {"": []}, ""
    for line in text.splitlines():
        if not line.strip():
            continue
        if line[0] != " ":
            m = (re.fullmatch(r"\[\[(\w+)\]\]", line) or
                 re.fullmatch(r"\[[\w.]+\] (\w+) = \[\[.*", line))
            if m:
                current = m.group(1) + "[]"
            elif re.fullmatch(r"\[([\w.]+)\]", line):
                current = line[1:-1]
            else:
                sections[""].append(line.split()[0])
                continue
            sections.setdefault(current, [])
        elif line[2] != " ":
            sections[current].append(line.split()[0])
    return sections


def message_codes_written():
    """Every code the sources write into a Message or a TheoryWarning: the
    last element of its braces when that is a string literal."""
    codes = set()
    literal = r'"(?:[^"\\]|\\.)*"'
    for folder, _, files in os.walk(os.path.join(ARGS.source, "src")):
        for f in files:
            if not f.endswith((".cpp", ".h")):
                continue
            with open(os.path.join(folder, f), encoding="utf-8") as source:
                text = source.read()
            for m in re.finditer(r"\b(?:Message|TheoryWarning)\{", text):
                depth, i = 1, m.end()
                while depth and i < len(text):
                    s = re.match(literal, text[i:])
                    if s:
                        i += s.end()
                        continue
                    depth += {"{": 1, "}": -1}.get(text[i], 0)
                    i += 1
                body = text[m.end():i - 1].rstrip()
                last = re.search(r",\s*\"([a-z_]+)\"$", body)
                if last:
                    codes.add(last.group(1))
            # A message made from the code table, or a solver's outcome.
            codes.update(re.findall(r"\bmessage_of\(\s*\"([a-z_]+)\"", text))
            codes.update(re.findall(r"\.code\s*=\s*\"([a-z_]+)\"", text))
            codes.update(re.findall(r"\brefuse\(\s*\w+,\s*\"([a-z_]+)\"", text))
    return codes


class CaseFile(unittest.TestCase):
    def test_key_tables_are_the_model_table(self):
        with open(case_file_path(), encoding="utf-8") as f:
            text = f.read()
        _, block, _ = split_block(text)
        want = tool("markdown")
        if block != want:
            diff = "".join(difflib.unified_diff(block.splitlines(True), want.splitlines(True),
                                                "docs/case-file.md", "the key table"))
            self.fail("docs/case-file.md's key tables differ from the model's key table; "
                      "tests/docs/docs_test.py --update rewrites them:\n" + diff)

    def test_every_key_is_in_the_tables(self):
        with open(case_file_path(), encoding="utf-8") as f:
            block = split_block(f.read())[1]
        named = set(re.findall(r"^\| `([^`]+)` \|", block, flags=re.M))
        listed = {k.replace("[]", "[N]") for k in api_keys()}
        self.assertEqual(named, listed)


class Help(unittest.TestCase):
    def test_solve_help_prints_the_key_table(self):
        shown = subprocess.run([ARGS.program, "solve", "--help"], capture_output=True,
                               text=True, check=True).stdout
        self.assertIn(tool("help"), shown)
        self.assertTrue(all(len(line) <= 79 for line in tool("help").splitlines()))

    def test_help_names_every_key_under_its_section(self):
        sections = help_sections(tool("help"))
        for key in api_keys():
            section, _, leaf = key.rpartition(".")
            with self.subTest(key):
                self.assertIn(leaf, sections.get(section, []))
        # The materials of a case's own are keys of the help too.
        self.assertEqual(sections.get("materials.NAME"),
                         ["youngs_modulus", "poisson_ratio", "thermal_expansion",
                          "yield_strength", "density"])


class ManPage(unittest.TestCase):
    def test_key_section_is_the_model_table(self):
        with open(man_page_source(), encoding="utf-8") as f:
            _, block, _ = split_man_page(f.read())
        want = tool("roff")
        if block != want:
            diff = "".join(difflib.unified_diff(block.splitlines(True), want.splitlines(True),
                                                "docs/platebend.1.in", "the key table"))
            self.fail("docs/platebend.1.in's CASE FILE KEYS differ from the model's key "
                      "table; tests/docs/docs_test.py --update rewrites them:\n" + diff)

    def test_key_section_names_every_key_under_its_section(self):
        if not ARGS.man_page:
            self.skipTest("no man page built")
        with open(ARGS.man_page, encoding="utf-8") as f:
            _, block, _ = split_man_page(f.read(), ARGS.man_page)
        sections = help_sections(roff_as_help(block))
        for key in api_keys():
            section, _, leaf = key.rpartition(".")
            with self.subTest(key):
                self.assertIn(leaf, sections.get(section, []))
        self.assertEqual(sections.get("materials.NAME"),
                         ["youngs_modulus", "poisson_ratio", "thermal_expansion",
                          "yield_strength", "density"])

    def test_names_every_section_and_key(self):
        if not ARGS.man_page:
            self.skipTest("no man page built")
        with open(ARGS.man_page, encoding="utf-8") as f:
            roff = f.read()
        page = re.sub(r"\\f[BIRP]", "", roff.replace("\\-", "-"))
        words = set(re.findall(r"[\w.]+", page))
        for key in api_keys():
            section, _, leaf = key.rpartition(".")
            with self.subTest(key):
                self.assertIn(leaf, words)
                if section.endswith("[]"):
                    self.assertIn(section[:-2], words)
                elif section:
                    self.assertIn("[" + section + "]", page)


class Header(unittest.TestCase):
    def test_key_list_is_the_api_keys(self):
        comment = header_comment("typedef struct platebend_model platebend_model;")
        block = comment[comment.index("Keys, as the case file writes them"):
                        comment.index("Setting a key of entry")]
        listed = {k.replace("[N]", "[]") for k in re.findall(r'"([^"]+)"', block)}
        self.assertEqual(listed, set(api_keys()))

    def test_message_codes_are_the_code_table(self):
        comment = header_comment("platebend_result_message_code(")
        listed = re.findall(r'"([a-z_]+)"', comment)
        table = tool("codes").split()
        self.assertEqual(sorted(listed), sorted(table))
        self.assertEqual(len(set(table)), len(table))

    def test_every_code_written_is_in_the_table(self):
        written = message_codes_written()
        self.assertGreaterEqual(len(written), 5)
        self.assertLessEqual(written, set(tool("codes").split()))


def update():
    path = case_file_path()
    before, _, after = split_block(open(path, encoding="utf-8").read())
    with open(path, "w", encoding="utf-8") as f:
        f.write(before + tool("markdown") + after)
    print(f"rewrote the key table of {path}")
    path = man_page_source()
    before, _, after = split_man_page(open(path, encoding="utf-8").read())
    with open(path, "w", encoding="utf-8") as f:
        f.write(before + tool("roff") + after)
    print(f"rewrote the key table of {path}")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--docs-tool", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--library")
    parser.add_argument("--program")
    parser.add_argument("--man-page")
    parser.add_argument("--update", action="store_true")
    ARGS, rest = parser.parse_known_args()
    if ARGS.update:
        update()
        sys.exit(0)
    unittest.main(argv=[sys.argv[0], *rest])
