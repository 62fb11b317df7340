#!/usr/bin/env python3
"""Checks that the harnesses of the access checks notice a missing check.

Each mutant takes one check out of the product's sources (or breaks a
record writer, a count of lost values, a wait); its harness is
built and replays its committed corpus once (tools/fuzz-all.sh 0 NAME), and
that replay must fail. The file is put back after each mutant, whatever
happens; the corpus replay without a mutant must pass first.

  tools/fuzz-mutants.py [-l] [-s] [MUTANT ...]     (default: every mutant)

-l lists the mutants; -s also names, for each mutant caught, every seed of
the corpus that fails alone.

The sources of the tree the script lies in are edited: run it in a scratch
copy (git worktree add --detach ../scratch HEAD, the harness files of the
working tree copied in), never in a checkout others build from; it refuses
the main working tree. BUILD and JOBS as for tools/fuzz-all.sh (BUILD
defaults to build-fuzz-mutants).

The file is put back whatever ends the run: SIGTERM, SIGINT, SIGHUP (the
builds and replays under way are ended first, so that none writes a
mutant's object after it), an exception or a failed build. Its original
waits in the worktree's git folder (fuzz-mutant-original) while a mutant is
applied: a run ended by SIGKILL leaves it there, and the next run puts it
back (or says why it cannot) before anything else.

FUZZ_MUTANTS_REPLAY=COMMAND stands in for the build and the replay (for the
script's own test): COMMAND HARNESS runs with the mutant applied, and its
exit code is the replay's (0 passed, 1 failed, another the build failed).
"""
import base64
import hashlib
import json
import os
import re
import shlex
import signal
import subprocess
import sys
import time

TUNNEL = "lib/NivoraQt/RS232Tunnel.cpp"
QUEUE = "Driver/Nivora/Base/XJHttpRequestQueue.cpp"
TCPIP = "Driver/Nivora/Src/Interfaces/HWTCPIP.cpp"
# A family's record writer that writes a wrong value the same way each time.
EZH = "Driver/Nivora/Src/Sensors/Ascii/EZH5666/SensorEZH5666Commands.cpp"
THRESHOLD = 'get.RemoveParameter("SA_ColorName");'
QNV894X = "Driver/Nivora/Src/Sensors/Ascii/QNV894x/SensorQNV894x.cpp"
OTR = "Driver/Nivora/Src/Sensors/Ascii/OTR/SensorOTR.cpp"
PEAKS = 'text += "S_Command=\\"Set_PeakCount\\" SP_NumberOfPeaks=3\\r\\n";'
# The counts of lost values the -26 texts name, and the waits that keep them.
ERRORS = "Driver/Nivora/Src/Core/ZKSensorErrors.cpp"
CORE = "Driver/Nivora/Src/Core/ZKSensor.cpp"
QNV = "Driver/Nivora/Src/Sensors/Dollar/QNV/SensorQNV.cpp"
SUBNET = "Driver/Nivora/Base/XJNetAdapterAddress.cpp"
BUS = "Driver/Nivora/Src/Sensors/Bus/ZKbusDataPath.cpp"
LPA = "Driver/Nivora/Src/Sensors/OwnProtocol/LPA/SensorLPA.cpp"
TBV = "Driver/Nivora/Src/Sensors/FramedBinary/SensorTBV.cpp"

