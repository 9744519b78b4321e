"""The manual page as the build makes it: groff and man print no warning for
it, its sections come in the usual order, it carries the project's version,
and it names every option, key and environment variable that the program's
usage text, its sources and the README name. Those lists are read from the
sources at test time, so an option, key or variable added to the program or
the README without the manual page fails here."""

import os
import re
import shutil
import subprocess
import unittest

import e2e_util
import install_support as support

SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "KEYS", "EXIT STATUS", "ENVIRONMENT",
            "FILES", "EXAMPLES", "SEE ALSO"]

OPTION = r"(?<![\w-])(--?[a-z][a-z-]*)"
ESCAPES = {"-": "-", "e": "\\", "~": " ", " ": " ", "&": "", "|": "", "^": "", "c": "",
           "(aq": "'", "(dq": '"', "(lq": '"', "(rq": '"', "(em": "-", "(en": "-"}


def unescape(text):
    def one(match):
        escape = match.group(1)
        if escape.startswith("f"):
            return ""
        return ESCAPES.get(escape, "")
    return re.sub(r"\\(\(..|\[[^\]]*\]|f\[[^\]]*\]|f.|.)", one, text)


def shown_text(line):
    """What a roff line shows: a macro line's arguments, which the
    alternating-font macros (.BR, .IR, ...) join without spaces."""
    if not line.startswith("."):
        return unescape(line)
    name, _, rest = line[1:].partition(" ")
    args = [quoted.replace('""', '"') if quoted is not None and plain == "" else plain
            for quoted, plain in re.findall(r'"((?:[^"]|"")*)"|(\S+)', rest)]
    alternating = len(name) == 2 and set(name) <= set("BIR")
    return unescape(("" if alternating else " ").join(args))


def man_sections(page):
    """The page's sections in order: (heading, lines)."""
    sections = []
    for line in page.splitlines():
        if line.startswith(".SH "):
            sections.append((shown_text(line), []))
        elif sections:
            sections[-1][1].append(line)
    return sections


def tags(lines):
    """The tags of a section's .TP items."""
    return [shown_text(lines[i + 1]) for i, line in enumerate(lines[:-1]) if line == ".TP"]


def readme():
    with open(os.path.join(support.SOURCE_ROOT, "README.md"), encoding="utf-8") as f:
        return f.read()


def readme_tables(text):
    """The README's tables: (header cells, rows of cells)."""
    tables = []
    lines = text.splitlines()
    for i, line in enumerate(lines):
        if line.startswith("|") and (i == 0 or not lines[i - 1].startswith("|")):
            rows = []
            for row in lines[i:]:
                if not row.startswith("|"):
                    break
                rows.append([cell.strip() for cell in row.strip("|").split("|")])
            tables.append((rows[0], rows[2:]))
    return tables


def program_sources():
    """Every C++ file of the program itself: no tests, tools or build output."""
    skip_dirs = {"tests", "tools", "docs", "packaging", "sample", ".git"}
    for folder, dirs, files in os.walk(support.SOURCE_ROOT):
        dirs[:] = [d for d in dirs if d not in skip_dirs and not d.startswith("build")]
        for name in files:
            if name.endswith((".cc", ".h")) and "test" not in name:
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8") as f:
                    yield path, f.read()


def usage_text():
    """The usage text as the program prints it: the string literals that
    define text_usage."""
    for _, source in program_sources():
        match = re.search(r"\btext_usage\[\]\s*=(.*?);", source, re.S)
        if match:
            text = "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', match.group(1)))
            return text.replace("\\n", "\n").replace('\\"', '"')
    raise AssertionError("no source defines text_usage")


