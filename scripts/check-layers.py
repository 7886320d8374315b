#!/usr/bin/env python3
"""The include graph between top folders, checked against the layer order.

Usage: check-layers.py <source root> <layer>... [-- <program folder>...]

Layers come lowest first; a folder may include only the layers before it.
Program folders sit above every layer. Production files are the sources
outside the test, bench, fuzz and testing folders that are not tests
themselves, and the headers they reach. Test support (testing/ and the
<Subject>Testing.h headers beside the code they drive) is not part of the
graph, and a production file that includes it is a failure. Exits 1 on a
cycle or on an edge the order does not allow, naming the files that make it.
"""
import os
import re
import sys
from collections import defaultdict

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
SOURCES = ('.h', '.hpp', '.cpp', '.inl')
TEST_FOLDERS = ('tests', 'bench', 'fuzz', 'testing')


def is_test(path):
    name = os.path.basename(path)
    return '_test.' in name or name.endswith('Testing.h') or path.split('/')[0] in TEST_FOLDERS


def walk(root, folders):
    for top in folders:
        for dirpath, _, names in os.walk(os.path.join(root, top)):
            for name in names:
                if name.endswith(SOURCES):
                    yield os.path.relpath(os.path.join(dirpath, name), root)


def includes(root, path, cache={}):
    if path not in cache:
        with open(os.path.join(root, path), errors='replace') as f:
            found = INCLUDE.findall(f.read())
        cache[path] = [p for p in found if os.path.isfile(os.path.join(root, p))]
    return cache[path]


def production_files(root, folders):
    seeds = [p for p in walk(root, folders) if p.endswith('.cpp') and not is_test(p)]
    seen, stack = set(seeds), list(seeds)
    while stack:
        for inc in includes(root, stack.pop()):
            if inc not in seen and not is_test(inc):
                seen.add(inc)
                stack.append(inc)
    return seen


def find_cycle(graph):
    state, path = {}, []

    def visit(node):
        state[node] = 1
        path.append(node)
        for nxt in sorted(graph[node]):
            if state.get(nxt) == 1:
                return path[path.index(nxt):] + [nxt]
            if nxt not in state:
                cycle = visit(nxt)
                if cycle:
                    return cycle
        path.pop()
        state[node] = 2
        return None

    for node in sorted(graph):
        if node not in state:
            cycle = visit(node)
            if cycle:
                return cycle
    return None


def main(argv):
    root, rest = argv[1], argv[2:]
    layers, programs = (rest[:rest.index('--')], rest[rest.index('--') + 1:]) if '--' in rest else (rest, [])
    rank = {name: i for i, name in enumerate(layers)}
    rank.update({name: len(layers) for name in programs})
    folders = [d for d in rank if os.path.isdir(os.path.join(root, d))]
    unknown = sorted(d for d in os.listdir(root)
                     if os.path.isdir(os.path.join(root, d)) and not d.startswith('.') and d not in rank
                     and d not in TEST_FOLDERS and d not in ('build', 'cmake', 'sample', 'scripts'))
    failures = [f'{d}/ holds code but is neither a layer nor a program' for d in unknown
                if any(True for _ in walk(root, [d]))]

    edges = defaultdict(list)
    for path in sorted(production_files(root, folders)):
        top = path.split('/')[0]
        failures += [f'{path} -> {inc}: test support in a production file'
                     for inc in includes(root, path) if is_test(inc)]
        for inc in includes(root, path):
            target = inc.split('/')[0]
            # Test support is not a layer: its own home and names are another matter.
            if target != top and target not in TEST_FOLDERS:
                edges[(top, target)].append(f'{path} -> {inc}')
    graph = defaultdict(set)
    for (a, b), lines in sorted(edges.items()):
        graph[a].add(b)
        graph[b]
        if b not in rank:
            failures.append(f'{a} -> {b}: {b}/ is not a layer\n    ' + '\n    '.join(lines))
        elif rank[b] >= rank[a]:
            failures.append(f'{a} -> {b}: {b} is not below {a}\n    ' + '\n    '.join(lines))
    cycle = find_cycle(graph)
    if cycle:
        failures.append('cycle: ' + ' -> '.join(cycle))
    for (a, b), lines in sorted(edges.items()):
        print(f'{a} -> {b}: {len(lines)}')
    if failures:
        print('\n'.join(failures), file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
