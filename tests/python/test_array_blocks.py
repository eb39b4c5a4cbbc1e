"""The vectorised array path of ft, lmtd and shells_in_series against their scalar forms, and
arrays over threads.

The array functions evaluate the closed forms several points per instruction (vector log and
pow) and hand every point off the main path to the scalar form.  A scalar call goes through the
same vector code, so scalar calls and arrays agree exactly; against the scalar forms written out
below with Python's math (the C library's log and pow, as the module had them before), results
agree to 1e-12 relative for ft and 1e-15 for lmtd, and the points without a value are the same.
The shell search's block form is checked against the engine's scalar search in
tests/kernels/array_blocks_test.cpp; here its arrays are checked against its scalar calls.
"""

import math

import numpy as np
import pytest

import henflow

NAN = math.nan
INF = math.inf
RNG = np.random.default_rng(21)

FT_TOLERANCE = 1e-12
LMTD_TOLERANCE = 1e-15


def ft_reference(t_hot_in, t_hot_out, t_cold_in, t_cold_out, shells):
    """The module's scalar correction factor, operation for operation, with math's functions."""
    values = (t_hot_in, t_hot_out, t_cold_in, t_cold_out, shells)
    if not all(math.isfinite(v) for v in values) or shells <= 0.0:
        return NAN
    hot_drop = t_hot_in - t_hot_out
    cold_rise = t_cold_out - t_cold_in
    if hot_drop < 0.0 or cold_rise < 0.0 or not t_hot_out > t_cold_in or not t_cold_out < t_hot_in:
        return NAN
    if hot_drop <= 1e-4:
        return 1.0
    r = cold_rise / hot_drop
    if r < 1e-5:
        return 1.0
    p = hot_drop / (t_hot_in - t_cold_in)
    unit = abs(r - 1.0) <= 1e-8
    if unit:
        p1 = p / (shells - shells * p + p)
    else:
        try:
            x = math.pow((1.0 - r * p) / (1.0 - p), 1.0 / shells)
        except (OverflowError, ZeroDivisionError):
            return NAN
        if not math.isfinite(x) or r == x:
            return NAN
        p1 = (1.0 - x) / (r - x)
    s = math.sqrt(r * r + 1.0)
    denominator = 2.0 - p1 * (r + 1.0 + s)
    if not math.isfinite(p1) or not p1 > 0.0 or not denominator > 0.0:
        return NAN
    t = math.log((2.0 - p1 * (r + 1.0 - s)) / denominator) / s
    if not t > 0.0 or not math.isfinite(t):
        return NAN
    if unit:
        factor = p1 / ((1.0 - p1) * t)
    else:
        rest = (1.0 - p1) / (1.0 - r * p1)
        if not rest > 0.0:
            return NAN
        factor = math.log(rest) / ((r - 1.0) * t)
    return factor if factor > 0.0 and math.isfinite(factor) else NAN


def lmtd_reference(dt1, dt2):
    """The module's scalar mean temperature difference with math's log."""
    if not (math.isfinite(dt1) and math.isfinite(dt2)) or dt1 < 0.01 or dt2 < 0.01:
        return NAN
    if abs(dt1 - dt2) < 0.01:
        return dt1 * 0.5 + dt2 * 0.5
    ratio = dt1 / dt2
    if ratio >= 2.2250738585072014e-308 and math.isfinite(ratio):
        log_ratio = math.log(ratio)
    else:
        log_ratio = math.log(dt1) - math.log(dt2)
    if log_ratio == 0.0:
        return dt1 * 0.5 + dt2 * 0.5
    mean = (dt1 - dt2) / log_ratio
    return mean if math.isfinite(mean) else NAN


