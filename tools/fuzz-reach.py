#!/usr/bin/env python3
"""Reach of the fuzz harnesses over the functions that read input.

Reads the -print_coverage listings that tools/fuzz-all.sh leaves in
build-fuzz/fuzz-logs/<Name>.log (COVERED_FUNC / UNCOVERED_FUNC lines) and
prints, per group of input readers, how many of its functions some harness
reached, then the unreached ones with the reason from
tests/fuzz/unreached.txt where one is given.

    tools/fuzz-reach.py [--all] [LOG_DIR]   (default build-fuzz/fuzz-logs)

A function reads input when it lies in a group's sources and its own name
holds one of the reader verbs below (or the group's own pattern), or is one
of the group's readers named otherwise ("also"); functions no harness links at all are
not in any listing and count as unreached only through unreached.txt.
One whose reason there begins with "no input:" or says it "reads no input"
(a layout constant, a request builder, a cache look-up), or begins with
"never called:" (a reader the product has but never calls, which no harness
can reach), leaves its group's count, reached or not; --all lists those too.

Exit status 1 when a group that a listing holds stands below its line
(90 %), so that tools/fuzz-all.sh and the CI replay fail.
"""
import os
import re
import sys

# The share of a group's input readers some harness must reach.
REACH_LINE = 90.0

# The verbs (and nouns) of a reader's name; an overflow report is read from
# the device like its data.
READER = re.compile(
    r"(Check|Read|Interpret|Parse|Find|Extract|Decode|Evaluate|Split|Receive|Process|Convert|Move|Handle|"
    r"Length|Answer|Frame|Header|Reply|Replies|Telegram|Overflow)"
)

