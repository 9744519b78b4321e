"""Viewer runs of the real program with the headless presenter: the frames it
writes while it waits, keys sent once the frame of a wait has appeared, and
archives built here for the cases the generator's set does not hold."""

import os
import random
import struct
import subprocess
import time

import e2e_util

try:
    from PIL import Image
except ImportError:  # python3-pil is installed by tools/install-deps
    Image = None


def environment(frames_dir, machine):
    env = {k: v for k, v in os.environ.items()
           if k not in e2e_util.LOCALE_VARIABLES + ("DATVISTA_EMS_KB", "DATVISTA_SCREEN", "DATVISTA_MACHINE",
                                                            "DATVISTA_TRACE")}
    env["LC_ALL"] = "C"
    env["DATVISTA_SCREEN"] = "frames:" + frames_dir
    if machine is not None:
        env["DATVISTA_MACHINE"] = machine
    return env


def frame_path(frames_dir, number):
    return os.path.join(frames_dir, "%06d.png" % number)


def wait_for(path, proc, seconds=60):
    """True once `path` exists; False when the process ended first."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if os.path.exists(path):
            return True
        if proc.poll() is not None:
            return os.path.exists(path)
        time.sleep(0.005)
    raise AssertionError("no %s within %d s" % (path, seconds))


def run_viewer(work, args, machine="pc9821", keys=None):
    """Runs the viewer from `work` with frames into work/frames. `keys`: None
    for no key input at all (standard input at its end); else one key per
    wait, sent once the wait's frame has appeared, and standard input closed
    when they run out. A save ([S]) shows one more frame, which waits for
    nothing. Returns (completed process, frame count)."""
    frames_dir = os.path.join(work, "frames")
    os.makedirs(frames_dir, exist_ok=True)
    proc = subprocess.Popen([e2e_util.BIN] + list(args), cwd=work, env=environment(frames_dir, machine),
                            stdin=subprocess.DEVNULL if keys is None else subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if keys is not None:
        pending = list(keys)
        number, after_save = 1, False
        while wait_for(frame_path(frames_dir, number), proc):
            if after_save:
                after_save = False
            elif pending:
                key = pending.pop(0)
                proc.stdin.write(key)
                proc.stdin.flush()
                after_save = key in (b"S", b"s")
            else:
                break
            number += 1
        proc.stdin.close()  # the keys ran out: the end of input
        proc.stdin = None
    out, err = proc.communicate(timeout=300)
    frames = len([n for n in os.listdir(frames_dir) if n.endswith(".png")])
    return subprocess.CompletedProcess(proc.args, proc.returncode, out, err), frames


def run_viewer_from_file(work, args, machine, keys):
    """Runs the viewer as run_viewer does, standard input a file that holds
    `keys` (bytes) from the start: a script of keys, none sent at a wait.
    Returns (completed process, frame count)."""
    frames_dir = os.path.join(work, "frames")
    os.makedirs(frames_dir, exist_ok=True)
    key_file = os.path.join(work, "keys")
    with open(key_file, "wb") as f:
        f.write(keys)
    with open(key_file, "rb") as keys_in:
        done = subprocess.run([e2e_util.BIN] + list(args), cwd=work, env=environment(frames_dir, machine),
                              stdin=keys_in, capture_output=True, timeout=300)
    frames = len([n for n in os.listdir(frames_dir) if n.endswith(".png")])
    return done, frames


def read_frame(frames_dir, number):
    """The frame's pixels as red, green, blue bytes (the file holds colour
    indexes and their palette)."""
    with Image.open(frame_path(frames_dir, number)) as image:
        assert image.size == (640, 480) and image.mode in ("P", "RGB"), (image.size, image.mode)
        return image.convert("RGB").tobytes()


def read_frame_list(frames_dir):
    """frames.tsv as (frame file, archive, picture, event) tuples."""
    with open(os.path.join(frames_dir, "frames.tsv"), encoding="utf-8") as f:
        return [tuple(line.rstrip("\n").split("\t")) for line in f]


def describe_difference(got, want):
    at = next(i for i in range(len(want)) if got[i] != want[i]) // 3
    x, y = at % 640, at // 640
    return "first difference at (%d, %d): %s, expected %s" % (
        x, y, tuple(got[3 * at:3 * at + 3]), tuple(want[3 * at:3 * at + 3]))


def tim8(units, rows, seed, tables=1):
    """An 8-bit TIM with `tables` colour tables, random colours and pixels."""
    rng = random.Random(seed)
    clut = rng.randbytes(512 * tables)
    pixels = rng.randbytes(units * 2 * rows)
    head = struct.pack("<IIIHHHH", 0x10, 9, 12 + len(clut), 0, 480, 256, tables)
    return head + clut + struct.pack("<IHHHH", 12 + len(pixels), 0, 0, units, rows) + pixels


def tim_archive(name, layout, tims):
    """(manifest entry, bytes) of an archive holding `tims` at `offsets`:
    tims is a list of (offset, first_index, bytes)."""
    size = max(offset + len(body) for offset, _, body in tims)
    data = bytearray(size)
    for offset, _, body in tims:
        data[offset:offset + len(body)] = body
    entries = [{"offset": offset, "first_index": index} for offset, index, _ in tims]
    return {"name": name, "layout": layout, "entries": entries}, bytes(data)