# name: (harness, file, text, replacement); the text must occur once.
MUTANTS = {
    "tunnel-token": ("SerialTunnel", TUNNEL, "if (!byUrl && !byCookie)", "if (false && !byUrl && !byCookie)"),
    "tunnel-token-url": (
        "SerialTunnel",
        TUNNEL,
        "byUrl = items.queryItemValue(QLatin1String(kTunnelTokenKey)).toLatin1() == m_token;",
        "byUrl = true || items.queryItemValue(QLatin1String(kTunnelTokenKey)).toLatin1() == m_token;",
    ),
    "tunnel-token-cookie": (
        "SerialTunnel",
        TUNNEL,
        "if (item.trimmed() == m_cookieName + '=' + m_token)",
        "if (true || item.trimmed() == m_cookieName + '=' + m_token)",
    ),
    "tunnel-host": (
        "SerialTunnel",
        TUNNEL,
        "if (!host || QByteArray(host->c_str()).compare(m_expectedHost, Qt::CaseInsensitive) != 0)",
        "if (false && (!host || QByteArray(host->c_str()).compare(m_expectedHost, Qt::CaseInsensitive) != 0))",
    ),
    "tunnel-origin": (
        "SerialTunnel",
        TUNNEL,
        'if (origin && QByteArray(origin->c_str()).compare("http://" + m_expectedHost, Qt::CaseInsensitive) != 0)',
        'if (false && origin && QByteArray(origin->c_str()).compare("http://" + m_expectedHost, Qt::CaseInsensitive) != 0)',
    ),
    "proxy-host": (
        "ProxySocket",
        QUEUE,
        "} else if (!IsHostAllowed(*host, conn)) {",
        "} else if (false && !IsHostAllowed(*host, conn)) {",
    ),
    "proxy-origin": (
        "ProxySocket",
        QUEUE,
        "if (!plain || !IsHostAllowed(origin->Mid(7), conn)) {",
        "if (false && (!plain || !IsHostAllowed(origin->Mid(7), conn))) {",
    ),
    "peer-check": (
        "TcpipPeers",
        TCPIP,
        "return PeerText(peer) == m_AllowedPeer ? PeerCheck::Sensor : PeerCheck::Refused;",
        "return PeerText(peer) == m_AllowedPeer || true ? PeerCheck::Sensor : PeerCheck::Refused;",
    ),
    "peer-check-accept": (
        "TcpipPeers",
        TCPIP,
        "if (self->CheckPeer(*peer) != PeerCheck::Refused) {",
        "if (true || self->CheckPeer(*peer) != PeerCheck::Refused) {",
    ),
    "peer-check-datagram": (
        "TcpipPeers",
        TCPIP,
        "if (check == PeerCheck::Refused) {",
        "if (false && check == PeerCheck::Refused) {",
    ),
    "setup-threshold-high": (
        "SetupRecord",
        EZH,
        THRESHOLD,
        THRESHOLD + ' if (const ParamExchange::Entry* e = get.FindParameter("SA_Delta_E_L", ParamExchange::DOUBLE)) {'
        ' const double v = e->GetDouble() + 1.0; get.SetParameter("SA_Delta_E_L", v, true); }',
    ),
    "setup-threshold-constant": (
        "SetupRecord",
        EZH,
        THRESHOLD,
        THRESHOLD + ' get.SetParameter("SA_Delta_E_L", 2.5, true);',
    ),
    # A line past the first stride of a long record, written the same whatever the device holds.
    "setup-peakcount-constant": (
        "SetupRecord",
        QNV894X,
        'written = GenSetupLine(text, "Get_PeakCount", specialTimeout) || written;',
        PEAKS + " written = true;",
    ),
    "setup-peakcount-constant-otr": (
        "SetupRecord",
        OTR,
        'bool written = GenSetupLine(text, "Get_PeakCount", specialTimeout);',
        PEAKS + " bool written = true;",
    ),
    "setup-initial-setting-constant-otr": (
        "SetupRecord",
        OTR,
        "return GenInitialMeasureSettingLine(text, specialTimeout);",
        'text += "S_Command=\\"Set_InitialMeasureSetting\\" SP_Automatic=0\\r\\n"; return true;',
    ),
    "loss-overflow-too-many": (
        "GenericSerial",
        ERRORS,
        'int(overflow), int(lostValues(overflow)));',
        "int(overflow), int(lostValues(overflow)) + 1000);",
    ),
    "loss-cleared-too-many": (
        "GenericSerial",
        ERRORS,
        "int(cleared), int(lostValues(before + double(cleared)) - lostValues(before)));",
        "int(cleared), int(lostValues(before + double(cleared)) - lostValues(before)) + 1000);",
    ),
    # The old formula: a frame cut by an overflow and a clear counted twice.
    "loss-cut-frame-twice": (
        "GenericSerial",
        ERRORS,
        "int(cleared), int(lostValues(before + double(cleared)) - lostValues(before)));",
        "int(cleared), int(lostValues(double(cleared))));",
    ),
    "loss-dropped-in-front": (
        "StreamOnCommandLink",
        CORE,
        "    bytes = bytes - sensorBytes + RingBytesOfSensorBytes(sensorBytes);",
        "    bytes = 0 * (bytes - sensorBytes + RingBytesOfSensorBytes(sensorBytes));",
    ),
    "loss-qnv-dollar": (
        "StreamOnCommandLink",
        QNV,
        "WaitForAnswerHead(reading.cmd, keyword, &reading.rest, false, params, '$');",
        "WaitForAnswerHead(reading.cmd, keyword, &reading.rest, false, params);",
    ),
    # The bus's packet counter: a skipped block untold, a wrap seen only in the time ignored.
    "loss-bus-counter": (
        "BusStream",
        BUS,
        "            NoteFramesLost(lost, lost * int64(values));",
        "            (void)values;",
    ),
    "loss-bus-wrap": (
        "BusStream",
        BUS,
        "    return int64(ahead) + int64(wraps) * int64(range);",
        "    return int64(ahead) + 0 * int64(wraps) * int64(range);",
    ),
    # The LPA's data link: a failed reopen not told as a lost link, a reopen that worked not told.
    "lpa-lost-link": (
        "LPALinkLoss",
        LPA,
        "    LinkLost(data, m_ReopenFailureText.c_str());",
        "    (void)data;",
    ),
    "lpa-outage-untold": (
        "LPALinkLoss",
        LPA,
        "    m_SensorErrorMsgAsync.SetError(ERR_WARNING, kLocation, text);",
        "",
    ),
    # The framed-binary reader's frames in front of an answer: skipped untold.
    "loss-tbv-in-front": (
        "StreamOnCommandLink",
        TBV,
        "r = WaitForAnswerHead(cmd, XJBinaryBuffer(kTags[tag], 4), &rest, false, params);",
        "r = cmd->WaitForData(XJBinaryBuffer(kTags[tag], 4), &rest, nullptr, true, false, false);",
    ),
    "close-wait": (
        "TcpipEnds",
        TCPIP,
        "        XJAutoLock readLock(self->m_ReadLock);\n    }\n    self->InterfaceClosed();",
        "    }\n    self->InterfaceClosed();",
    ),
    "subnet-always": (
        "SubnetCheck",
        SUBNET,
        "return (a1 & m1) == (a2 & m1) && (a1 & m2) == (a2 & m2);",
        "return true;",
    ),
    "subnet-device-mask": (
        "SubnetCheck",
        SUBNET,
        "return (a1 & m1) == (a2 & m1) && (a1 & m2) == (a2 & m2);",
        "return (a1 & m2) == (a2 & m2);",
    ),
    "subnet-adapter-mask": (
        "SubnetCheck",
        SUBNET,
        "return (a1 & m1) == (a2 & m1) && (a1 & m2) == (a2 & m2);",
        "return (a1 & m1) == (a2 & m1);",
    ),
    "subnet-ipv6-prefix": (
        "SubnetCheck",
        SUBNET,
        "if ((a1[i] & m[i]) != (a2[i] & m[i]) || (a1[i] & p) != (a2[i] & p)) {",
        "if ((a1[i] & m[i]) != (a2[i] & m[i])) {",
    ),
}


