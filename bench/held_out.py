#!/usr/bin/env python3
"""How well the grid finder does on sheets it was not tuned on.

usage: held_out.py --bin [NAME=]PATH [--bin NAME=PATH ...] [--corpus DIR] [--folds 5] [--guesses 3]

Judges `PATH --detect` on the real sheets of the corpus with the corpus's own judge.py (imported, not
copied), and reports:
  - the full score: right answers (the declared cells found on a grid sheet, "No grid found" on a
    sheet without one), by kind and by repository;
  - the held-out score: the repositories are split into folds; for each fold the build (of those
    given with --bin) that is best on the other folds is judged on this one, so that every sheet is
    judged by a choice made without its repository (a tie goes to the build given first). With one
    build the choice is that build, and the
    held-out score is its score on the folds in turn; given a build with a new rule and one without,
    it tells whether the rule earns its place on repositories it was not chosen on;
  - how often the declared grid is among the first N guesses (`--detect --guesses N`).
Standard library only.
"""
import argparse
import csv
import hashlib
import importlib.util
import os
import shlex
import subprocess
import sys
from collections import defaultdict

HERE = os.path.dirname(os.path.abspath(__file__))


def load_judge(corpus):
    found = importlib.util.spec_from_file_location("judge", os.path.join(corpus, "judge.py"))
    judge = importlib.util.module_from_spec(found)
    found.loader.exec_module(judge)
    return judge


def fold_of(repo, folds):
    # By a hash of the repository's name: the same split on every machine and for every build.
    return int(hashlib.sha256(repo.encode()).hexdigest(), 16) % folds


def right(result):
    return result["verdict"] == ("none" if result["no_grid"] else "found")


def among_guesses(judge, command, row, path, guesses):
    """Whether one of the first `guesses` lines gives the declared cells exactly."""
    p = subprocess.run(command + ["--detect", "--guesses", str(guesses), path], capture_output=True,
                       stdin=subprocess.DEVNULL, timeout=60)
    W, H = judge.image_size(path)
    declared, _ = judge.declared_cells(row)
    for line in p.stdout.decode("utf-8", "replace").splitlines():
        try:
            cells, _ = judge.layout_cells(W, H, judge.parse_line(line.strip()))
        except ValueError:
            continue
        if cells == declared:
            return True
    return False


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--bin", action="append", required=True, metavar="[NAME=]PATH",
                    help="a tessarine-break build; several are the choices the held-out score picks among")
    ap.add_argument("--corpus", default=os.path.join(HERE, "..", "..", "shared", "real-sheets"))
    ap.add_argument("--folds", type=int, default=5)
    ap.add_argument("--guesses", type=int, default=3)
    a = ap.parse_args()
    judge = load_judge(a.corpus)
    builds = []
    for text in a.bin:
        name, _, path = text.rpartition("=")
        builds.append((name or path, shlex.split(path)))
    with open(os.path.join(a.corpus, "MANIFEST.tsv"), newline="") as f:
        rows = list(csv.DictReader(f, delimiter="\t"))
    files = os.path.join(a.corpus, "files")
    results = {}  # build name -> file -> result
    for name, command in builds:
        results[name] = {r["file"]: judge.judge_one(r, os.path.join(files, r["file"]), command, 20.0, 1)
                         for r in rows}
    repo = {r["file"]: r["repo"] for r in rows}
    fold = {f: fold_of(repo[f], a.folds) for f in repo}

    def score(name, keep):
        return sum(right(results[name][f]) for f in repo if keep(f))

    print(f"{len(rows)} sheets from {len(set(repo.values()))} repositories, {a.folds} folds by repository")
    print()
    print(f"{'build':<24} {'right':>7} {'grid found':>11} {'no grid right':>14}")
    for name, _ in builds:
        grid = [f for f in repo if not results[name][f]["no_grid"]]
        nogrid = [f for f in repo if results[name][f]["no_grid"]]
        print(f"{name:<24} {score(name, lambda f: True):>7} {sum(right(results[name][f]) for f in grid):>7}/{len(grid):<3} "
              f"{sum(right(results[name][f]) for f in nogrid):>10}/{len(nogrid)}")
    print()
    held = 0
    print(f"{'fold':<5} {'sheets':>6} {'repositories':>12} {'chosen build':<24} {'right':>5}")
    for k in range(a.folds):
        inside = [f for f in repo if fold[f] == k]
        chosen = max((name for name, _ in builds), key=lambda n: score(n, lambda f: fold[f] != k))
        got = score(chosen, lambda f: fold[f] == k)
        held += got
        print(f"{k:<5} {len(inside):>6} {len({repo[f] for f in inside}):>12} {chosen:<24} {got:>5}")
    print(f"held out: {held} of {len(rows)} right ({100 * held / len(rows):.1f} %)")
    print()
    first = builds[0][0]
    by_repo = defaultdict(lambda: [0, 0])
    for f in repo:
        by_repo[repo[f]][0] += right(results[first][f])
        by_repo[repo[f]][1] += 1
    print(f"by repository ({first}):")
    for name in sorted(by_repo, key=lambda n: (by_repo[n][0] / by_repo[n][1], n)):
        got, total = by_repo[name]
        print(f"  {name:<48} fold {fold_of(name, a.folds)}  {got:>3}/{total:<3}")
    if a.guesses > 0:
        grid_rows = [r for r in rows if r["columns_rows_from"] != "no grid"]
        among = sum(among_guesses(judge, builds[0][1], r, os.path.join(files, r["file"]), a.guesses)
                    for r in grid_rows)
        print()
        print(f"declared grid among --guesses {a.guesses} ({first}): {among} of {len(grid_rows)} grid sheets "
              f"({100 * among / len(grid_rows):.1f} %)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
