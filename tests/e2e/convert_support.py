"""Running the generator and the converter for the conversion tests, and
checking what a run wrote against expected_bmp's model."""

import json
import os
import shutil
import subprocess

import e2e_util
import expected_bmp

BANNER = e2e_util.console_bytes(e2e_util.BANNER)


def scratch_dir(test):
    """A fresh folder under the test scratch area, removed when `test` ends."""
    return e2e_util.scratch_dir(test, prefix="convert-")


def generate(folder, only=None):
    """Writes the generated archives into `folder`; returns the manifest's
    archives by file name."""
    args = [e2e_util.GEN, folder] + (["--only", only] if only else [])
    subprocess.run(args, check=True)
    with open(os.path.join(folder, "manifest.json")) as f:
        return {a["name"]: a for a in json.load(f)["archives"]}


def expected_stdout(names):
    """Banner, its empty line, one line per archive in byte order, the end's lone line end."""
    return BANNER + b"\n" + b"".join(n.encode() + b"\n" for n in sorted(names)) + b"\n"


def convert(work, in_dir, out_dir, ems_kb=None, closed=()):
    """Converter run over in_dir/*.DAT into out_dir, from inside `work`, with
    no key input and the descriptors `closed` closed; returns the completed
    process."""
    env = {k: v for k, v in os.environ.items() if k not in e2e_util.LOCALE_VARIABLES + ("DATVISTA_EMS_KB",)}
    env["LC_ALL"] = "C"
    if ems_kb is not None:
        env["DATVISTA_EMS_KB"] = str(ems_kb)
    return subprocess.run([e2e_util.BIN, "-c", os.path.join(in_dir, "*.DAT"), out_dir], cwd=work, env=env,
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=300,
                          preexec_fn=lambda: [os.close(fd) for fd in closed])


def check_conversion(test, work, archives, ems_kb=None, closed=()):
    """Converts work/in into a fresh work/out and checks the exit status, the
    whole stdout (none when it was closed), that exactly the model's files were
    written (each byte for byte) and that nothing appeared anywhere else under
    `work`. `archives` maps each file name in work/in to (manifest entry,
    bytes); `closed` are descriptors the run starts without."""
    in_dir, out_dir = os.path.join(work, "in"), os.path.join(work, "out")
    shutil.rmtree(out_dir, ignore_errors=True)
    os.mkdir(out_dir)
    before = e2e_util.tree(work)
    run = convert(work, in_dir, out_dir, ems_kb, closed)
    damaged = sorted(n for n, (entry, data) in archives.items() if expected_bmp.damaged(entry, data))
    test.assertEqual(run.returncode, 3 if damaged else 0, run.stderr.decode(errors="replace"))
    test.assertEqual(run.stdout, b"" if 1 in closed else expected_stdout(archives))
    told = run.stderr.decode(errors="replace").splitlines()
    test.assertEqual([line.split(": ")[1] for line in told], [os.path.join(in_dir, n) for n in damaged])
    for line in told:
        test.assertRegex(line, r": (cut short \([\d,]+ of [\d,]+ bytes\)|no TIM image found)")
    written = set(os.listdir(out_dir))
    test.assertEqual(e2e_util.tree(work) - before, {os.path.join("out", n) for n in written},
                     "files written outside the output folder")
    want = {}
    for manifest_entry, data in archives.values():
        for pic in expected_bmp.model_pictures(manifest_entry, data):
            test.assertNotIn(pic["name"], want, "the model names two pictures alike")
            want[pic["name"]] = (pic, data)
    test.assertEqual(written, set(want))
    for name, (pic, data) in sorted(want.items()):
        with open(os.path.join(out_dir, name), "rb") as f:
            got = f.read()
        expected = expected_bmp.encode_bmp(pic, data)
        if got != expected:
            test.fail("%s: %s" % (name, expected_bmp.describe_difference(got, expected)))
    shutil.rmtree(out_dir)


def check_altered_archive(test, root, name, manifest_entry, data, **case):
    """Converts `data`, written as the lone archive `name` of a fresh folder
    under `root`, with the EMS substitute on and off, and checks each run as
    check_conversion does. `case` names the case in failure reports."""
    work = os.path.join(root, "case")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(os.path.join(work, "in"))
    with open(os.path.join(work, "in", name), "wb") as f:
        f.write(data)
    for ems_kb in (None, 0):
        with test.subTest(archive=name, ems_kb=ems_kb, **case):
            check_conversion(test, work, {name: (manifest_entry, data)}, ems_kb)