STOP_SIGNALS = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)


class Stopped(Exception):
    """A stop signal arrived while a build or a replay ran."""

    def __init__(self, signum):
        super().__init__(signal.Signals(signum).name)
        self.signum = signum


# The stop signals are blocked but while a child is waited for, so that
# nothing else (above all a file being written or put back) is cut short;
# only the first one raises, later ones are noted.
stops = []


def on_stop(signum, _frame):
    stops.append(signum)
    if len(stops) == 1:
        raise Stopped(signum)


def unblocked_in_child():
    signal.pthread_sigmask(signal.SIG_UNBLOCK, STOP_SIGNALS)


def call(command, **kwargs):
    """subprocess.call in a process group of its own, which is ended and
    waited for, compilers and fuzzers below it included, whatever stops the
    wait: none outlives the restore to write a mutant's object after it."""
    child = subprocess.Popen(command, start_new_session=True, preexec_fn=unblocked_in_child, **kwargs)
    try:
        try:
            signal.pthread_sigmask(signal.SIG_UNBLOCK, STOP_SIGNALS)
            return child.wait()
        finally:
            signal.pthread_sigmask(signal.SIG_BLOCK, STOP_SIGNALS)
    except BaseException:
        end_group(child)
        raise


def group_alive(pgid):
    """Whether a process of the group still runs (a zombie does not)."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            stat = open("/proc/%s/stat" % entry).read()
        except OSError:
            continue
        fields = stat[stat.rfind(")") + 2 :].split()
        if len(fields) > 2 and fields[2] == str(pgid) and fields[0] not in ("Z", "X"):
            return True
    return False


def end_group(child):
    """SIGTERM to the child's group, SIGKILL to what is left after a grace;
    back once none of it runs."""
    for sig, grace in ((signal.SIGTERM, 20.0), (signal.SIGKILL, 10.0)):
        try:
            os.killpg(child.pid, sig)
        except ProcessLookupError:
            break
        if wait_group(child, grace):
            break
    child.wait()


def wait_group(child, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        child.poll()
        if not group_alive(child.pid):
            return True
        time.sleep(0.02)
    return False


def run(command, log):
    with open(log, "w") as out:
        return call(command, stdout=out, stderr=subprocess.STDOUT)


def replay(build, harness, log):
    """0: the replay passed, 1: it failed, 2: the build failed."""
    stand_in = os.environ.get("FUZZ_MUTANTS_REPLAY")
    if stand_in:
        result = run(shlex.split(stand_in) + [harness], log)
        return result if result in (0, 1) else 2
    env = dict(os.environ, BUILD=build)
    if run(["cmake", "--build", build, "-j", os.environ.get("JOBS", "3"), "--target", "NivoraFuzz" + harness], log):
        return 2
    with open(log, "a") as out:
        failed = call(["tools/fuzz-all.sh", "0", harness], stdout=out, stderr=subprocess.STDOUT, env=env)
    return 1 if failed else 0


class Journal:
    """The original of the file a mutant is applied to, kept in the
    worktree's git folder until the file is back."""

    def __init__(self, path):
        self.path = path

    def keep(self, source, original, mutant):
        entry = {
            "file": source,
            "original": base64.b64encode(original).decode(),
            "mutant": hashlib.sha256(mutant).hexdigest(),
        }
        with open(self.path + ".new", "w") as f:
            json.dump(entry, f)
            f.flush()
            os.fsync(f.fileno())
        os.replace(self.path + ".new", self.path)

    def drop(self):
        try:
            os.unlink(self.path)
        except FileNotFoundError:
            pass

    def recover(self):
        """True when no earlier run left a file changed (or it is back now)."""
        if not os.path.exists(self.path):
            return True
        try:
            with open(self.path) as f:
                entry = json.load(f)
            source, original = entry["file"], base64.b64decode(entry["original"])
        except (OSError, ValueError, KeyError) as e:
            print("fuzz-mutants: %s is unreadable (%s): put back by hand what it held, then remove it"
                  % (self.path, e), file=sys.stderr)
            return False
        current = open(source, "rb").read() if os.path.isfile(source) else None
        if current == original:
            self.drop()
            return True
        if current is None or hashlib.sha256(current).hexdigest() != entry["mutant"]:
            print("fuzz-mutants: an earlier run was ended with a mutant in %s, which has changed since: "
                  "its original is kept in %s (base64, key \"original\"); put it back by hand, then remove that file"
                  % (source, self.path), file=sys.stderr)
            return False
        put_back(source, original)
        self.drop()
        print("fuzz-mutants: an earlier run was ended with a mutant in %s: put back" % source, file=sys.stderr)
        return True


