"""Correction factor and shells in series against the textbook closed form of 1-2 shells."""

import itertools
import math

import numpy as np
import pytest

import henflow

NAN = math.nan

# Textbook form for one shell pass and an even number of tube passes (Bowman, Mueller and Nagle,
# Trans. ASME 62 (1940) 283; Kern, Process Heat Transfer, 1950, ch. 7), with the tube side cold:
#   P = (t2 - t1) / (T1 - t1),   R = (T1 - T2) / (t2 - t1),   S = sqrt(R^2 + 1)
#   Ft = S/(R - 1) ln((1 - P)/(1 - R P)) / ln((2 - P (R + 1 - S)) / (2 - P (R + 1 + S)))
#   R = 1:  Ft = (S P/(1 - P)) / ln((2 - P (2 - S)) / (2 - P (2 + S)))
# N such shells in series have the Ft of one shell at the per-shell effectiveness P1, where
#   (1 - R P)/(1 - P) = ((1 - R P1)/(1 - P1))^N    (R = 1: P = N P1 / (1 + (N - 1) P1)).


def textbook_ft(p1, r):
    s = math.sqrt(r * r + 1.0)
    log_d = math.log((2.0 - p1 * (r + 1.0 - s)) / (2.0 - p1 * (r + 1.0 + s)))
    if r == 1.0:
        return (s * p1 / (1.0 - p1)) / log_d
    return s / (r - 1.0) * math.log((1.0 - p1) / (1.0 - r * p1)) / log_d


def train_effectiveness(p1, r, shells):
    """Effectiveness P of `shells` shells in series, each of effectiveness p1."""
    if r == 1.0:
        return shells * p1 / (1.0 + (shells - 1.0) * p1)
    w = ((1.0 - r * p1) / (1.0 - p1)) ** shells
    return (w - 1.0) / (w - r)


def temperatures(p, r, t_hot_in=180.0, t_cold_in=20.0):
    """(t_hot_in, t_hot_out, t_cold_in, t_cold_out) with the tube-side (cold) P and R."""
    rise = p * (t_hot_in - t_cold_in)
    return t_hot_in, t_hot_in - r * rise, t_cold_in, t_cold_in + rise


def grid_case(r, shells, share):
    p1 = share * 2.0 / (r + 1.0 + math.sqrt(r * r + 1.0))
    return temperatures(train_effectiveness(p1, r, shells), r), textbook_ft(p1, r)


def hot_effectiveness(temps):
    t_hot_in, t_hot_out, t_cold_in, _ = temps
    return (t_hot_in - t_hot_out) / (t_hot_in - t_cold_in)


# R, shells in series, and the per-shell effectiveness as a share of the one-shell limit
# 2/(R + 1 + S), where Ft falls to 0.  Left out: trains whose hot outlet comes within 0.1 % of
# the temperature span of the cold inlet, where the fixed-shells form caps the effectiveness.
GRID = [g for g in itertools.product([0.2, 0.5, 0.8, 1.0, 1.25, 2.0, 4.0], [1, 2, 3, 5],
                                     [0.1, 0.4, 0.7, 0.9, 0.97])
        if hot_effectiveness(grid_case(*g)[0]) < 0.999]


@pytest.mark.parametrize("r, shells, share", GRID)
def test_ft_matches_textbook(r, shells, share):
    temps, expected = grid_case(r, shells, share)
    assert 0.0 < expected < 1.0
    assert henflow.ft(*temps, shells=shells) == pytest.approx(expected, rel=1e-9)


def test_ft_on_arrays_matches_textbook_grid():
    cases = [grid_case(*g) for g in GRID]
    temps = np.array([c[0] for c in cases]).T
    shells = np.array([g[1] for g in GRID], dtype=float)
    expected = np.array([c[1] for c in cases])
    assert np.allclose(henflow.ft(*temps, shells), expected, rtol=1e-9, atol=0)


