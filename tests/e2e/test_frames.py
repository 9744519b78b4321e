"""The headless presenter's files: frames that no planted link redirects and
no signal leaves half-made, a folder that cannot be written refused at
start-up, a full disk that ends the run with one line, and frames.tsv, the
list of what each frame shows."""

import errno
import os
import re
import resource
import shutil
import signal
import subprocess
import unittest

import convert_support
import e2e_util
import screen_model
import viewer_support as viewer

BANNER = e2e_util.console_bytes(e2e_util.BANNER)
CANNOT_WRITE = e2e_util.console_bytes("\nﾌｧｲﾙが書けません.\n")


def leftovers(folder):
    """Names in `folder` other than frames and their list: temporary files."""
    return sorted(n for n in os.listdir(folder) if not re.fullmatch(r"\d{6}\.png|frames\.tsv", n))


def frame_names(folder):
    return sorted(n for n in os.listdir(folder) if n.endswith(".png"))


ENDING_SIGNALS = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGQUIT)


def default_signals():
    """In the child: signals inherited as ignored (nohup, a background job)
    back to their default, so that each of them ends the run."""
    for sig in ENDING_SIGNALS:
        signal.signal(sig, signal.SIG_DFL)


def start_viewer(work, args, frames_dir):
    return subprocess.Popen([e2e_util.BIN] + args, cwd=work, env=viewer.environment(frames_dir, "pc9821"),
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            preexec_fn=default_signals)


class Mounts:
    """tmpfs mounts a test makes (as root, or as the root of a user namespace
    of its own: see e2e_util.in_mount_namespace), unmounted when it ends."""

    @staticmethod
    def tmpfs(test, path, options):
        if os.geteuid() != 0 or shutil.which("mount") is None:
            test.skipTest("mounting a tmpfs needs root, or a user namespace (unshare) where none is root")
        os.makedirs(path, exist_ok=True)
        done = subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", path], capture_output=True)
        if done.returncode != 0:
            test.skipTest("this machine lets no tmpfs be mounted: %s" % done.stderr.decode().strip())
        test.addCleanup(subprocess.run, ["umount", "-l", path])


