#!/usr/bin/env python3
"""The dynamic symbols libNivora.so defines are exactly the functions that
Nivora.h declares: nm -D --defined-only against the header."""
import re
import subprocess
import sys


def main():
    nm, library, header = sys.argv[1:4]
    declared = set(re.findall(r"NIVORA_API\s+int32_t\s+(\w+)\s*\(", open(header).read()))
    if len(declared) != 74:
        print(f"the header declares {len(declared)} functions, not 74")
        return 1
    out = subprocess.run([nm, "-D", "--defined-only", library], check=True, capture_output=True, text=True).stdout
    defined = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) >= 3:
            defined[parts[2].split("@")[0]] = parts[1]
    missing = sorted(declared - defined.keys())
    extra = sorted(defined.keys() - declared)
    not_code = sorted(n for n in declared & defined.keys() if defined[n] != "T")
    for name in missing:
        print(f"missing export: {name}")
    for name in extra:
        print(f"unexpected export: {name} ({defined[name]})")
    for name in not_code:
        print(f"export is not a function: {name} ({defined[name]})")
    if missing or extra or not_code:
        return 1
    print(f"{len(declared)} exports, nothing else")
    return 0


if __name__ == "__main__":
    sys.exit(main())
