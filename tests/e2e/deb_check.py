"""The Debian package, as tools/run-package-test builds it: its control
fields, its files with their owners and modes, lintian's verdict, and the
program it holds, unpacked with dpkg -x, run on the generated set.

Environment: DATVISTA_DEB the package; DATVISTA_BIN and DATVISTA_GEN the
program and generator of the build it was made from."""

import gzip
import os
import re
import subprocess
import unittest

import e2e_util
import install_support as support

DEB = os.environ.get("DATVISTA_DEB", "")

# Every entry of the package and its mode; all are root's.
FOLDER = "drwxr-xr-x"
ENTRIES = {
    "./usr/": FOLDER,
    "./usr/bin/": FOLDER,
    "./usr/bin/datvista": "-rwxr-xr-x",
    "./usr/share/": FOLDER,
    "./usr/share/doc/": FOLDER,
    "./usr/share/doc/datvista/": FOLDER,
    "./usr/share/doc/datvista/LICENSE": "-rw-r--r--",
    "./usr/share/doc/datvista/README.md": "-rw-r--r--",
    "./usr/share/doc/datvista/changelog.gz": "-rw-r--r--",
    "./usr/share/doc/datvista/copyright": "-rw-r--r--",
    "./usr/share/doc/datvista/docs/": FOLDER,
    "./usr/share/doc/datvista/docs/benchmarks.md": "-rw-r--r--",
    "./usr/share/doc/datvista/docs/layout-of-the-code.md": "-rw-r--r--",
    "./usr/share/doc/datvista/docs/presenters.md": "-rw-r--r--",
    "./usr/share/doc/datvista/docs/trace-file.md": "-rw-r--r--",
    "./usr/share/doc/datvista/docs/viewer.png": "-rw-r--r--",
    "./usr/share/doc/datvista/docs/windows.md": "-rw-r--r--",
    "./usr/share/man/": FOLDER,
    "./usr/share/man/man1/": FOLDER,
    "./usr/share/man/man1/datvista.1.gz": "-rw-r--r--",
}


def output(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def control_fields(deb):
    """The package's control fields; a long value's lines joined by newlines."""
    fields = {}
    name = None
    for line in output("dpkg-deb", "-f", deb).splitlines():
        if line.startswith(" ") and name:
            fields[name] += "\n" + line[1:]
        else:
            name, _, value = line.partition(":")
            fields[name] = value.strip()
    return fields


class DebPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.path.isfile(DEB):
            raise AssertionError("DATVISTA_DEB names no package: %r" % DEB)
        cls.version = support.project_version(support.build_dir())
        cls.work = e2e_util.scratch_dir(cls, "deb-")
        cls.root = os.path.join(cls.work, "root")
        subprocess.run(["dpkg", "-x", DEB, cls.root], check=True)

    def test_control_fields(self):
        fields = control_fields(DEB)
        architecture = output("dpkg", "--print-architecture").strip()
        self.assertEqual({k: fields.get(k) for k in ("Package", "Version", "Architecture",
                                                     "Section", "Priority")},
                         {"Package": "datvista", "Version": self.version,
                          "Architecture": architecture, "Section": "graphics",
                          "Priority": "optional"})
        self.assertRegex(fields.get("Maintainer", ""), r"^[^<>]+ <[^@<>\s]+@[^@<>\s]+>$")
        # dpkg-shlibdeps names the libraries the program links.
        self.assertRegex(fields.get("Depends", ""), r"\blibsdl2-[\w.-]+ \(>= [^)]+\)")
        self.assertRegex(fields.get("Depends", ""), r"\blibdeflate[\w.-]* \(>= [^)]+\)")
        self.assertRegex(fields.get("Depends", ""), r"\blibpng16-16[\w.-]* \(>= [^)]+\)")
        summary, _, long_description = fields.get("Description", "").partition("\n")
        self.assertTrue(summary)
        self.assertGreater(len(long_description.split()), 10)

    def test_files_owners_and_modes(self):
        entries = {}
        for line in output("dpkg-deb", "-c", DEB).splitlines():
            mode, owner, _size, _date, _time, path = line.split(None, 5)
            entries[path] = (mode, owner)
        self.assertEqual(entries, {path: (mode, "root/root") for path, mode in ENTRIES.items()})

    def test_program_is_stripped_and_changelog_is_this_version(self):
        program = os.path.join(self.root, "usr/bin/datvista")
        sections = output("readelf", "-S", "--wide", program)
        self.assertNotIn(".symtab", sections)
        self.assertNotIn(".debug_info", sections)
        with gzip.open(os.path.join(self.root, "usr/share/doc/datvista/changelog.gz"), "rt") as f:
            latest = f.readline()
        self.assertRegex(latest, r"^datvista \(%s\) " % re.escape(self.version))
        with gzip.open(os.path.join(self.root, "usr/share/man/man1/datvista.1.gz"), "rt", encoding="utf-8") as f:
            self.assertIn("\n.I /usr/share/doc/datvista/README.md\n", f.read(), "the package's documents")

    def test_lintian_reports_no_error(self):
        done = subprocess.run(["lintian", "--display-info", DEB], capture_output=True, text=True)
        print("\nlintian:\n" + (done.stdout or "(nothing to report)\n"), end="")
        self.assertEqual([line for line in done.stdout.splitlines() if line.startswith("E:")], [])
        self.assertEqual(done.returncode, 0, done.stderr)

    def test_unpacked_program_converts_like_the_build(self):
        support.check_converts_like_the_build(
            self, os.path.join(self.root, "usr/bin/datvista"), os.path.join(self.work, "run"))


if __name__ == "__main__":
    e2e_util.main()
