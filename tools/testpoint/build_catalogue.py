#!/usr/bin/env python3
"""Writes kpoint.tsv, spoint.tsv and tpoint.tsv (and the textbook titles in test.tsv) of the
built-in test-point catalogue from the indented outlines in tools/testpoint/outlines/*.txt.

Outline syntax, one item a line, two spaces of indent per level:
    @K 13            knowledge points of test 13 follow (S: thinking methods, T: skills)
    @K 24 第一单元 …  the same, and test 24 is renamed to the given textbook title
    # …              a comment
Run by hand from the source root; the output is committed. With --figures it writes nothing and
prints, per table, the rows, top-level rows, tests covered, depth reached and longest summary of the
committed .tsv files, and the tests that have no knowledge points.
"""
import glob
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUTLINES = os.path.join(ROOT, "tools", "testpoint", "outlines")
TSV = os.path.join(ROOT, "resources", "storage", "testpoint")
HEADER = "ID\tParentID\tTestID\tSummary\tOrderIndex"
MAX_DEPTH = {"K": 4, "S": 1, "T": 3}
FILES = {"K": "kpoint.tsv", "S": "spoint.tsv", "T": "tpoint.tsv"}
# Skills and thinking methods begin with the 语文 and 数学 exams; knowledge points go by test id.
LEAD = {"K": [], "S": [4, 5], "T": [4, 5]}


def fail(where, message):
    sys.exit(f"{where}: {message}")


def read_tests():
    with open(os.path.join(TSV, "test.tsv"), encoding="utf-8") as f:
        lines = f.read().rstrip("\n").split("\n")
    return lines[0], [line.split("\t") for line in lines[1:]]


def parse(tests):
    names = {int(t[0]): t[1] for t in tests}
    trees = {"K": {}, "S": {}, "T": {}}
    renames = {}
    for path in sorted(glob.glob(os.path.join(OUTLINES, "*.txt"))):
        current = None
        stack = []  # (depth, node) along the open path
        with open(path, encoding="utf-8") as f:
            for n, raw in enumerate(f, 1):
                where = f"{os.path.basename(path)}:{n}"
                line = raw.rstrip("\n").rstrip()
                if not line.strip() or line.lstrip().startswith("#"):
                    continue
                if line.startswith("@"):
                    parts = line[1:].split(None, 2)
                    kind, test = parts[0], int(parts[1])
                    if kind not in trees or test not in names:
                        fail(where, "unknown table or test")
                    if test in trees[kind]:
                        fail(where, f"test {test} has two {kind} outlines")
                    if len(parts) == 3:
                        title = parts[2].strip()
                        old = names[test]
                        if renames.get(test, title) != title or not (title.startswith(old + " ") or old == title
                                                                      or old.split(" ")[0] == title.split(" ")[0]):
                            fail(where, f"title {title!r} does not fit test {test} {old!r}")
                        renames[test] = title
                    current = trees[kind].setdefault(test, [])
                    stack = []
                    continue
                if current is None:
                    fail(where, "an item before the first @ line")
                indent = len(line) - len(line.lstrip(" "))
                if indent % 2 or "\t" in line:
                    fail(where, "indent by two spaces")
                depth = indent // 2 + 1
                if depth > MAX_DEPTH[kind]:
                    fail(where, f"deeper than {MAX_DEPTH[kind]} levels")
                while stack and stack[-1][0] >= depth:
                    stack.pop()
                if depth > 1 and (not stack or stack[-1][0] != depth - 1):
                    fail(where, "indented past its parent")
                node = {"text": line.strip(), "children": [], "where": where}
                siblings = stack[-1][1]["children"] if stack else current
                if any(s["text"] == node["text"] for s in siblings):
                    fail(where, f"{node['text']!r} twice among siblings")
                siblings.append(node)
                stack.append((depth, node))
    return trees, renames


def write_points(kind, tree):
    order = LEAD[kind] + sorted(t for t in tree if t not in LEAD[kind])
    rows = []

    def walk(nodes, parent, test):
        for i, node in enumerate(nodes, 1):
            rows.append([len(rows) + 1, parent, test, node["text"], i])
            walk(node["children"], rows[-1][0], test)

    for test in order:
        if test in tree:
            walk(tree[test], 0, test)
    with open(os.path.join(TSV, FILES[kind]), "w", encoding="utf-8") as f:
        f.write(HEADER + "\n")
        for r in rows:
            f.write("\t".join(str(v) for v in r) + "\n")
    return len(rows)


def figures():
    header, tests = read_tests()
    names = {int(t[0]): (t[1], t[2]) for t in tests}
    for kind in "KST":
        with open(os.path.join(TSV, FILES[kind]), encoding="utf-8") as f:
            rows = [line.rstrip("\n").split("\t") for line in f][1:]
        depth = {}
        for r in rows:
            depth[int(r[0])] = 1 if r[1] == "0" else depth[int(r[1])] + 1
        covered = {int(r[2]) for r in rows}
        print(f"{FILES[kind]}: {len(rows)} rows, {sum(r[1] == '0' for r in rows)} top level, "
              f"{len(covered)} tests, depth {max(depth.values())}, longest {max(len(r[3]) for r in rows)}")
        if kind == "K":
            for t in sorted(set(names) - covered):
                print(f"  no points: test {t} (subject {names[t][1]}) {names[t][0]}")


def main():
    if sys.argv[1:] == ["--figures"]:
        figures()
        return
    header, tests = read_tests()
    trees, renames = parse(tests)
    for kind in "KST":
        print(FILES[kind], write_points(kind, trees[kind]), "rows,", len(trees[kind]), "tests")
    for t in tests:
        t[1] = renames.get(int(t[0]), t[1])
    with open(os.path.join(TSV, "test.tsv"), "w", encoding="utf-8") as f:
        f.write(header + "\n")
        for t in tests:
            f.write("\t".join(t) + "\n")
    print("test.tsv", len(renames), "titles")


if __name__ == "__main__":
    main()