def program_takes(word):
    """True when the program takes `word`, alone, as an option: the usage
    text with status 2 is its answer to any other (an option that wants an
    operand, such as --list, refuses the lone word in a line of its own)."""
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("DATVISTA_") and k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    done = subprocess.run([e2e_util.BIN, word], env=env, stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    return not (done.returncode == 2 and b"Usage : datvista" in done.stdout)


def option_name(word):
    """The option a word is: the whole word for a long one, else its dash
    and the one letter the program reads."""
    return word if word.startswith("--") else word[:2]


class ManPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.build = support.build_dir()
        cls.path = os.path.join(cls.build, "packaging", "datvista.1")
        with open(cls.path, encoding="utf-8") as f:
            cls.page = f.read()
        cls.sections = man_sections(cls.page)
        cls.section = {heading: lines for heading, lines in cls.sections}
        cls.readme = readme()

    def test_groff_and_man_print_no_warning(self):
        # man as lintian runs it; the page holds Japanese, so a UTF-8 locale.
        env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80", MANROFFSEQ="")
        commands = [["groff", "-k", "-Tutf8", "-man", "-ww", "-z", self.path],
                    ["man", "--warnings", "-l", self.path + ".gz"],
                    ["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", self.path + ".gz"]]
        for command in commands:
            with self.subTest(command=" ".join(command[:-1])):
                if not shutil.which(command[0]):
                    self.skipTest("%s is not installed (tools/install-deps installs it)" % command[0])
                done = subprocess.run(command, env=env, stdin=subprocess.DEVNULL,
                                      capture_output=True, timeout=60)
                self.assertEqual((done.returncode, done.stderr.decode()), (0, ""))

    def test_sections_in_order_and_version(self):
        self.assertEqual([heading for heading, _ in self.sections], SECTIONS)
        title = next(line for line in self.page.splitlines() if line.startswith(".TH "))
        self.assertIn('"datvista %s"' % support.project_version(self.build), title)

    def test_names_every_option(self):
        usage = set(re.findall(OPTION, usage_text()))
        # The README also names words the program refuses ("--helpme") or
        # reads by their first two characters only ("-kb" is "-k"): an option
        # is a word the program takes, under the name it takes it by.
        documented = {option_name(word) for word in set(re.findall(r"`%s`" % OPTION, self.readme))
                      if program_takes(word)}
        self.assertTrue(usage)
        self.assertTrue(documented)
        in_page = {option for tag in tags(self.section["OPTIONS"])
                   for option in re.findall(OPTION, tag)}
        self.assertEqual((usage | documented) - in_page, set())
        # And the page names no option the program does not take.
        self.assertEqual({option for option in in_page if not program_takes(option)}, set())

    def test_names_every_key(self):
        # The usage text's key lines ("  [ESC]    : ..."); a README key cell's
        # bracketed keys ("[S] or [s]"), or the whole cell ("closing the
        # window") where it has none.
        keys = set(re.findall(r"^ *(\[[^\]]+\]) *:", usage_text(), re.M))
        for header, rows in readme_tables(self.readme):
            if "key" in header[0].lower():
                for row in rows:
                    keys |= set(re.findall(r"\[[^\]]+\]", row[0])) or {row[0].strip("`")}
        self.assertTrue(keys)
        in_page = " | ".join(tags(self.section["KEYS"])).lower()
        self.assertEqual({key for key in keys if key.lower() not in in_page}, set())

    def test_names_every_variable(self):
        variables = set(re.findall(r"(?<![\w-])(DATVISTA_[A-Z0-9_]+)", self.readme))
        for header, rows in readme_tables(self.readme):
            if header[0].lower() == "variable":
                for row in rows:
                    variables |= set(re.findall(r"`([A-Z][A-Z0-9_]*)`", row[0]))
        from_sources = set()
        for _, source in program_sources():
            from_sources |= set(re.findall(r'(?:getenv|setting)\(\s*"(DATVISTA_[A-Z0-9_]+)"', source))
            from_sources |= set(re.findall(r'"(LC_[A-Z]+|LANG)"', source))
        self.assertTrue(from_sources)
        in_page = {name for tag in tags(self.section["ENVIRONMENT"])
                   for name in re.findall(r"[A-Z][A-Z0-9_]+", tag)}
        self.assertEqual((variables | from_sources) - in_page, set())
        # And every variable the page names, the README names too.
        in_readme = set(re.findall(r"`([A-Z][A-Z0-9_]+)(?:=[^`]*)?`", self.readme))
        self.assertEqual(in_page - in_readme - from_sources, set())


if __name__ == "__main__":
    e2e_util.main()