@pytest.mark.parametrize(
    "temps, shells, expected",
    [
        ((150.0, 90.0, 40.0, 110.0), 2, 0.905713),
        # Too few shells for these temperatures: a small positive factor, not a failure.
        ((150.0, 90.0, 40.0, 110.0), 1, 0.0051),
        ((150.0, 150.0, 40.0, 110.0), 1, 1.0),  # isothermal hot side
        ((150.0, 90.0, 40.0, 40.0), 3, 1.0),  # isothermal cold side
        ((150.0, 90.0, 40.0, 110.0), 0, NAN),  # no shells
        ((150.0, 90.0, 40.0, 110.0), -1, NAN),
        ((NAN, 90.0, 40.0, 110.0), 1, NAN),
        ((150.0, 90.0, math.inf, 110.0), 1, NAN),
        ((150.0, 90.0, 40.0, 110.0), math.inf, NAN),
    ],
)
def test_ft_special_cases(temps, shells, expected):
    result = henflow.ft(*temps, shells)
    if math.isnan(expected):
        assert math.isnan(result)
    else:
        assert result == pytest.approx(expected, abs=1e-4 if expected < 0.01 else 1e-6)


def test_ft_defaults_to_one_shell():
    assert henflow.ft(150.0, 90.0, 40.0, 110.0) == henflow.ft(150.0, 90.0, 40.0, 110.0, 1)


# --- the shell search --------------------------------------------------------------------------

@pytest.mark.parametrize(
    "temps, min_ft, shells, ft",
    [
        ((150.0, 90.0, 40.0, 110.0), 0.8, 1.428525, 0.795864),
        ((150.0, 100.0, 40.0, 60.0), 0.8, 1.0, 0.968506),  # raised to one shell
        ((150.0, 70.0, 40.0, 120.0), 0.8, 2.625250, 0.794497),  # R = 1
        ((150.0, 150.0, 40.0, 110.0), 0.8, 1.0, 1.0),  # isothermal hot side
        ((150.0, 90.0, 40.0, 40.0), 0.8, 1.0, 1.0),  # isothermal cold side
        # Crossing temperatures: no train of shells reaches them.
        ((150.0, 35.0, 40.0, 110.0), 0.8, NAN, NAN),
        ((150.0, 90.0, 40.0, 155.0), 0.8, NAN, NAN),
    ],
)
def test_shells_in_series(temps, min_ft, shells, ft):
    n, f = henflow.shells_in_series(*temps, min_ft=min_ft)
    if math.isnan(shells):
        assert math.isnan(n) and math.isnan(f)
    else:
        assert (n, f) == pytest.approx((shells, ft), abs=1e-6)


@pytest.mark.parametrize("r, shells, share", GRID[::3])
def test_search_agrees_with_fixed_shells(r, shells, share):
    temps, _ = grid_case(r, shells, share)
    n, f = henflow.shells_in_series(*temps, min_ft=0.8)
    assert n >= 1.0
    if n > 1.0:
        # The search stops at the design limit: its factor is that of its own (real) count.
        assert henflow.ft(*temps, shells=n) == pytest.approx(f, rel=1e-9)
    whole, f_whole = henflow.shells_in_series(*temps, min_ft=0.8, round_up=True)
    assert whole == math.ceil(n - 1e-12)
    assert f_whole == pytest.approx(henflow.ft(*temps, shells=whole), rel=1e-12)
    assert f_whole >= f - 1e-12
    # A stricter rule never needs fewer shells.
    assert henflow.shells_in_series(*temps, min_ft=0.9)[0] >= n


def test_shells_in_series_on_arrays_and_no_value():
    hot_out = np.array([90.0, 100.0, 70.0, NAN])
    cold_out = np.array([[110.0], [60.0]])
    n, f = henflow.shells_in_series(150.0, hot_out, 40.0, cold_out, min_ft=0.8)
    assert n.shape == f.shape == (2, 4)
    for i, j in np.ndindex(2, 4):
        expected = henflow.shells_in_series(150.0, float(hot_out[j]), 40.0,
                                            float(cold_out[i, 0]), 0.8)
        assert np.array_equal((n[i, j], f[i, j]), expected, equal_nan=True)
    assert np.isnan(n[:, 3]).all() and np.isnan(f[:, 3]).all()
    for bad in (0.0, -0.5, 1.5, NAN):
        assert all(math.isnan(v) for v in henflow.shells_in_series(150, 90, 40, 110, bad))
