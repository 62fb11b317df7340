#!/usr/bin/env python3
"""Reads a recording with Python's csv module, as a spreadsheet would.

Every data line must split into as many fields as the column line names,
the date and time fields must look like dates and times, and every further
field must parse as a number. Usage: csv_fields_check.py FILE [FILE ...]
"""
import csv
import re
import sys


def check(path):
    with open(path, "rb") as raw:
        data = raw.read()
    if data.startswith(b"\xef\xbb\xbf"):
        return "byte-order mark"
    text = data.decode("utf-8")
    lines = text.split("\r\n")
    if lines[-1] != "":
        return "the last line has no CR LF"
    lines = lines[:-1]
    if any("\n" in line or "\r" in line for line in lines):
        return "a line end that is not CR LF"
    comments = [line for line in lines if line.startswith("#")]
    rows = [line for line in lines if not line.startswith("#")]
    if not rows:
        return "no data line"
    # The column line is the last header line; its names are joined by "; ".
    names = comments[-1][2:].split("; ")
    if names[:3] != ["YYYY-MM-DD date", "DAQ-Time", "Epoch time (ms)"]:
        return "unexpected column line: %r" % comments[-1]
    for number, fields in enumerate(csv.reader(rows, delimiter=";", skipinitialspace=True), 1):
        if len(fields) != len(names):
            return "line %d has %d fields for %d names" % (number, len(fields), len(names))
        if not re.fullmatch(r"\d{4}-\d\d-\d\d", fields[0]):
            return "line %d: date %r" % (number, fields[0])
        if not re.fullmatch(r"\d\d:\d\d:\d\d\.\d{6}", fields[1]):
            return "line %d: time %r" % (number, fields[1])
        for field in fields[2:]:
            try:
                float(field)
            except ValueError:
                return "line %d: %r is no number" % (number, field)
    return None


def main():
    failed = False
    for path in sys.argv[1:]:
        problem = check(path)
        if problem:
            print("%s: %s" % (path, problem))
            failed = True
        else:
            print("%s: ok" % path)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