def ft_points():
    """Trains over the design range and beyond it, with every edge the scalar form decides."""
    n = 6000
    cold_in = RNG.uniform(-50.0, 300.0, n)
    hot_in = cold_in + 10.0 ** RNG.uniform(-3, 3, n)
    span = hot_in - cold_in
    hot_out = hot_in - span * RNG.uniform(0, 1, n) ** RNG.choice([1, 3, 8], n)
    cold_out = cold_in + span * RNG.uniform(0, 1, n) ** RNG.choice([1, 3, 8], n)
    shells = RNG.choice([1.0, 2.0, 3.0, 4.0, 1.5, 7.0, 20.0, 0.0, -1.0], n)
    columns = [hot_in, hot_out, cold_in, cold_out, shells]
    # R near 1 from both sides, down to within the 1e-8 of the R = 1 form.
    m = 2000
    p = RNG.uniform(0.01, 0.8, m)
    r = 1.0 + RNG.choice([-1.0, 1.0], m) * 10.0 ** RNG.uniform(-10, -1, m)
    near_one = [np.full(m, 150.0), 150.0 - 110.0 * p, np.full(m, 40.0),
                40.0 + r * 110.0 * p, RNG.choice([1.0, 2.0, 3.0], m)]
    # Close to the one-shell limit, where Ft falls steeply to 0 and a few ulp in the per-shell
    # effectiveness grow most.
    k = 20000
    limit = [RNG.uniform(140, 160, k), RNG.uniform(60, 120, k), RNG.uniform(20, 50, k),
             RNG.uniform(60, 130, k), RNG.integers(1, 4, k).astype(float)]
    near_one = [np.concatenate([a, b]) for a, b in zip(near_one, limit)]
    # Hand-picked edges: P at 0 and 1, R = 1 exactly, isothermal sides, crossing and swapped
    # ends, the one-shell limit, huge and tiny values, NaN and infinities in every position.
    edges = [
        (150, 90, 40, 110, 2), (150, 150, 40, 110, 1), (150, 40, 40, 110, 2),
        (150, 90, 40, 40, 1), (150, 90, 40, 100, 1), (150, 90, 40, 150, 2),
        (150, 100, 40, 90, 1), (150, 90, 40, 111, 1), (150, 89.9, 40, 110, 3),
        (150, 160, 40, 110, 1), (150, 90, 60, 50, 1), (1e300, -1e300, -1e301, 1e299, 2),
        (1e-300, 0, -1e-300, 5e-301, 1), (150.0, 150.0 - 1e-5, 40, 110, 1),
        (150, 90, 40, 40 + 60 * (1 + 2e-8), 2), (150, 90, 40, 40 + 60 * (1 - 2e-8), 2),
        (150, 90, 40, 110, 1e-300), (150, 90, 40, 110, 1e300),
    ]
    for k in range(5):
        for bad in (NAN, INF, -INF):
            row = [150.0, 90.0, 40.0, 110.0, 2.0]
            row[k] = bad
            edges.append(tuple(row))
    edge_columns = [np.array([float(e[k]) for e in edges]) for k in range(5)]
    return [np.concatenate([a, b, c]) for a, b, c in zip(columns, near_one, edge_columns)]


def lmtd_points():
    n = 6000
    dt1 = 10.0 ** RNG.uniform(-3, 3, n)
    dt2 = np.where(RNG.random(n) < 0.2, dt1 + RNG.uniform(-0.02, 0.02, n),
                   10.0 ** RNG.uniform(-3, 3, n))
    edges = np.array([
        (0.01, 0.01), (0.0099, 5), (5, 0.0099), (20, 20.005), (20, 20.01), (1e300, 1e-2),
        (1e-2, 1e300), (1e308, 1.7e308), (NAN, 5), (5, NAN), (INF, 5), (5, -INF), (-3, 5),
    ])
    return [np.concatenate([dt1, edges[:, 0]]), np.concatenate([dt2, edges[:, 1]])]