# One row per group of input readers: its name, the sources it covers (a
# regular expression searched in the file path), and optionally
#   "readers": the pattern a function's own name must match (instead of the
#              reader verbs of READER; an empty one: every function of the
#              sources);
#   "also":    readers whose names hold none of the verbs (exact names).
# A new group is one more row.
GROUPS = [
    {
        "name": "bus",
        "sources": r"/Src/Sensors/Bus/",
        # A received block's bytes taken into the block objects.
        # The stream's telegrams moved into the data ring in front of a command.
        "also": {
            "SetFixData",
            "SetEntries",
            "SetConfParamData",
            "SetDiagnosticData",
            "SetSensorSpecialData",
            "TakeStreamBeforeCommand",
        },
    },
    # The LPA and the WebSocket client of its data link: the unread samples
    # set aside and put back across the reopen of a lost link, on its thread.
    {
        "name": "lpa",
        "sources": r"/Src/(Sensors/OwnProtocol/LPA|Net)/",
        "also": {
            "SetAsideUnread",
            "PutBackUnread",
            "ReopenWebSocket",
            "ReopenWebSocketThread",
            "ReconnectWebSocket",
        },
    },
    {
        "name": "ascii-ethernet",
        "sources": r"/Src/Sensors/Ascii/",
        "also": {"CountLeadingTextBytes", "IsThreeByteGroup", "HasMagic", "TransferData"},
    },
    {
        "name": "controllers-cards",
        "sources": r"/Src/Sensors/(OwnProtocol/PRX4964Controller|Adapters)/",
        "also": {"TransferData"},
    },
    {
        "name": "frame-decoders",
        "sources": r"/Src/(Core/FrameDecoders|Sensors/(Dollar|ByteFrame|FramedBinary)/)",
        "also": {"AssembleHighBytes", "AssembleLowBytes", "TextToLineEnd", "WordAt", "IsValueGroup", "TransferData"},
    },
    {"name": "finder", "sources": r"/Src/Finder/", "also": {"DottedBytes"}},
    # The program's sensor finder: the addresses a found device names.
    {
        "name": "program-finder",
        "sources": r"/lib/NivoraQt/SensorFinder\.cpp",
        "readers": re.compile(r"^SplitByAddress$"),
    },
    # The readers' own files: every function counts.
    {
        "name": "csv-replay",
        "sources": r"/(src/DAQ/daqworkerprotocol|lib/NivoraQt/SensorInstanceProtocol)\.cpp",
        "readers": re.compile(r""),
    },
    # The CSV replay's header stage: the recording's comment and first data
    # lines read, then the channels, rate and span made of them.
    {
        "name": "csv-replay-header",
        "sources": r"/src/(General/UtilityHelper|DAQ/sensordaqhandler)\.cpp",
        "readers": re.compile(r"^(ReadHeaderLine|BuildReplayChannelInfos|SdhLineDateTime)$"),
    },
    # The program's readers of user files and of the QJ4618 web server's replies.
    {
        "name": "program-files",
        # The settings pages' import files are read by their own sources; the page members only ask the
        # file dialog and the sensor. These are the readers' own files: every function counts.
        "sources": r"/src/(Dialogs/KH168x/LimitSimulation|General/UtilityHelperCommandLine|General/SensorViaQJ4618|"
        r"DAQ/daqworkervideo|Dialogs/KH1466/KH1466CalibrationFile|Dialogs/Info/infodialogimport)\.cpp",
        "readers": re.compile(r""),
    },
    {"name": "firmware-update", "sources": r"/Src/Firmware/"},
    # A set-up record handed in by the caller (Set_SensorSetup): its header,
    # its command lines, the sensor's refusals of them.
    {
        "name": "setup-records",
        "sources": r"/Src/Core/ZKSensorSetupRecord\.cpp",
        "also": {"SetSensorSetup", "IsSetupRecordCommand", "SetupStartsWith", "RetypeWholeNumber"},
    },
    {"name": "hosted-boxes", "sources": r"/Src/Sensors/Hosts/Boxes/"},
    {"name": "multi-sensor", "sources": r"/Src/Sensors/Hosts/MultiSensor/"},
    {
        "name": "veltrane-tbv4868",
        "sources": r"/Src/Sensors/OwnProtocol/(VeltranePRK|OptarinPRK|TBV4868)/",
        # The stream's value parsers and binary decoders, the Optarin answer
        # line checks and listing values, the TBV4868's answer words.
        "also": {
            "AppendDecimalValue",
            "AppendHexValue",
            "AppendErrorNumber",
            "AppendBinaryValue",
            "AppendBinaryValue4474",
            "AppendFurtherDecimals",
            "AppendDecimalExtras",
            "AppendHexExtras",
            "EndsInSignedThreeDigits",
            "EndsInEightDigits",
            "Number",
            "After",
            "WordAt",
            "PairAt",
            "SetWords",
        },
    },
    # The drivers below the card and adapter objects, and the card and USB
    # interfaces. Reading a device: QJ8662Drv/QJ8662Registers (ring-buffer
    # words, data-available report, registers, temporary settings),
    # QJ8669Drv/QJ8669Frames (FIFO words, status and counter registers),
    # FTDIDrv (device list, byte stream), QJ8669_USBDrv/QJ8669_USBFrames/
    # QJ8669_USBRegisters (word stream, register answers, status
    # notifications), QJ8662_EthDrv (the adapter's data words and command
    # answers), RS232Drv (line bytes, line errors), SyncChannel.h (the
    # channels' words), CardDevice (the /dev character devices),
    # XJDrvManager (read thread); the interfaces
    # hand the drivers' data and answers on. XJDrv holds only defaults. The
    # tests' stand-ins under tests/ that a harness compiles in are not here.
    {
        "name": "card-drivers",
        "sources": r"(?<!/tests)/Driver/Nivora/Src/(Drivers/|Interfaces/HW(QJ8662|QJ8669|USB))",
        # What a device gives is named by its kind as much as by a verb: its
        # words, data, status, registers, values, errors and the bytes taken.
        "readers": re.compile(READER.pattern + r"|Take|Word|Data|Status|Register|Value|Avail|Error|Le32|Overflow"),
    },
    # The local servers a process on the computer reaches: the program's
    # serial web-interface tunnel, the driver's HTTP-to-sensor proxy, a
    # sensor's network interface listening or taking datagrams. Every
    # function of their files counts.
    # What the local servers take from a connection before anything reaches
    # the sensor: the request heads and their access checks (Host, Origin,
    # the server's own filter).
    {
        "name": "http-requests",
        "sources": r"/Driver/Nivora/Base/(XJHttpRequestQueue|XJHttpMessage)\.cpp",
        "also": {
            "AddReceivedData",
            "IsHostAllowed",
            "MethodPrefix",
            "Refuse",
            "CountFields",
            "GetHTTPPagePath",
            "GetHTTPEntityTag",
        },
    },
    {
        "name": "local-servers",
        "sources": r"/(lib/NivoraQt/RS232Tunnel|Driver/Nivora/Base/ProxyServer|Driver/Nivora/Src/Interfaces/HWTCPIP)\.cpp",
        "readers": re.compile(r""),
    },
    # The serial interface hands the port driver's bytes on, clears them
    # before a command and ends the answer wait: every function of its file.
    {
        "name": "serial-interface",
        "sources": r"/Src/Interfaces/HWRS232\.cpp",
        "readers": re.compile(r""),
    },
    # The generic sensor: its frames of 3-byte values and the answers of
    # Cmd_Generic.
    {"name": "generic-sensor", "sources": r"/Src/Sensors/Generic/"},
    # A found device's subnet-mask text against the local adapter's
    # (CheckSensorAccessibleOnTCPIP).
    {
        "name": "finder-subnet",
        "sources": r"/Base/XJNetAdapterAddress\.cpp",
        "readers": re.compile(r"^IsSameSubnet(IPv6)?$"),
    },
]


def is_reader(group, name):
    own = name.split("::")[-1]
    # Template arguments and the file of an unnamed namespace's function are
    # not part of the name's verbs.
    own = own.split("<")[0].split(" (")[0]
    # Members in lower camel case (the Qt code) hold their first verb in
    # lower case.
    own = own[:1].upper() + own[1:]
    return bool(group.get("readers", READER).search(own)) or own in group.get("also", ())


