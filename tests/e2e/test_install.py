"""`cmake --install` of the build under test into scratch folders: with
--prefix and with DESTDIR it puts the program, the manual page, the README
and the licence in place and nothing else, the manual page compressed as
Debian wants it, and the installed program converts like the build's."""

import gzip
import os
import re
import subprocess
import unittest

import e2e_util
import install_support as support

# Relative to the prefix.
INSTALLED = {
    "bin/datvista",
    "share/man/man1/datvista.1.gz",
    "share/doc/datvista/README.md",
    "share/doc/datvista/LICENSE",
    "share/doc/datvista/docs/benchmarks.md",
    "share/doc/datvista/docs/layout-of-the-code.md",
    "share/doc/datvista/docs/presenters.md",
    "share/doc/datvista/docs/trace-file.md",
    "share/doc/datvista/docs/viewer.png",
    "share/doc/datvista/docs/windows.md",
}


class Install(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = e2e_util.scratch_dir(cls, "install-")
        cls.build = support.build_dir()
        cmake = support.cache_value(cls.build, "CMAKE_COMMAND")
        cls.prefix = os.path.join(cls.work, "prefix")
        cls.stage = os.path.join(cls.work, "stage")
        env = {k: v for k, v in os.environ.items() if k != "DESTDIR"}
        subprocess.run([cmake, "--install", cls.build, "--prefix", cls.prefix], env=env,
                       check=True, stdout=subprocess.DEVNULL)
        subprocess.run([cmake, "--install", cls.build, "--prefix", "/opt/datvista"],
                       env=dict(env, DESTDIR=cls.stage), check=True, stdout=subprocess.DEVNULL)

    def test_installs_only_the_program_and_its_documents(self):
        # DESTDIR puts the whole prefix below it.
        for root, under in ((self.prefix, ""), (self.stage, "opt/datvista")):
            with self.subTest(root=os.path.relpath(root, self.work)):
                self.assertEqual(e2e_util.tree(root), support.with_folders(
                    {os.path.join(under, path) for path in INSTALLED}))

    def test_installed_documents_links_work(self):
        # Every link or picture of the README and of the documents it links
        # to that is not a web address names an installed file.
        docs = os.path.join(self.prefix, "share/doc/datvista")
        pages = [os.path.join(docs, "README.md")] + [
            os.path.join(docs, "docs", name) for name in os.listdir(os.path.join(docs, "docs")) if name.endswith(".md")]
        for page in pages:
            with open(page, encoding="utf-8") as f:
                targets = re.findall(r"\]\(([^)#\s]+)(?:#[^)]*)?\)", f.read())
            local = [t for t in targets if "://" not in t]
            with self.subTest(page=os.path.relpath(page, docs)):
                if page.endswith("README.md"):
                    self.assertIn("docs/viewer.png", local, "the README's picture is looked at")
                for target in local:
                    self.assertTrue(os.path.isfile(os.path.join(os.path.dirname(page), target)), target)

    def test_manual_page_is_compressed_without_name_or_time(self):
        path = os.path.join(self.prefix, "share/man/man1/datvista.1.gz")
        with open(path, "rb") as f:
            header = f.read(10)
        # No FNAME flag, a zero time stamp, and the "best compression" mark of -9.
        self.assertEqual((header[:3], header[3] & 0x08, header[4:8], header[8]),
                         (b"\x1f\x8b\x08", 0, b"\0\0\0\0", 2))
        with gzip.open(path, "rt", encoding="utf-8") as f:
            title = next(line for line in f if line.startswith(".TH "))
        self.assertIn('"datvista %s"' % support.project_version(self.build), title)

    def test_manual_page_names_the_documents_where_they_are_installed(self):
        # Under the prefix given at install time; DESTDIR stages, and is no
        # part of where the documents will be.
        for root, prefix in ((self.prefix, self.prefix), (os.path.join(self.stage, "opt/datvista"), "/opt/datvista")):
            with self.subTest(prefix=prefix):
                with gzip.open(os.path.join(root, "share/man/man1/datvista.1.gz"), "rt", encoding="utf-8") as f:
                    page = f.read()
                docs = os.path.join(prefix, "share/doc/datvista")
                self.assertIn("\n.I %s/README.md\n" % docs, page)
                self.assertIn("\n.IR %s/docs/trace-file.md .\n" % docs, page)
                self.assertNotIn("DATVISTA_DOC_DIR@", page)
                self.assertTrue(os.path.isfile(os.path.join(root, "share/doc/datvista/README.md")))

    def test_installed_program_converts_like_the_build(self):
        work = e2e_util.scratch_dir(self, prefix="install-run-")
        support.check_converts_like_the_build(
            self, os.path.join(self.prefix, "bin/datvista"), work)


if __name__ == "__main__":
    e2e_util.main()
