#!/usr/bin/env python3
"""Timings of the Python module, all in one process so that ratios come from one run.

1. One scalar kernel call against the same formula written in plain Python with `math`.
2. The array form over 10^6 points against a Python loop of scalar calls.
3. The array form against what an engineer writes in NumPy: the same closed forms vectorised,
   with the guards as np.where masks (ft, shells_in_series, lmtd, area), on one thread; the
   NumPy results are checked against henflow's first, so both compute the same thing.
4. The array form on its own threads (arrays of 2^16 points or more are split over
   min(cores, 8) threads, kept in a pool between calls) and split over Python threads (the
   kernels run without the interpreter lock), against one thread on the whole array
   (henflow.array_threads(1)); each time includes allocating the output arrays, whose pages
   the threads touch first.
5. `henflow.run` on a generated case of 1,000 exchangers against the command-line program on
   the same file (its whole process: start, read, calculate, JSON to a file).
6. Batches of cases: `henflow.run_many` (one worker per core, and 8) and 8 Python threads
   calling `henflow.run` against the same cases one at a time, for small cases (the
   four-stream example) and for networks of 100 exchangers; `--batches-only` runs just these.

Medians of the repetitions; the core count is printed with the figures.  Run with Debian's interpreter against a Release build:

    cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release && ninja -C build-rel
    PYTHONPATH=build-rel/python /usr/bin/python3 bench/python_bench.py --build build-rel
"""

import argparse
import concurrent.futures
import json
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


# --- the formulas in NumPy, vectorised, with their guards as masks ---------------------------

def ft_numpy(t_hot_in, t_hot_out, t_cold_in, t_cold_out, shells):
    """Correction factor of `shells` 1-2 shells in series: the closed form vectorised, NaN where
    P is outside (0, 1) or 1 - R·P <= 0 (no train reaches the temperatures), the R = 1 limit
    where |R - 1| <= 1e-8.  Both branches are evaluated everywhere and selected by np.where."""
    with np.errstate(all="ignore"):
        p = (t_hot_in - t_hot_out) / (t_hot_in - t_cold_in)
        r = (t_cold_out - t_cold_in) / (t_hot_in - t_hot_out)
        s = np.sqrt(r * r + 1.0)
        unity = np.abs(r - 1.0) <= 1e-8
        x = ((1.0 - r * p) / (1.0 - p)) ** (1.0 / shells)
        p1 = np.where(unity, p / (shells - shells * p + p), (1.0 - x) / (r - x))
        t = np.log((2.0 - (r + 1.0 - s) * p1) / (2.0 - (r + 1.0 + s) * p1)) / s
        ft = np.where(unity, p1 / ((1.0 - p1) * t), np.log((1.0 - p1) / (1.0 - r * p1)) / ((r - 1.0) * t))
        return np.where((p <= 0.0) | (p >= 1.0) | (1.0 - r * p <= 0.0), np.nan, ft)


def shells_numpy(t_hot_in, t_hot_out, t_cold_in, t_cold_out, min_ft=0.8):
    """The shell search vectorised: N = ln((1-RP)/(1-P)) / ln((1-R·P1max)/(1-P1max)) (R = 1:
    (1-P1max)·P / (P1max·(1-P))), at least one shell, and Ft of one shell at P1max (N > 1) or
    at P (one shell); NaN where P is outside (0, 1) or 1 - R·P <= 0."""
    f = min_ft  # the design rule's cubic, term by term in the kernel's order
    xp = f * 22.8951 * f - f * 10.9317 * f * f - f * 16.4594 + 4.97192
    with np.errstate(all="ignore"):
        p = (t_hot_in - t_hot_out) / (t_hot_in - t_cold_in)
        r = (t_cold_out - t_cold_in) / (t_hot_in - t_hot_out)
        s = np.sqrt(r * r + 1.0)
        unity = np.abs(r - 1.0) <= 1e-8
        p1max = xp * 2.0 / (r + 1.0 + s)
        n = np.where(unity, (1.0 - p1max) * p / (p1max * (1.0 - p)),
                     np.log((1.0 - r * p) / (1.0 - p)) / np.log((1.0 - r * p1max) / (1.0 - p1max)))
        many = n > 1.0
        n = np.where(many, n, 1.0)
        p1 = np.where(many, p1max, p)
        t = np.log((2.0 - (r + 1.0 - s) * p1) / (2.0 - (r + 1.0 + s) * p1)) / s
        ft = np.where(unity, p1 / ((1.0 - p1) * t), np.log((1.0 - p1) / (1.0 - r * p1)) / ((r - 1.0) * t))
        bad = (p <= 0.0) | (p >= 1.0) | (1.0 - r * p <= 0.0)
        return np.where(bad, np.nan, n), np.where(bad, np.nan, ft)