LINE = re.compile(r"^(COVERED|UNCOVERED)_FUNC: hits: *\d+ edges: *\d+/\d+ (?:in )?(.*) (\S+?)(?::\d+)+$")


ANONYMOUS = "(anonymous namespace)::"


def short_name(symbol, path=""):
    # "ns::Class::Name(args) const" -> "Class::Name"; a function of an
    # unnamed namespace keeps its file's name, as two files may each have one
    # of that name: "Name (File.cpp)".
    anonymous = ANONYMOUS in symbol
    symbol = symbol.replace(ANONYMOUS, "")
    depth = 0
    cut = len(symbol)
    for i, c in enumerate(symbol):
        if c == "(" and depth == 0:
            cut = i
            break
        if c == "<":
            depth += 1
        elif c == ">":
            depth -= 1
    name = symbol[:cut]
    parts = name.split("::")
    name = "::".join(parts[-2:]) if len(parts) > 1 else name
    if anonymous and path:
        name += " (%s)" % os.path.basename(path)
    return name


def main():
    args = [a for a in sys.argv[1:] if a != "--all"]
    list_all = len(args) < len(sys.argv) - 1
    log_dir = args[0] if args else "build-fuzz/fuzz-logs"
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    reasons = {}
    reasons_path = os.path.join(root, "tests", "fuzz", "unreached.txt")
    if os.path.exists(reasons_path):
        with open(reasons_path, encoding="utf-8") as f:
            for raw in f:
                raw = raw.rstrip("\n")
                if not raw or raw.startswith("#") or "\t" not in raw:
                    continue
                name, reason = raw.split("\t", 1)
                reasons[name.strip()] = reason.strip()
    seen = {}  # (group, name) -> reached
    by_harness = {}
    for log in sorted(os.listdir(log_dir)) if os.path.isdir(log_dir) else []:
        if not log.endswith(".log"):
            continue
        harness = log[:-4]
        with open(os.path.join(log_dir, log), encoding="utf-8", errors="replace") as f:
            for raw in f:
                m = LINE.match(raw.strip())
                if not m:
                    continue
                covered, symbol, path = m.group(1) == "COVERED", m.group(2), m.group(3)
                name = short_name(symbol, path)
                for row in GROUPS:
                    if re.search(row["sources"], path):
                        if not is_reader(row, name):
                            break
                        key = (row["name"], name)
                        seen[key] = seen.get(key, False) or covered
                        if covered:
                            by_harness.setdefault(key, set()).add(harness)
                        break
    def reason_of(name):
        if name in reasons:
            return reasons[name].split(":", 1)[-1].strip()
        for key, reason in reasons.items():
            if (key.endswith("*") and name.startswith(key[:-1])) or (
                key.startswith("~") and re.search(key[1:], name)
            ):
                return reason.split(":", 1)[-1].strip()
        return None

    def no_input(name):
        reason = reason_of(name)
        return reason is not None and (
            reason.startswith("no input:") or reason.startswith("never called:") or "reads no input" in reason
        )

    total_ok = True
    for row in GROUPS:
        group = row["name"]
        if not any(g == group for (g, _) in seen):
            # No listing holds its sources: no harness of these logs links
            # them (tools/fuzz-all.sh judges only logs of every harness).
            print("%-18s no harness of these logs links its sources" % group)
            continue
        left_out = sorted(n for (g, n) in seen if g == group and no_input(n))
        names = sorted(n for (g, n) in seen if g == group and n not in left_out)
        listed = [
            n
            for n, r in reasons.items()
            if r.startswith(group + ":")
            and not n.endswith("*")
            and not n.startswith("~")
            and (group, n) not in seen
            and not no_input(n)
        ]
        reached = [n for n in names if seen[(group, n)]]
        count = len(names) + len(listed)
        share = 100.0 * len(reached) / count if count else 100.0
        explained = sum(1 for n in names if not seen[(group, n)] and reason_of(n)) + len(listed)
        below = share < REACH_LINE
        print(
            "%-18s %4d of %4d reached (%5.1f %%), %d unreached with a reason, %d not counted (read no input)%s"
            % (group, len(reached), count, share, explained, len(left_out), "  BELOW THE LINE" if below else "")
        )
        if below:
            total_ok = False
        for n in names:
            if not seen[(group, n)]:
                reason = reason_of(n)
                print("    unreached %s%s" % (n, ("  -- " + reason) if reason else ""))
        for n in sorted(listed):
            print("    unreached %s  -- %s" % (n, reasons[n].split(":", 1)[-1].strip()))
        for n in left_out if list_all else []:
            print("    not counted %s  -- %s" % (n, reason_of(n)))
    if not total_ok:
        print("a group of input readers is below its line of %.0f %% reached" % REACH_LINE, file=sys.stderr)
    return 0 if total_ok else 1


if __name__ == "__main__":
    sys.exit(main())
