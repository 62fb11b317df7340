#!/usr/bin/env python3
"""Keeps in the committed corpus the run inputs that reach new functions.

    tools/fuzz-merge.py [--build DIR] NAME [NAME ...]

For each harness NAME the inputs tools/fuzz-all.sh found
(build-fuzz/fuzz-corpus/NAME) are first cut down by libFuzzer's merge to
those that add coverage to tests/fuzz/corpus/NAME; of these, smallest
first, only an input that reaches a function neither the committed corpus
nor an input kept before reaches is copied in (as merged-<sha1>). The
committed corpora stay small, and the replay of CI and the next run start
where the last run ended.
"""
import concurrent.futures
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile

FUNC = re.compile(r"^COVERED_FUNC: hits: *\d+ edges: *\d+/\d+ (?:in )?(.*) (\S+?)(?::\d+)+$")


def covered(fuzzer, paths):
    """The functions the inputs (files, or one folder) reach, run once each."""
    with tempfile.TemporaryDirectory() as folder:
        if len(paths) == 1 and os.path.isdir(paths[0]):
            folder = paths[0]
        else:
            # libFuzzer lists the coverage only for a corpus folder.
            for i, path in enumerate(paths):
                os.link(path, os.path.join(folder, "%06d" % i))
        run = subprocess.run(
            [fuzzer, "-runs=0", "-print_coverage=1", "-timeout=10", "-rss_limit_mb=4096", folder],
            stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT,
            check=False,
        )
    names = set()
    for raw in run.stdout.decode("utf-8", "replace").splitlines():
        m = FUNC.match(raw.strip())
        if m:
            names.add(m.group(1))
    return names


def merge(build, name):
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    fuzzer = os.path.join(build, "bin", "NivoraFuzz" + name)
    committed = os.path.join(root, "tests", "fuzz", "corpus", name)
    found = os.path.join(build, "fuzz-corpus", name)
    if not os.path.isfile(fuzzer) or not os.path.isdir(found):
        print("%s: no fuzzer or no run corpus" % name)
        return
    with tempfile.TemporaryDirectory() as scratch:
        work = os.path.join(scratch, "corpus")
        shutil.copytree(committed, work)
        before = set(os.listdir(work))
        # Edges only: counters would keep an input per loop count.
        subprocess.run(
            [fuzzer, "-merge=1", "-use_counters=0", "-timeout=10", "-rss_limit_mb=4096", work, found],
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
            check=False,
        )
        candidates = sorted(
            (os.path.join(work, f) for f in set(os.listdir(work)) - before), key=os.path.getsize
        )
        total = len(candidates)
        reached = covered(fuzzer, [committed])
        # Each input once on its own, as many at a time as there are cores.
        cores = max(1, len(os.sched_getaffinity(0)))
        with concurrent.futures.ThreadPoolExecutor(cores) as pool:
            functions = list(pool.map(lambda path: covered(fuzzer, [path]), candidates))
        kept = 0
        for path, reaches in zip(candidates, functions):
            if not reaches - reached:
                continue
            reached |= reaches
            with open(path, "rb") as f:
                digest = hashlib.sha1(f.read()).hexdigest()
            shutil.copy(path, os.path.join(committed, "merged-" + digest))
            kept += 1
        print("%s: %d inputs add coverage, %d reach new functions (kept)" % (name, total, kept))


def main():
    args = sys.argv[1:]
    build = "build-fuzz"
    if len(args) >= 2 and args[0] == "--build":
        build = args[1]
        args = args[2:]
    if not args:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    for name in args:
        merge(os.path.abspath(build), name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