def lmtd_numpy(dt1, dt2):
    """Log-mean difference, the arithmetic mean within 0.01 K, NaN below 0.01 K or not finite."""
    with np.errstate(all="ignore"):
        mean = np.where(np.abs(dt1 - dt2) < 0.01, 0.5 * (dt1 + dt2), (dt1 - dt2) / np.log(dt1 / dt2))
        ok = np.isfinite(dt1) & np.isfinite(dt2) & (dt1 >= 0.01) & (dt2 >= 0.01)
        return np.where(ok, mean, np.nan)


def area_numpy(duty, u, lmtd, ft):
    """duty / (ft·u·lmtd), 0 for a duty of at most 1e-8, NaN for a negative duty, a u, lmtd or
    ft that is not positive, or an input that is not finite."""
    with np.errstate(all="ignore"):
        area = np.where(duty <= 1e-8, 0.0, duty / (ft * u * lmtd))
        ok = (np.isfinite(duty) & np.isfinite(u) & np.isfinite(lmtd) & np.isfinite(ft)
              & (duty >= 0.0) & (u > 0.0) & (lmtd > 0.0) & (ft > 0.0) & np.isfinite(area))
        return np.where(ok, area, np.nan)


def shells_both(*columns):
    """shells_in_series's count and Ft as one array (2, n), so that it splits like the others."""
    return np.stack(henflow.shells_in_series(*columns))


def relative_error(a, b):
    """Largest relative difference of two arrays (NaN in both counts as equal); refuses a
    difference above 1e-9, which would mean the two do not evaluate the same formula."""
    a, b = np.asarray(a), np.asarray(b)
    assert np.array_equal(np.isnan(a), np.isnan(b))
    both = ~np.isnan(a)
    error = float(np.max(np.abs(a[both] - b[both]) / np.maximum(np.abs(b[both]), 1e-300)))
    assert error <= 1e-9, error
    return error


def split(function, columns, threads, pool):
    """`function` over `columns` cut into `threads` contiguous chunks, one per thread."""
    n = len(columns[0])
    edges = np.linspace(0, n, threads + 1).astype(int)
    parts = [tuple(c[a:b] for c in columns) for a, b in zip(edges[:-1], edges[1:])]
    return list(pool.map(lambda part: function(*part), parts))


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
    parser.add_argument("--cases", type=int, default=200, help="cases per batch")
    parser.add_argument("--batches-only", action="store_true", help="only the batches (6)")
    parser.add_argument("--arrays-only", action="store_true",
                        help="only the scalar calls, the arrays and their threads (1-4)")
    args = parser.parse_args()
    repeat = args.repeat

    cores = len(os.sched_getaffinity(0))
    print(f"henflow module: {henflow.__file__}")
    print(f"cores: {cores} (os.cpu_count() {os.cpu_count()}); load average: {os.getloadavg()[0]:.1f}")
    if args.batches_only:
        with tempfile.TemporaryDirectory() as work:
            batches(args, cores, pathlib.Path(work))
        return 0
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

    # 2. Arrays of 10^6 points against a loop of scalar calls, on one thread (sections 2 and 3).
    default_threads = henflow.array_threads(1)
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

    # 3. NumPy anchors: the same closed forms vectorised with their guards, on one thread.
    print()
    print("| Array function, one thread | henflow | NumPy, guarded closed form | NumPy / henflow |")
    print("|---|---|---|---|")
    ours = henflow.ft(*columns)
    print(f"(ft: largest relative difference to NumPy {relative_error(ours, ft_numpy(*columns)):.1e})")
    array = wall(lambda: henflow.ft(*columns), repeat)
    row(f"ft over {n:.0e} points", array, wall(lambda: ft_numpy(*columns), repeat),
        "NumPy with np.where guards", n)
    four = columns[:4]
    ours = henflow.shells_in_series(*four)
    theirs = shells_numpy(*four)
    print(f"(shells_in_series: largest relative difference to NumPy "
          f"{max(relative_error(ours[0], theirs[0]), relative_error(ours[1], theirs[1])):.1e})")
    array = wall(lambda: henflow.shells_in_series(*four), repeat)
    row(f"shells_in_series over {n:.0e} points", array, wall(lambda: shells_numpy(*four), repeat),
        "NumPy with np.where guards", n)
    print(f"(lmtd: largest relative difference to NumPy "
          f"{relative_error(henflow.lmtd(dt1, dt2), lmtd_numpy(dt1, dt2)):.1e})")
    array = wall(lambda: henflow.lmtd(dt1, dt2), repeat)
    row(f"lmtd over {n:.0e} points", array, wall(lambda: lmtd_numpy(dt1, dt2), repeat),
        "NumPy with np.where guards", n)
    duty = rng.uniform(50.0, 500.0, n)
    u = rng.uniform(0.2, 1.5, n)
    mean = lmtd_numpy(dt1, dt2)
    ft = henflow.ft(*columns)
    print(f"(area: largest relative difference to NumPy "
          f"{relative_error(henflow.area(duty, u, mean, ft), area_numpy(duty, u, mean, ft)):.1e})")
    array = wall(lambda: henflow.area(duty, u, mean, ft), repeat)
    row(f"area over {n:.0e} points", array, wall(lambda: area_numpy(duty, u, mean, ft), repeat),
        "NumPy with np.where guards", n)

    # 4. The array form over threads: the module's own split and a split over Python threads.
    print()
    print("| Array function over threads | threads | time | one thread | speed-up |")
    print("|---|---|---|---|---|")
    threads = min(cores, 8)
    with concurrent.futures.ThreadPoolExecutor(threads) as pool:
        for name, function, inputs in (("ft", henflow.ft, columns),
                                       ("shells_in_series", shells_both, four),
                                       ("lmtd", henflow.lmtd, (dt1, dt2)),
                                       ("area", henflow.area, (duty, u, mean, ft))):
            henflow.array_threads(1)
            one = function(*inputs)
            single = wall(lambda: function(*inputs), repeat)
            henflow.array_threads(threads)
            assert np.array_equal(function(*inputs), one, equal_nan=True)
            own = wall(lambda: function(*inputs), repeat)
            print(f"| {name} over {n:.0e} points, the module's threads | {threads} | {text(own)} "
                  f"| {text(single)} | {single / own:.2f} |")
            henflow.array_threads(1)
            parts = split(function, inputs, threads, pool)
            assert np.array_equal(np.concatenate(parts, axis=-1), one, equal_nan=True)
            many = wall(lambda: split(function, inputs, threads, pool), repeat)
            print(f"| {name} over {n:.0e} points, Python threads | {threads} | {text(many)} | "
                  f"{text(single)} | {single / many:.2f} |")
    henflow.array_threads(default_threads)
    if args.arrays_only:
        return

    # 5. A generated network, in process and through the command-line program.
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

        batches(args, cores, work)
    return 0