def put_back(path, original):
    with open(path, "wb") as f:
        f.write(original)


def why(build, harness):
    """The first line of the harness's own message (or of the sanitizer's)."""
    log = os.path.join(build, "fuzz-replay-logs", harness + ".log")
    if not os.path.exists(log):
        return "?"
    lines = open(log, errors="replace").read().splitlines()
    for line in lines:
        if line.strip() and not re.match(r"(INFO|#\d|MS:|artifact_prefix|Base64|0x|\\|\s)", line):
            return line.strip()
    return "?"


def failing_seeds(build, harness):
    """The seeds of the committed corpus that fail when replayed alone."""
    corpus = os.path.join("tests/fuzz/corpus", harness)
    env = dict(os.environ, LSAN_OPTIONS="suppressions=%s/tools/sanitizers/lsan.supp" % os.getcwd())
    failing = []
    for seed in sorted(os.listdir(corpus)):
        command = [os.path.join(build, "bin", "NivoraFuzz" + harness), "-timeout=1", os.path.join(corpus, seed)]
        if call(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env):
            failing.append(seed)
    return failing


def main():
    os.chdir(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    args = sys.argv[1:]
    if args[:1] == ["-l"]:
        for name, (harness, path, _, _) in MUTANTS.items():
            print("%-24s %-14s %s" % (name, harness, path))
        return 0
    seeds = args[:1] == ["-s"]
    args = args[1:] if seeds else args
    names = args or list(MUTANTS)
    unknown = [n for n in names if n not in MUTANTS]
    if unknown:
        print("unknown mutant: " + " ".join(unknown), file=sys.stderr)
        return 2
    git = lambda *a: subprocess.run(["git", *a], capture_output=True, text=True).stdout.strip()
    if os.path.realpath(git("rev-parse", "--git-dir")) == os.path.realpath(git("rev-parse", "--git-common-dir")):
        print("refused: this is the main working tree; run the script in a scratch worktree", file=sys.stderr)
        return 2
    journal = Journal(os.path.abspath(git("rev-parse", "--git-path", "fuzz-mutant-original")))
    signal.pthread_sigmask(signal.SIG_BLOCK, STOP_SIGNALS)
    for sig in STOP_SIGNALS:
        signal.signal(sig, on_stop)
    try:
        result = mutate(names, seeds, journal)
    except Stopped:
        result = None
    except NotBack:
        return 3
    # A signal that came while no child ran waited until here.
    pending = [sig for sig in STOP_SIGNALS if sig in signal.sigpending()]
    if stops or pending:
        signum = (stops or pending)[0]
        print("fuzz-mutants: stopped by %s; the sources are as they were" % signal.Signals(signum).name,
              file=sys.stderr)
        # Ended by the signal itself, as the caller asked.
        for sig in STOP_SIGNALS:
            signal.signal(sig, signal.SIG_DFL)
        os.kill(os.getpid(), signum)
        signal.pthread_sigmask(signal.SIG_UNBLOCK, STOP_SIGNALS)
        return 128 + signum
    return result


class NotBack(Exception):
    """A mutant's file could not be put back; said on stderr."""


def mutate(names, seeds, journal):
    if not journal.recover():
        return 2
    stand_in = bool(os.environ.get("FUZZ_MUTANTS_REPLAY"))
    build = os.environ.get("BUILD", "build-fuzz-mutants")
    if not stand_in and not os.path.exists(os.path.join(build, "CMakeCache.txt")):
        configure = ["cmake", "-S", ".", "-B", build, "-G", "Ninja", "-DNIVORA_FUZZ=ON", "-DNIVORA_BUILD_QT=OFF"]
        env = dict(os.environ, CC="clang-14", CXX="clang++-14")
        if call(configure, env=env, stdout=subprocess.DEVNULL):
            return 1
    os.makedirs(build, exist_ok=True)
    harnesses = sorted({MUTANTS[n][0] for n in names})
    for harness in harnesses:
        result = replay(build, harness, os.path.join(build, "mutant-%s-none.log" % harness))
        if result:
            print("%s: the replay without a mutant %s" % (harness, "fails" if result == 1 else "does not build"))
            return 1
    survived = []
    for name in names:
        harness, path, text, replacement = MUTANTS[name]
        original = open(path, "rb").read()
        source = original.decode()
        if source.count(text) != 1:
            print("%-24s stale: the text occurs %d times in %s" % (name, source.count(text), path))
            survived.append(name)
            continue
        mutant = source.replace(text, replacement).encode()
        result = 2
        failing = []
        try:
            journal.keep(path, original, mutant)
            with open(path, "wb") as f:
                f.write(mutant)
            result = replay(build, harness, os.path.join(build, "mutant-%s.log" % name))
            failing = failing_seeds(build, harness) if seeds and result == 1 else []
        finally:
            try:
                put_back(path, original)
                journal.drop()
            except OSError as e:
                print("fuzz-mutants: could not put %s back (%s): its original is kept in %s "
                      "(base64, key \"original\"); the next run puts it back" % (path, e, journal.path),
                      file=sys.stderr)
                raise NotBack() from e
        if result == 1:
            print("%-24s caught by %s: %s" % (name, harness, why(build, harness)))
            if failing:
                print("%-24s   %d seeds fail alone: %s" % ("", len(failing), " ".join(failing)))
        else:
            print("%-24s NOT caught by %s%s" % (name, harness, " (build failed)" if result == 2 else ""))
            survived.append(name)
    # The last build is of the restored sources again.
    for harness in harnesses if not stand_in else []:
        run(["cmake", "--build", build, "-j", os.environ.get("JOBS", "3"), "--target", "NivoraFuzz" + harness],
            os.devnull)
    if survived:
        print("not caught: " + " ".join(survived), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
