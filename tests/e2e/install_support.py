"""What the install, manual page and package tests share: the source and build
trees, the project's version, and a converter run of an installed program
checked against the build's own on the whole generated set."""

import filecmp
import os
import re
import subprocess

import e2e_util


def _up_to(start, holds):
    folder = os.path.abspath(start)
    while not holds(folder):
        parent = os.path.dirname(folder)
        if parent == folder:
            raise RuntimeError("no folder above %s holds what the test needs" % start)
        folder = parent
    return folder


def _is_source_root(folder):
    top = os.path.join(folder, "CMakeLists.txt")
    if not os.path.isfile(top):
        return False
    with open(top) as f:
        return "project(datvista" in f.read()


SOURCE_ROOT = _up_to(os.path.dirname(__file__), _is_source_root)


def build_dir():
    """The build the program under test comes from: the folder above it that
    holds the CMake cache."""
    program = os.path.realpath(e2e_util.BIN)
    return _up_to(os.path.dirname(program),
                  lambda folder: os.path.isfile(os.path.join(folder, "CMakeCache.txt")))


def cache_value(build, name):
    """A CMake cache entry of `build`."""
    with open(os.path.join(build, "CMakeCache.txt")) as f:
        for line in f:
            match = re.match(r"%s:[A-Z]+=(.*)$" % re.escape(name), line.rstrip("\n"))
            if match:
                return match.group(1)
    raise KeyError(name)


def project_version(build):
    return cache_value(build, "CMAKE_PROJECT_VERSION")


def with_folders(files):
    """`files` and every folder above them."""
    paths = set(files)
    for path in files:
        while os.path.dirname(path):
            path = os.path.dirname(path)
            paths.add(path)
    return paths


def convert(program, archives, out):
    """A converter run of `program` over every archive in `archives` into
    the new folder `out`; returns the completed process."""
    os.makedirs(out)
    env = {k: v for k, v in os.environ.items() if k not in e2e_util.LOCALE_VARIABLES}
    env["LC_ALL"] = "C"
    return subprocess.run([program, "-c", os.path.join(archives, "*.DAT"), out], env=env,
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=300)


def check_converts_like_the_build(test, program, work):
    """`program` (an installed copy) writes the same pictures, and prints the
    same, as the build's program on the whole generated set."""
    os.makedirs(work, exist_ok=True)
    archives = os.path.join(work, "in")
    subprocess.run([e2e_util.GEN, archives], check=True, stdout=subprocess.DEVNULL)
    expected = convert(e2e_util.BIN, archives, os.path.join(work, "expected"))
    got = convert(program, archives, os.path.join(work, "got"))
    test.assertEqual(expected.returncode, 0, expected.stderr)
    test.assertEqual((got.returncode, got.stdout, got.stderr),
                     (0, expected.stdout, expected.stderr))
    names = sorted(os.listdir(os.path.join(work, "expected")))
    test.assertTrue(names)
    test.assertEqual(sorted(os.listdir(os.path.join(work, "got"))), names)
    _, differ, errors = filecmp.cmpfiles(os.path.join(work, "expected"), os.path.join(work, "got"),
                                         names, shallow=False)
    test.assertEqual((differ, errors), ([], []))