def batches(args, cores, work):
    """Section 6: run_many and 8 Python threads of run against the same cases one at a time."""
    repeat = args.repeat
    # 6. Batches.
    print()
    lock_shares = []
    print(f"load average: {os.getloadavg()[0]:.1f}")
    print(f"| Batch | cases | one at a time | run_many (workers=None: {cores}) | speed-up "
          f"| run_many (workers=8) | speed-up | 8 threads of run | speed-up |")
    print("|---|---|---|---|---|---|---|---|---|")
    medium = pathlib.Path(work) / "network100.json"
    with open(medium, "w") as out:
        subprocess.run([str(SOURCE_DIR / "scripts" / "gen-network"), "100"], stdout=out,
                       check=True)
    with open(medium) as f:
        network = json.load(f)
    with open(SOURCE_DIR / "examples" / "four-stream.json") as f:
        small = json.load(f)
    for label, base, count in (("four-stream example", small, args.cases),
                               ("networks of 100 exchangers", network, args.cases)):
        cases = [vary(base, i) for i in range(count)]
        expected = [henflow.run(c) for c in cases]
        assert henflow.run_many(cases) == expected
        with concurrent.futures.ThreadPoolExecutor(8) as pool:
            assert list(pool.map(henflow.run, cases)) == expected
            serial = wall(lambda: [henflow.run(c) for c in cases], repeat)
            batch = wall(lambda: henflow.run_many(cases), repeat)
            eight = wall(lambda: henflow.run_many(cases, workers=8), repeat)
            threaded = wall(lambda: list(pool.map(henflow.run, cases)), repeat)
        print(f"| {label} | {count} | {text(serial)} | {text(batch)} | {serial / batch:.2f} "
              f"| {text(eight)} | {serial / eight:.2f} | {text(threaded)} | {serial / threaded:.2f} |")
        lock_shares.append((label, *held(cases, repeat)))
    # The part of a case that holds the interpreter lock: the calling thread's CPU time in
    # run_many with one worker (converting the cases and the results), against the wall time.
    for label, cpu, elapsed in lock_shares:
        print(f"calling thread of run_many(workers=1), {label}: {text(cpu)} of CPU in "
              f"{text(elapsed)} ({100 * cpu / elapsed:.1f} %)")
    print(f"load average: {os.getloadavg()[0]:.1f}")


def held(cases, repeat):
    """Medians of the calling thread's CPU time and of the wall time of run_many(workers=1)."""
    cpu, elapsed = [], []
    for _ in range(repeat):
        c, t = time.thread_time(), time.perf_counter()
        henflow.run_many(cases, workers=1)
        elapsed.append(time.perf_counter() - t)
        cpu.append(time.thread_time() - c)
    return statistics.median(cpu), statistics.median(elapsed)


def vary(case, i):
    """The case with its first exchanger's duty or hot outlet moved a little: a different design
    per i, all feasible."""
    changed = json.loads(json.dumps(case))
    first = changed["exchangers"][0]
    if "duty" in first:
        first["duty"] = first["duty"] * (1.0 - 0.001 * (i % 100))
    else:
        first["hot_out"] = 85.0 + 30.0 * (i % 100) / 100.0
    return changed


if __name__ == "__main__":
    sys.exit(main())