def shells_points():
    """Trains for the shell search: the design range, R near 1, small P, crossings and swapped
    sides, every min_ft of the rule and beyond it, rounding up or not (and None), NaN."""
    n = 6000
    cold_in = RNG.uniform(-50.0, 300.0, n)
    hot_in = cold_in + 10.0 ** RNG.uniform(-2, 3, n)
    span = hot_in - cold_in
    hot_out = hot_in - span * RNG.uniform(0, 1.05, n) ** RNG.choice([1, 4], n)
    r = np.where(RNG.random(n) < 0.2, 1.0 + RNG.choice([-1.0, 1.0], n) * 10.0 ** RNG.uniform(-10, -1, n),
                 10.0 ** RNG.uniform(-6, 3, n))
    cold_out = cold_in + r * (hot_in - hot_out)
    min_ft = RNG.choice([0.5743, 0.6, 0.75, 0.8, 0.85, 0.9, 1.0, 0.5, 1.1], n)
    round_up = RNG.choice([0.0, 1.0, 0.5, NAN], n, p=[0.45, 0.45, 0.05, 0.05])
    columns = [hot_in, hot_out, cold_in, cold_out, min_ft, round_up]
    edges = [(150, 90, 40, 110, 0.8, 0), (150, 90, 40, 110, 0.8, 1), (150, 100, 40, 60, 0.8, 0),
             (150, 70, 40, 120, 0.8, 1), (150, 150, 40, 110, 0.8, 0), (150, 90, 40, 40, 0.8, 0),
             (150, 35, 40, 110, 0.8, 0), (150, 90, 40, 155, 0.8, 0), (1e300, -1e300, -1e301, 1e299, 0.8, 0)]
    for k in range(6):
        row = [150.0, 90.0, 40.0, 110.0, 0.8, 0.0]
        row[k] = NAN
        edges.append(tuple(row))
    edge_columns = [np.array([float(e[k]) for e in edges]) for k in range(6)]
    return [np.concatenate([a, b]) for a, b in zip(columns, edge_columns)]


def shells_both(*columns):
    """shells_in_series's two results as one array (count, then Ft), for the tests below."""
    return np.stack(henflow.shells_in_series(*columns))


def test_shell_search_arrays_give_what_scalar_calls_give():
    columns = shells_points()
    shells, factor = henflow.shells_in_series(*columns)
    valued = ~np.isnan(factor)
    assert np.array_equal(valued, ~np.isnan(shells))
    assert 0.3 < valued.mean() < 0.9
    for i in range(len(factor)):
        args = [float(c[i]) for c in columns]
        if math.isnan(args[5]):
            args[5] = None  # a scalar None is no flag: the array's NaN is none
            assert math.isnan(shells[i]) and math.isnan(factor[i])
            continue
        args[5] = args[5] != 0.0
        expected = henflow.shells_in_series(*args)
        assert np.array_equal((shells[i], factor[i]), expected, equal_nan=True), (i, args)
    # At least one shell, whole numbers where rounded up, Ft in (0, 1] (to the rounding of the
    # scalar search, which may exceed 1 by a few 1e-8 where P is tiny or R within 1e-8 of 1).
    assert (shells[valued] >= 1.0).all()
    up = valued & (columns[5] != 0.0)
    assert (shells[up] == np.ceil(shells[up])).all()
    assert ((factor[valued] > 0.0) & (factor[valued] <= 1.0 + 1e-6)).all()


CASES = {
    "ft": (henflow.ft, ft_reference, ft_points, FT_TOLERANCE),
    "lmtd": (henflow.lmtd, lmtd_reference, lmtd_points, LMTD_TOLERANCE),
}
# The functions whose arrays are split into blocks and over threads.
BLOCKED = {name: (case[0], case[2]) for name, case in CASES.items()}
BLOCKED["shells_in_series"] = (shells_both, shells_points)


@pytest.mark.parametrize("name", CASES)
def test_arrays_agree_with_the_scalar_form(name):
    function, reference, points, tolerance = CASES[name]
    columns = points()
    result = function(*columns)
    expected = np.array([reference(*(float(c[i]) for c in columns))
                         for i in range(len(columns[0]))])
    assert np.array_equal(np.isnan(result), np.isnan(expected))
    valued = ~np.isnan(expected)
    assert 0.5 < valued.mean() < 1.0
    relative = np.abs(result[valued] - expected[valued]) / np.abs(expected[valued])
    assert relative.max() <= tolerance
    # Scalar calls give what the same point gives in the array, bit for bit.
    for i in RNG.choice(len(result), 1500, replace=False):
        scalar = function(*(float(c[i]) for c in columns))
        assert scalar == result[i] or (math.isnan(scalar) and math.isnan(result[i]))


@pytest.mark.parametrize("name", BLOCKED)
def test_a_points_result_does_not_depend_on_its_place(name):
    function, points = BLOCKED[name]
    columns = [c[:700] for c in points()]
    whole = function(*columns)
    # Arrays whose lengths cut the blocks anywhere, the points taken from anywhere in them.
    for start, length in ((0, 1), (3, 4), (5, 5), (1, 255), (2, 256), (7, 257), (100, 600)):
        part = function(*(c[start:start + length] for c in columns))
        assert np.array_equal(part, whole[..., start:start + length], equal_nan=True)