@unittest.skipUnless(viewer.Image, "python3-pil is not installed")
class FramesFiles(unittest.TestCase):
    def setUp(self):
        self.work = e2e_util.scratch_dir(self, "frames-")
        self.inp = os.path.join(self.work, "in")
        os.mkdir(os.path.join(self.work, "out"))

    def test_links_planted_in_a_shared_folder_are_not_followed(self):
        e2e_util.generate(self.inp, ["ITEM.DAT"])
        reference = os.path.join(self.work, "reference")
        run, _ = viewer.run_viewer(self.work, ["-k", "in/*.DAT", "out"])
        os.rename(os.path.join(self.work, "frames"), reference)
        victim = os.path.join(self.work, "victim")
        never = os.path.join(self.work, "never-made")
        shared = os.path.join(self.work, "frames")
        os.mkdir(shared)
        os.chmod(shared, 0o1777)
        planted = {
            "000001.png": victim,            # a frame's own name
            ".000002.png.part": victim,      # the temporary name earlier versions used
            "000003.png": never,             # a link to nothing yet
            "frames.tsv": victim,            # the list
        }
        for name, target in planted.items():
            os.symlink(target, os.path.join(shared, name))
        with open(victim, "wb") as f:
            f.write(b"keep me")
        run, count = viewer.run_viewer(self.work, ["-k", "in/*.DAT", "out"])
        self.assertEqual((run.returncode, run.stderr), (0, b""))
        with open(victim, "rb") as f:
            self.assertEqual(f.read(), b"keep me", "the link's target is untouched")
        self.assertFalse(os.path.exists(never))
        self.assertEqual(count, 28)
        for name in frame_names(reference) + ["frames.tsv"]:
            with self.subTest(name=name):
                path = os.path.join(shared, name)
                self.assertFalse(os.path.islink(path), "the link itself is replaced")
        for number in range(1, count + 1):
            self.assertEqual(viewer.read_frame(shared, number), viewer.read_frame(reference, number))
        self.assertEqual(viewer.read_frame_list(shared), viewer.read_frame_list(reference))
        self.assertEqual(leftovers(shared), [".000002.png.part"], "only the planted link stays")

    def test_a_signal_that_ends_the_run_leaves_no_temporary_file(self):
        e2e_util.generate(self.inp, ["BG.DAT", "HITO.DAT"])
        cases = [(signal.SIGTERM, 1), (signal.SIGTERM, 40), (signal.SIGTERM, 300), (signal.SIGINT, 20),
                 (signal.SIGHUP, 100), (signal.SIGQUIT, 60)]
        for sig, after in cases:
            with self.subTest(signal=sig.name, after_frame=after):
                frames_dir = os.path.join(self.work, "frames")
                shutil.rmtree(frames_dir, ignore_errors=True)
                os.mkdir(frames_dir)
                proc = start_viewer(self.work, ["-k", "in/*.DAT", "out"], frames_dir)
                if viewer.wait_for(viewer.frame_path(frames_dir, after), proc):
                    proc.send_signal(sig)
                proc.communicate(timeout=120)
                self.assertEqual(proc.returncode, -sig, "the run was still going")
                self.assertEqual(leftovers(frames_dir), [])
                names = frame_names(frames_dir)
                self.assertEqual(names, ["%06d.png" % n for n in range(1, len(names) + 1)])
                self.assertEqual([line[0] for line in viewer.read_frame_list(frames_dir)], names)

    def test_a_folder_that_cannot_be_written_is_refused_at_start_up(self):
        e2e_util.generate(self.inp, ["TITLE.DAT"])
        folder = os.path.join(self.work, "frames")
        if os.geteuid() == 0:
            # Permission bits do not stop root: a read-only mount does.
            Mounts.tmpfs(self, folder, "size=1m,ro")
            reason = os.strerror(errno.EROFS)
        else:
            os.mkdir(folder)
            os.chmod(folder, 0o555)
            self.addCleanup(os.chmod, folder, 0o755)
            reason = os.strerror(errno.EACCES)
        for args in (["in/*.DAT", "out"], ["-c", "in/*.DAT", "out"]):
            with self.subTest(args=args):
                run = subprocess.run([e2e_util.BIN] + args, cwd=self.work, env=viewer.environment(folder, None),
                                     stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
                self.assertEqual(run.returncode, 2)
                self.assertEqual(run.stdout, b"", "not even the banner")
                self.assertEqual(run.stderr.decode(), "datvista: DATVISTA_SCREEN=frames:%s: frames folder %s "
                                 "cannot be written: %s\n" % (folder, folder, reason))
                self.assertEqual(os.listdir(os.path.join(self.work, "out")), [])

    def test_a_full_disk_ends_the_run_with_one_line(self):
        e2e_util.generate(self.inp, ["BG.DAT"])
        converted = os.path.join(self.work, "converted")
        os.mkdir(converted)
        convert_support.convert(self.work, self.inp, converted)
        full = os.path.join(self.work, "frames")
        # BG's frames are about 5 KB each: a few dozen fill 256 KB.
        Mounts.tmpfs(self, full, "size=256k")
        out = os.path.join(self.work, "out")
        cases = [("-k, nothing waits", ["-k", "in/*.DAT", "out"], None),
                 ("a script answering each wait, [S] first", ["-b", "in/*.DAT", "out"], [b"S"] + [b"n"] * 200)]
        for what, args, keys in cases:
            with self.subTest(what):
                for folder in (full, out):
                    for name in os.listdir(folder):
                        os.remove(os.path.join(folder, name))
                run, count = viewer.run_viewer(self.work, args, "pc9821", keys)
                self.assertEqual(run.returncode, 1, run.stderr)
                self.assertTrue(run.stdout.startswith(BANNER + b"\nBG.DAT") and run.stdout.endswith(CANNOT_WRITE),
                                run.stdout[-80:])
                self.assertEqual(run.stderr.decode(), "datvista: %s/%06d.png: %s\n" % (
                    full, count + 1, os.strerror(errno.ENOSPC)), "one line, naming the first frame not written")
                self.assertGreater(count, 3)
                self.assertEqual(frame_names(full), ["%06d.png" % n for n in range(1, count + 1)])
                self.assertEqual([line[0] for line in viewer.read_frame_list(full)], frame_names(full))
                for number in range(1, count + 1):
                    viewer.read_frame(full, number)  # each decodes whole
                self.assertEqual(leftovers(full), [])
                saved = os.listdir(out)
                self.assertEqual(saved, ["BG00.bmp"] if keys else [])
                for name in saved:
                    with open(os.path.join(out, name), "rb") as a, open(os.path.join(converted, name), "rb") as b:
                        self.assertEqual(a.read(), b.read(), "a BMP written before is whole")

    def test_a_list_line_that_cannot_be_written_is_cut_back(self):
        # 200 tables of a small picture: nearly black frames, each smaller
        # than the file-size limit that the list's lines reach first.
        archive = viewer.tim_archive("TITLE.DAT", "single_tim", [(0, -1, viewer.tim8(8, 4, 3, tables=200))])
        os.makedirs(self.inp)
        with open(os.path.join(self.inp, "TITLE.DAT"), "wb") as f:
            f.write(archive[1])
        frames_dir = os.path.join(self.work, "frames")
        os.mkdir(frames_dir)
        limit = 6000

        def size_limit():
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, resource.RLIM_INFINITY))

        run = subprocess.run([e2e_util.BIN, "-k", "in/TITLE.DAT", "out"], cwd=self.work,
                             env=viewer.environment(frames_dir, "pc9821"), stdin=subprocess.DEVNULL,
                             capture_output=True, timeout=120, preexec_fn=size_limit)
        self.assertEqual(run.returncode, 1, run.stderr)
        self.assertTrue(run.stdout.endswith(CANNOT_WRITE))
        tsv = os.path.join(frames_dir, "frames.tsv")
        self.assertEqual(run.stderr.decode(), "datvista: %s: %s\n" % (tsv, os.strerror(errno.EFBIG)))
        with open(tsv, "rb") as f:
            listed = f.read()
        self.assertTrue(listed.endswith(b"\n"), listed[-40:])
        self.assertGreater(len(listed), limit - 40, "the limit was reached by a line")
        self.assertEqual([line[0] for line in viewer.read_frame_list(frames_dir)], frame_names(frames_dir))
        self.assertEqual(leftovers(frames_dir), [])

    def test_a_folder_in_use_by_a_run_is_refused_to_another(self):
        e2e_util.generate(self.inp, ["TITLE.DAT"])
        frames_dir = os.path.join(self.work, "frames")
        os.mkdir(frames_dir)
        first = subprocess.Popen([e2e_util.BIN, "-b", "in/*.DAT", "out"], cwd=self.work,
                                 env=viewer.environment(frames_dir, "pc9821"), stdin=subprocess.PIPE,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertTrue(viewer.wait_for(viewer.frame_path(frames_dir, 1), first))
        listed = viewer.read_frame_list(frames_dir)
        for args in (["-k", "in/*.DAT", "out"], ["in/*.DAT", "out"]):
            with self.subTest(args=args):
                second = subprocess.run([e2e_util.BIN] + args, cwd=self.work, env=viewer.environment(frames_dir, "pc9821"),
                                        stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
                self.assertEqual(second.returncode, 2)
                self.assertEqual(second.stderr.decode(), "datvista: DATVISTA_SCREEN=frames:%s: frames folder %s is in "
                                 "use by another run\n" % (frames_dir, frames_dir))
                self.assertEqual(viewer.read_frame_list(frames_dir), listed)
                self.assertEqual(frame_names(frames_dir), ["000001.png"])
        first.communicate(b"\x1b", timeout=60)
        self.assertEqual(first.returncode, 0)
        again, count = viewer.run_viewer(self.work, ["-k", "in/*.DAT", "out"])
        self.assertEqual((again.returncode, count), (0, 1), "free once the first run ended")


class FrameList(unittest.TestCase):
    def test_the_list_names_each_frames_archive_picture_and_pause(self):
        work = e2e_util.scratch_dir(self, "frame-list-")
        inp = os.path.join(work, "in")
        manifest = convert_support.generate(inp, "BJ.DAT,ITEM.DAT,JUKE.DAT")
        converted = os.path.join(work, "converted")
        os.mkdir(converted)
        self.assertEqual(convert_support.convert(work, inp, converted).returncode, 0)
        os.mkdir(os.path.join(work, "out"))
        shown = []
        for name in sorted(manifest):
            if name.endswith(".DAT"):
                with open(os.path.join(inp, name), "rb") as f:
                    shown += [(name, pic["name"]) for pic in screen_model.shown_pictures(manifest[name], f.read())]
        self.assertEqual(sorted(p for _, p in shown), sorted(os.listdir(converted)), "the -c run's names")
        # [S] at the first picture, at a later table of JUKE, and at the last.
        saves = {0, len(shown) - 2, len(shown) - 1}
        keys = [b"S" if i in saves else b"n" for i in range(len(shown))]
        run, count = viewer.run_viewer(work, ["-b", "in/*.DAT", "out"], "pc9821", keys)
        self.assertEqual(run.returncode, 0, run.stderr)
        expected = []
        for i, (archive, picture) in enumerate(shown):
            expected.append((archive, picture, "shown"))
            if i in saves:
                expected.append((archive, picture, "saved"))
        listed = viewer.read_frame_list(os.path.join(work, "frames"))
        self.assertEqual([line[1:] for line in listed], expected)
        self.assertEqual([line[0] for line in listed], ["%06d.png" % n for n in range(1, count + 1)])
        self.assertEqual(sorted(os.listdir(os.path.join(work, "out"))), sorted(shown[i][1] for i in saves))


class ShownNames(unittest.TestCase):
    def test_names_reach_the_console_and_the_list_as_they_are_shown(self):
        # TITLE.DAT under names whose 8.3 cut keeps a control character or
        # splits a UTF-8 character; each is the single-TIM layout.
        work = e2e_util.scratch_dir(self, "shown-names-")
        inp = os.path.join(work, "in")
        e2e_util.generate(inp, ["TITLE.DAT"])
        names = {b"TITLE.\x1b[2J": "TITLE.?[2", b"TITLE.\nX": "TITLE.?X", b"TITLE.DA\xc3\xa9": "TITLE.DA"}
        for name in names:
            shutil.copy(os.path.join(inp, "TITLE.DAT"), os.path.join(os.fsencode(inp), name))
        for name in ("TITLE.DAT", "manifest.json"):
            os.remove(os.path.join(inp, name))
        os.mkdir(os.path.join(work, "out"))
        run, _ = viewer.run_viewer(work, ["-k", "in/*.*", "out"])
        self.assertEqual((run.returncode, run.stderr), (0, b""))
        shown = [names[n] for n in sorted(names)]
        self.assertEqual(run.stdout, BANNER + b"\n" + "".join(n + "\n" for n in shown).encode() + b"\n")
        listed = viewer.read_frame_list(os.path.join(work, "frames"))
        self.assertEqual([line[1:3] for line in listed], [(n, "TITLE.bmp") for n in shown])
        self.assertEqual(os.listdir(os.path.join(work, "out")), [], "-k saves nothing")
        converted = e2e_util.run(["-c", "in/*.*", "out"], work)
        self.assertEqual(os.listdir(os.path.join(work, "out")), ["TITLE.bmp"], "the file's name as the layout makes it")
        self.assertTrue(converted.stdout.endswith("".join(n + "\n" for n in shown).encode() + b"\n"))

    def test_a_long_folder_is_named_whole_with_its_reason(self):
        work = e2e_util.scratch_dir(self, "shown-names-")
        folder = os.path.join(work, "missing")
        folder += "/" + "f" * (4060 - len(folder) - 1)
        self.assertEqual(len(folder), 4060)
        run = subprocess.run([e2e_util.BIN, "in/*.DAT"], cwd=work, env=viewer.environment(folder, None),
                             stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        self.assertEqual(run.returncode, 2)
        self.assertEqual(run.stderr.decode(), "datvista: DATVISTA_SCREEN=frames:%s: frames folder %s: %s\n" % (
            folder, folder, os.strerror(errno.ENOENT)))


if __name__ == "__main__":
    e2e_util.in_mount_namespace()
    e2e_util.main()
