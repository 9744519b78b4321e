"""Runs whose standard streams are not the usual ones: started with some of
them closed, and a terminal on standard input whose reader of standard
output goes away."""

import os
import pty
import signal
import subprocess
import termios
import unittest

import convert_support as support
import e2e_util


class ClosedStreams(unittest.TestCase):
    def test_closed_descriptors_are_taken_by_no_archive_or_picture(self):
        # An archive on descriptor 0 would be read as keys: its first byte,
        # [ESC] here, would end the run after the first picture. Console text
        # on a picture's descriptor would spoil the picture.
        work = support.scratch_dir(self)
        manifest = support.generate(os.path.join(work, "in"), "ITEM,TITLE,MEMO")
        archives = {}
        for name, entry in manifest.items():
            path = os.path.join(work, "in", name)
            with open(path, "rb") as f:
                data = f.read()
            if name == "ITEM.DAT":
                data = b"\x1b" + data[1:]  # the low byte of the first colour
                with open(path, "wb") as f:
                    f.write(data)
            archives[name] = (entry, data)
        for closed in [(0,), (1,), (0, 1, 2)]:
            for ems_kb in (None, 0):
                with self.subTest(closed=closed, ems_kb=ems_kb):
                    support.check_conversion(self, work, archives, ems_kb, closed)


class ScriptInput(unittest.TestCase):
    def test_a_run_that_converts_leaves_a_loops_input_alone(self):
        # The loop's lines are its standard input too: a run that read them
        # as keys would leave the loop nothing to read.
        work = support.scratch_dir(self)
        e2e_util.generate(os.path.join(work, "in"), ["TITLE.DAT", "JUKE.DAT", "ITEM.DAT"])
        os.mkdir(os.path.join(work, "out"))
        loop = 'printf "ITEM.DAT\\nJUKE.DAT\\nTITLE.DAT\\n" | while read -r n; do "$BIN" $OPT "in/$n" out; done'
        env = {k: v for k, v in os.environ.items() if k not in e2e_util.LOCALE_VARIABLES + ("DATVISTA_SCREEN",)}
        cases = [("-c", {}), ("", {"DATVISTA_SCREEN": "off"})]  # asked to, or no screen to show
        for option, extra in cases:
            with self.subTest(option=option, env=extra):
                for name in os.listdir(os.path.join(work, "out")):
                    os.remove(os.path.join(work, "out", name))
                run = subprocess.run(["sh", "-c", loop], cwd=work, capture_output=True, timeout=60,
                                     env=dict(env, LC_ALL="C", BIN=e2e_util.BIN, OPT=option, **extra))
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(run.stdout.count(e2e_util.BANNER.encode()), 3, "a run per line")
                written = set(os.listdir(os.path.join(work, "out")))
                self.assertLessEqual({"ITEM1b.bmp", "JUKE00.bmp", "TITLE.bmp"}, written, "every line's archive")


class TerminalOnStandardInput(unittest.TestCase):
    def test_reader_that_goes_away_leaves_the_terminal_as_it_was(self):
        # As `datvista -c '*.DAT' out | head -1` typed at a terminal: the run
        # takes the terminal raw, and dies of SIGPIPE when it writes at its end.
        work = support.scratch_dir(self)
        e2e_util.generate(os.path.join(work, "in"), ["TITLE.DAT"])
        os.mkdir(os.path.join(work, "out"))
        master, terminal = pty.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, terminal)
        before = termios.tcgetattr(terminal)
        reader, writer = os.pipe()
        os.close(reader)  # the reader is gone before the run writes a byte
        try:
            run = subprocess.run([e2e_util.BIN, "-c", "in/TITLE.DAT", "out"], cwd=work, stdin=terminal,
                                 stdout=writer, stderr=subprocess.PIPE, timeout=60,
                                 env=dict(os.environ, LC_ALL="C"))
        finally:
            os.close(writer)
        self.assertEqual(run.returncode, -signal.SIGPIPE, run.stderr)
        self.assertTrue(os.path.exists(os.path.join(work, "out", "TITLE.bmp")), "the run got as far as its end")
        self.assertEqual(termios.tcgetattr(terminal), before)


if __name__ == "__main__":
    e2e_util.main()