def threaded_inputs(name):
    """More than 2^17 points: as contiguous columns, and broadcast from a row and a column."""
    function, points = BLOCKED[name]
    columns = points()
    reps = -(-300_000 // len(columns[0]))
    flat = [np.tile(c, reps)[:300_000] for c in columns]
    shaped = [c[:600].reshape(600, 1) if k == 0 else c[:400] for k, c in enumerate(flat)]
    strided = [c[::2] for c in flat]
    return function, (flat, shaped, strided)


@pytest.mark.parametrize("name", BLOCKED)
def test_threads_give_the_results_of_one_thread(name):
    function, inputs = threaded_inputs(name)
    before = henflow.array_threads()
    try:
        for columns in inputs:
            henflow.array_threads(1)
            single = function(*columns)
            for threads in (2, 3, 8):
                henflow.array_threads(threads)
                assert np.array_equal(function(*columns), single, equal_nan=True)
            assert single.size > 65536
    finally:
        henflow.array_threads(before)


def test_array_threads_sets_and_reports_the_limit():
    default = henflow.array_threads(None)
    assert 1 <= default <= 8
    assert henflow.array_threads(3) == default
    assert henflow.array_threads() == 3
    assert henflow.array_threads(None) == 3
    assert henflow.array_threads() == default
    for bad, error in ((0, ValueError), (-2, ValueError), (2000, ValueError),
                       (2.0, TypeError), (True, TypeError), ("4", TypeError)):
        with pytest.raises(error, match="array_threads"):
            henflow.array_threads(bad)
    with pytest.raises(TypeError):
        henflow.array_threads(1, 2)
    assert henflow.array_threads() == default


def test_arrays_from_several_python_threads_and_after_a_fork():
    """The module keeps its array threads between calls: calls from several Python threads at
    once (one of them gets the threads, the others run on their own) and calls in a forked
    child (which has none of the parent's threads) give the results of one thread."""
    import concurrent.futures
    import multiprocessing

    function, (flat, _, _) = threaded_inputs("ft")
    before = henflow.array_threads()
    try:
        henflow.array_threads(1)
        single = function(*flat)
        henflow.array_threads(8)
        with concurrent.futures.ThreadPoolExecutor(6) as pool:
            results = list(pool.map(lambda _: function(*flat), range(24)))
        assert all(np.array_equal(r, single, equal_nan=True) for r in results)
        context = multiprocessing.get_context("fork")
        with context.Pool(2) as children:
            forked = children.map(_ft_in_child, [flat, flat])
        assert all(np.array_equal(r, single, equal_nan=True) for r in forked)
    finally:
        henflow.array_threads(before)


def _ft_in_child(columns):
    henflow.array_threads(8)
    return henflow.ft(*columns)


def test_rows_of_a_block_or_more_broadcast_from_a_column_and_a_number():
    """Rows of 256 points or more are handed to the blocks a row at a time: a column broadcast
    along the rows, and a number broadcast everywhere, fill a block with one value and must
    change it when the row does."""
    hot_in = np.array([[150.0], [160.0], [155.0]])
    hot_out = np.linspace(80.0, 100.0, 300)
    cold_out = np.linspace(100.0, 112.0, 300)
    min_ft = np.array([[0.75], [0.8], [0.9]])
    n, f = henflow.shells_in_series(hot_in, hot_out, 40.0, cold_out, min_ft, True)
    factor = henflow.ft(hot_in, hot_out, 40.0, cold_out, 2.0)
    assert n.shape == f.shape == factor.shape == (3, 300)
    for i, j in np.ndindex(3, 300):
        args = (float(hot_in[i, 0]), float(hot_out[j]), 40.0, float(cold_out[j]))
        assert (n[i, j], f[i, j]) == henflow.shells_in_series(*args, float(min_ft[i, 0]), True)
        expected = henflow.ft(*args, 2.0)
        assert factor[i, j] == expected or (math.isnan(expected) and math.isnan(factor[i, j]))
