#!/usr/bin/env python3
"""Checks the include layers of the program's sources (src/).

A folder is src/General, src/General/<Name>, src/DAQ, src/Dialogs/<Name> or
src/Flankpanes/<Name>. Prints every include cycle between folders (with the
includes that make it) and every forbidden include: src/General (the main
window included) holds services and interfaces and knows no page or sidebar,
and the acquisition (src/DAQ) knows neither the pages nor the window.
Exit status 1 on any finding.

    tools/check-src-layers.py [checkout]
"""
import collections
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp')

# (folder prefix of the including file, folder prefix it must not include)
FORBIDDEN = [
    ('General', 'Dialogs/'),
    ('General', 'Flankpanes/'),
    ('DAQ', 'Dialogs/'),
    ('DAQ', 'Flankpanes/'),
    ('DAQ', 'General/QtSorvex'),
]


def folder_of(rel):
    parts = rel.split('/')
    if parts[0] in ('Dialogs', 'Flankpanes', 'General') and len(parts) > 2:
        return '/'.join(parts[:2])
    return parts[0]


def source_files(src):
    files = {}
    for directory, _, names in os.walk(src):
        for name in names:
            if name.endswith(SOURCE_SUFFIXES):
                path = os.path.join(directory, name)
                files[os.path.relpath(path, src)] = path
    return files


def includes(src):
    """(including file, included file) pairs between the files of src/."""
    files = source_files(src)
    pairs = []
    for rel, path in sorted(files.items()):
        with open(path, errors='replace') as f:
            text = f.read()
        for match in INCLUDE.finditer(text):
            target = match.group(1)
            local = os.path.normpath(os.path.join(os.path.dirname(rel), target))
            if target in files:
                pairs.append((rel, target))
            elif local in files:
                pairs.append((rel, local))
    return pairs


def cycles(edges):
    """Strongly connected components with more than one folder (Tarjan)."""
    graph = collections.defaultdict(set)
    for a, b in edges:
        graph[a].add(b)
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    sys.setrecursionlimit(10000)
    for v in sorted(list(graph)):
        if v not in index:
            visit(v)
    return sorted(found)


def is_forbidden(rel, target):
    a, b = folder_of(rel), folder_of(target)
    for source_prefix, target_prefix in FORBIDDEN:
        if (a == source_prefix or a.startswith(source_prefix + '/')) and b.startswith(target_prefix) and a != b:
            return True
    return False


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..')
    src = os.path.join(root, 'src')
    pairs = includes(src)
    by_edge = collections.defaultdict(list)
    for rel, target in pairs:
        a, b = folder_of(rel), folder_of(target)
        if a != b:
            by_edge[(a, b)].append((rel, target))

    findings = 0
    for component in cycles(by_edge.keys()):
        findings += 1
        print('cycle: ' + ' <-> '.join(component))
        members = set(component)
        for (a, b), lines in sorted(by_edge.items()):
            if a in members and b in members:
                print('  %s -> %s (%d): %s' % (a, b, len(lines), ', '.join(sorted({r for r, _ in lines}))))
    for rel, target in pairs:
        if is_forbidden(rel, target):
            findings += 1
            print('forbidden: src/%s includes "%s"' % (rel, target))
    if findings:
        print('%d finding(s)' % findings)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
