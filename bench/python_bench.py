#!/usr/bin/env python3
"""Timings of the Python module, all in one process so that ratios come from one run.

1. One scalar kernel call against the same formula written in plain Python with `math`.
2. The array form over 10^6 points against a Python loop of scalar calls.
3. `henflow.run` on a generated case of 1,000 exchangers against the command-line program on
   the same file (its whole process: start, read, calculate, JSON to a file).

Medians of the repetitions.  Run with Debian's interpreter against a Release build:

    cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release && ninja -C build-rel
    PYTHONPATH=build-rel/python /usr/bin/python3 bench/python_bench.py --build build-rel
"""

import argparse
import math
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time
import timeit

import numpy as np

import henflow

SOURCE_DIR = pathlib.Path(__file__).resolve().parents[1]


# --- the formulas in plain Python ------------------------------------------------------------

def lmtd_python(dt1, dt2):
    """Log-mean temperature difference as the engine computes it, in plain Python."""
    if not (math.isfinite(dt1) and math.isfinite(dt2)) or dt1 < 0.01 or dt2 < 0.01:
        return math.nan
    if abs(dt1 - dt2) < 0.01:
        return (dt1 + dt2) * 0.5
    return (dt1 - dt2) / math.log(dt1 / dt2)


def ft_python(t_hot_in, t_hot_out, t_cold_in, t_cold_out, shells=1):
    """Correction factor of `shells` 1-2 shells in series: the engine's closed form in plain
    Python (its main path only; the continuations beyond the design range are left out, which
    makes this version lighter than the kernel)."""
    p = (t_hot_in - t_hot_out) / (t_hot_in - t_cold_in) if abs(t_hot_in - t_cold_in) > 1e-4 else -1.0
    r = (t_cold_out - t_cold_in) / (t_hot_in - t_hot_out) if abs(t_hot_in - t_hot_out) > 1e-4 else 0.0
    s = math.sqrt(r * r + 1.0)
    if abs(r - 1.0) > 1e-8:
        pc = min(0.999, p)
        x = ((1.0 - r * pc) / (1.0 - pc)) ** (1.0 / shells)
        p1 = (1.0 - x) / (r - x)
    else:
        p1 = p / (shells - shells * p + p)
    if p1 <= 1e-8:
        return 1.0
    t = math.log((2.0 - (r + 1.0 - s) * p1) / (2.0 - (r + 1.0 + s) * p1)) / s
    if abs(r - 1.0) > 1e-8:
        return math.log((1.0 - p1) / (1.0 - p1 * r)) / ((r - 1.0) * t)
    return p1 / t / (1.0 - p1)


# --- timing ----------------------------------------------------------------------------------

def per_call(statement, number, repeat, names):
    """Median time of one execution of `statement` [s]."""
    times = timeit.repeat(statement, number=number, repeat=repeat, globals=names)
    return statistics.median(times) / number


def wall(function, repeat):
    """Median wall time of `function()` [s]."""
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        function()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def text(seconds):
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("µs", 1e-6), ("ns", 1e-9)):
        if seconds >= scale:
            return f"{seconds / scale:.3g} {unit}"
    return f"{seconds / 1e-9:.3g} ns"


def row(name, ours, theirs, baseline, points=None):
    each = f" ({text(ours / points)} a point)" if points else ""
    print(f"| {name} | {text(ours)}{each} | {text(theirs)} ({baseline}) | {theirs / ours:.1f} |")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build-rel", help="build directory of the CLI")
    parser.add_argument("--exchangers", type=int, default=1000)
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--points", type=int, default=1_000_000)
    args = parser.parse_args()
    repeat = args.repeat

    print(f"henflow module: {henflow.__file__}")
    print(f"load average: {os.getloadavg()[0]:.1f}")
    print()
    print("| Operation | henflow | baseline | ratio |")
    print("|---|---|---|---|")

    # 1. Scalar calls.
    g = {"henflow": henflow, "ft_python": ft_python, "lmtd_python": lmtd_python}
    for name, ours, theirs in [
        ("ft, 2 shells, scalar", "henflow.ft(150.0, 90.0, 40.0, 110.0, 2)",
         "ft_python(150.0, 90.0, 40.0, 110.0, 2)"),
        ("lmtd, scalar", "henflow.lmtd(40.0, 50.0)", "lmtd_python(40.0, 50.0)"),
    ]:
        assert math.isclose(eval(ours, g), eval(theirs, g), rel_tol=1e-12), name
        row(name, per_call(ours, 200_000, repeat, g), per_call(theirs, 200_000, repeat, g),
            "plain Python with math")

    # 2. Arrays of 10^6 points against a loop of scalar calls.
    n = args.points
    rng = np.random.default_rng(1)
    t_hot_in = rng.uniform(140.0, 160.0, n)
    t_hot_out = rng.uniform(80.0, 100.0, n)
    t_cold_in = rng.uniform(30.0, 50.0, n)
    t_cold_out = rng.uniform(100.0, 115.0, n)
    shells = np.full(n, 3.0)
    columns = (t_hot_in, t_hot_out, t_cold_in, t_cold_out, shells)
    rows = list(zip(*(c.tolist() for c in columns)))
    array = wall(lambda: henflow.ft(*columns), repeat)
    loop = wall(lambda: [henflow.ft(*r) for r in rows], repeat)
    plain = wall(lambda: [ft_python(*r) for r in rows], repeat)
    check = henflow.ft(*columns)
    assert np.array_equal(check[:1000], [henflow.ft(*r) for r in rows[:1000]], equal_nan=True)
    row(f"ft over {n:.0e} points", array, loop, "loop of scalar calls", n)
    row(f"ft over {n:.0e} points", array, plain, "loop of the plain-Python formula", n)
    dt1, dt2 = t_hot_in - t_cold_out, t_hot_out - t_cold_in
    pairs = list(zip(dt1.tolist(), dt2.tolist()))
    array = wall(lambda: henflow.lmtd(dt1, dt2), repeat)
    loop = wall(lambda: [henflow.lmtd(a, b) for a, b in pairs], repeat)
    plain = wall(lambda: [lmtd_python(a, b) for a, b in pairs], repeat)
    row(f"lmtd over {n:.0e} points", array, loop, "loop of scalar calls", n)
    row(f"lmtd over {n:.0e} points", array, plain, "loop of the plain-Python formula", n)

    # 3. A generated network, in process and through the command-line program.
    build = pathlib.Path(args.build)
    cli = build / "henflow"
    with tempfile.TemporaryDirectory() as work:
        case = pathlib.Path(work) / f"network{args.exchangers}.json"
        with open(case, "w") as out:
            subprocess.run([str(SOURCE_DIR / "scripts" / "gen-network"), str(args.exchangers)],
                           stdout=out, check=True)
        result = henflow.run(str(case))
        assert len(result["exchangers"]) == args.exchangers
        in_process = wall(lambda: henflow.run(str(case)), repeat)
        json_out = pathlib.Path(work) / "out.json"

        def command():
            with open(json_out, "w") as out:
                subprocess.run([str(cli), "run", str(case), "--json"], stdout=out, check=True)

        command()
        through_cli = wall(command, repeat)
        row(f"run, {args.exchangers} exchangers", in_process, through_cli,
            "`henflow run --json` to a file")
    return 0


if __name__ == "__main__":
    sys.exit(main())
