#!/usr/bin/env python3
"""tools/fuzz-mutants.py puts the mutant's file back whatever ends it.

In a scratch worktree of a small repository holding the script and the real
lib/NivoraQt/RS232Tunnel.cpp, the mutant tunnel-host runs with a stand-in
for the build and the replay (FUZZ_MUTANTS_REPLAY): a shell script that,
once it sees the mutant applied, leaves a sleeping child of its own and
waits. The run is then ended in each way, and the file must be back byte for
byte, with nothing of the stand-in left running.

  fuzz_mutants_test.py SOURCE_TREE
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

SOURCE = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else None
TUNNEL = "lib/NivoraQt/RS232Tunnel.cpp"
# The text the tunnel-host mutant puts in.
MUTANT_MARK = "if (false && (!host"
DEADLINE = 60.0

# $1 the harness. MODE: wait (a sleeping child, until ended), fail (caught),
# build (the build fails), gone (the source becomes a folder).
STAND_IN = r"""#!/bin/sh
grep -qF '%s' %s || exit 0
case "$MODE" in
fail) exit 1 ;;
build) exit 2 ;;
gone) rm -f %s && mkdir %s && exit 1 ;;
esac
sleep 600 &
echo $! >"$MARKS/sleeper.new" && mv "$MARKS/sleeper.new" "$MARKS/sleeper"
wait
""" % (MUTANT_MARK, TUNNEL, TUNNEL, TUNNEL)


def read(path, mode="r"):
    with open(path, mode) as f:
        return f.read()


def wait_for(condition, what):
    deadline = time.monotonic() + DEADLINE
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.02)
    raise AssertionError("timed out waiting for " + what)


def running(pid):
    """Whether pid runs (a zombie does not)."""
    try:
        stat = read("/proc/%d/stat" % pid)
    except OSError:
        return False
    return stat[stat.rfind(")") + 2] not in "ZX"


class FuzzMutantsRestores(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="fuzz-mutants-")
        repo = os.path.join(self.dir, "repo")
        for path in ("tools/fuzz-mutants.py", TUNNEL):
            os.makedirs(os.path.join(repo, os.path.dirname(path)), exist_ok=True)
            shutil.copy(os.path.join(SOURCE, path), os.path.join(repo, path))
        git = ["git", "-c", "user.name=Demo", "-c", "user.email=demo@example.com", "-c", "commit.gpgsign=false"]
        for command in (["init", "-q", repo], ["-C", repo, "add", "-A"], ["-C", repo, "commit", "-q", "-m", "one"]):
            subprocess.run(git + command, check=True, capture_output=True)
        self.tree = os.path.join(self.dir, "scratch")
        subprocess.run(git + ["-C", repo, "worktree", "add", "-q", "--detach", self.tree, "HEAD"], check=True,
                       capture_output=True)
        self.file = os.path.join(self.tree, TUNNEL)
        self.original = read(self.file, "rb")
        self.journal = subprocess.run(["git", "-C", self.tree, "rev-parse", "--path-format=absolute", "--git-path",
                                       "fuzz-mutant-original"], check=True, capture_output=True,
                                      text=True).stdout.strip()
        self.marks = os.path.join(self.dir, "marks")
        os.makedirs(self.marks)
        stand_in = os.path.join(self.dir, "replay.sh")
        with open(stand_in, "w") as f:
            f.write(STAND_IN)
        self.build = os.path.join(self.dir, "build")
        self.env = dict(os.environ, FUZZ_MUTANTS_REPLAY="sh " + stand_in, BUILD=self.build, MARKS=self.marks)
        self.runs = []

    def tearDown(self):
        for run in self.runs:
            if run.poll() is None:
                run.kill()
                run.wait()
            for stream in (run.stdout, run.stderr):
                stream.close()
        sleeper = os.path.join(self.marks, "sleeper")
        if os.path.exists(sleeper):
            pid = int(read(sleeper))
            if running(pid):
                os.kill(pid, signal.SIGKILL)
        shutil.rmtree(self.dir, ignore_errors=True)

    def start(self, mode="wait"):
        os.makedirs(self.marks, exist_ok=True)
        sleeper = os.path.join(self.marks, "sleeper")
        if os.path.exists(sleeper):
            os.unlink(sleeper)
        run = subprocess.Popen([sys.executable, os.path.join(self.tree, "tools/fuzz-mutants.py"), "tunnel-host"],
                               env=dict(self.env, MODE=mode), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               text=True)
        self.runs.append(run)
        return run

    def finish(self, run):
        out, err = run.communicate(timeout=DEADLINE)
        return run.returncode, out, err

    def applied(self):
        sleeper = os.path.join(self.marks, "sleeper")
        wait_for(lambda: os.path.exists(sleeper), "the stand-in to see the mutant")
        self.assertTrue(self.mutated(), "the stand-in ran without the mutant")
        return int(read(sleeper))

    def mutated(self):
        return MUTANT_MARK.encode() in read(self.file, "rb")

    def assertBack(self):
        self.assertTrue(read(self.file, "rb") == self.original, "the mutant's file is not back byte for byte")

    def test_a_stop_signal_in_the_middle_of_a_mutant(self):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                try:
                    run = self.start()
                    sleeper = self.applied()
                    run.send_signal(sig)
                    code, _, err = self.finish(run)
                    self.assertBack()
                    self.assertEqual(code, -sig, err)
                    self.assertIn("stopped by " + sig.name, err)
                    self.assertFalse(running(sleeper), "the replay's child outlived the stop")
                    self.assertFalse(os.path.exists(self.journal))
                finally:
                    # The next signal's case starts from the original.
                    with open(self.file, "wb") as f:
                        f.write(self.original)

    def test_two_signals_at_once(self):
        run = self.start()
        self.applied()
        run.send_signal(signal.SIGTERM)
        run.send_signal(signal.SIGINT)
        code, _, err = self.finish(run)
        self.assertBack()
        # Either may come first.
        self.assertIn(code, (-signal.SIGTERM, -signal.SIGINT), err)

    def test_a_failed_build_or_an_exception(self):
        code, out, err = self.finish(self.start("build"))
        self.assertBack()
        self.assertEqual(code, 1, err)
        self.assertIn("NOT caught by SerialTunnel (build failed)", out)
        # The mutant's log cannot be written: the script fails with the mutant applied.
        log = os.path.join(self.build, "mutant-tunnel-host.log")
        os.unlink(log)
        os.makedirs(log)
        code, _, err = self.finish(self.start("fail"))
        self.assertBack()
        self.assertNotEqual(code, 0)
        self.assertIn("IsADirectoryError", err)
        self.assertFalse(os.path.exists(self.journal))

    def test_a_run_ended_by_sigkill_is_mended_by_the_next(self):
        run = self.start()
        sleeper = self.applied()
        run.kill()
        run.wait()
        os.kill(sleeper, signal.SIGKILL)
        self.assertTrue(self.mutated())
        code, out, err = self.finish(self.start("fail"))
        self.assertIn("an earlier run was ended with a mutant in %s: put back" % TUNNEL, err)
        self.assertIn("caught by SerialTunnel", out)
        self.assertEqual(code, 0, err)
        self.assertBack()

        # Changed by hand since: left alone, and said where the original is.
        run = self.start()
        sleeper = self.applied()
        run.kill()
        run.wait()
        os.kill(sleeper, signal.SIGKILL)
        with open(self.file, "ab") as f:
            f.write(b"// edited\n")
        edited = read(self.file, "rb")
        code, _, err = self.finish(self.start("fail"))
        self.assertEqual(code, 2, err)
        self.assertIn("which has changed since", err)
        self.assertIn(self.journal, err)
        self.assertEqual(read(self.file, "rb"), edited)

    def test_a_file_that_cannot_be_put_back_is_told(self):
        code, _, err = self.finish(self.start("gone"))
        self.assertEqual(code, 3, err)
        self.assertIn("could not put %s back" % TUNNEL, err)
        self.assertIn(self.journal, err)
        self.assertTrue(os.path.exists(self.journal), "the original is not kept")


if __name__ == "__main__":
    if not SOURCE or not shutil.which("git"):
        print("skipped: usage fuzz_mutants_test.py SOURCE_TREE, with git")
        sys.exit(77)
    unittest.main()
