"""Cases on several threads: run_many, and run and show called from threads of their own.

The engine runs without the interpreter lock, so these tests compare what threads return with
what the same calls return one at a time, value for value, and errors by type and message.
"""

import concurrent.futures
import copy
import json
import subprocess

import pytest

import henflow

from conftest import EXAMPLES, SOURCE_DIR

CASES = sorted(EXAMPLES.glob("*.json"))


def load(path):
    with open(path) as f:
        return json.load(f)


def four_stream_with_hot_out(t):
    """The four-stream example with E1's hot outlet fixed: a different design per value."""
    case = load(EXAMPLES / "four-stream.json")
    e1 = next(x for x in case["exchangers"] if x["name"] == "E1")
    e1["hot_out"] = float(t)
    return case


def outcome(function, *arguments):
    """The result of a call, or its error as (type, message)."""
    try:
        return function(*arguments)
    except Exception as e:  # noqa: BLE001 - any error must be the same one
        return (type(e), str(e))


@pytest.fixture(scope="module")
def mixed_cases():
    """Paths, dicts and pathlib paths of every example, and designs of a sweep."""
    cases = [str(c) for c in CASES] + [load(c) for c in CASES] + list(CASES)
    return cases + [four_stream_with_hot_out(t) for t in (85.0, 92.5, 100.0, 107.5, 115.0)]


@pytest.mark.parametrize("workers", [None, 1, 3, 64])
def test_run_many_equals_one_at_a_time(mixed_cases, workers):
    expected = [henflow.run(c) for c in mixed_cases]
    assert henflow.run_many(mixed_cases, workers=workers) == expected
    # Any iterable, consumed once.
    assert henflow.run_many(iter(mixed_cases), workers) == expected
    assert henflow.run_many((c for c in mixed_cases[:2]), workers) == expected[:2]
    assert henflow.run_many([], workers) == []


def bad_cases():
    """Two cases that fail in different ways, with the messages run gives them."""
    crossing = load(EXAMPLES / "four-stream.json")
    crossing["exchangers"][0]["hot"] = "H9"
    missing = EXAMPLES / "no-such-case.json"
    return crossing, missing


def test_run_many_raises_the_first_error_in_order():
    crossing, missing = bad_cases()
    good = str(EXAMPLES / "four-stream.json")
    first = outcome(henflow.run, crossing)
    second = outcome(henflow.run, missing)
    assert first[0] is henflow.CaseError and second[0] is henflow.CaseError
    assert first[1] != second[1]
    for cases in (
        [good, crossing, good, missing],
        [crossing, missing] + [good] * 10,
        [good] * 10 + [crossing, missing],
    ):
        for workers in (1, 4):
            assert outcome(henflow.run_many, cases, workers) == first
    assert outcome(henflow.run_many, [good, missing, crossing], 4) == second
    # An argument that is no case at all ends the list there, as in a loop: the earlier bad case
    # raises first, and without one the argument's TypeError does.
    assert outcome(henflow.run_many, [good, crossing, 3], 4) == first
    kind, message = outcome(henflow.run_many, [good, 3, crossing], 4)
    assert kind is TypeError and "got int" in message

    # An iterable that fails part-way is such an argument too.
    def failing(cases):
        yield from cases
        raise RuntimeError("no more cases")

    assert outcome(henflow.run_many, failing([good, crossing]), 4) == first
    assert outcome(henflow.run_many, failing([good] * 6), 4) == (RuntimeError, "no more cases")


def test_run_many_refuses_bad_arguments():
    good = str(EXAMPLES / "four-stream.json")
    for cases in (good, EXAMPLES / "four-stream.json", load(EXAMPLES / "four-stream.json"), 3):
        with pytest.raises(TypeError, match="run_many: cases"):
            henflow.run_many(cases)
    for workers, error in ((0, ValueError), (-2, ValueError), (1.5, TypeError), (True, TypeError)):
        with pytest.raises(error, match="run_many: workers"):
            henflow.run_many([good], workers=workers)


def run_in_threads(function, arguments, threads=8):
    with concurrent.futures.ThreadPoolExecutor(threads) as pool:
        return list(pool.map(lambda a: outcome(function, *a), arguments))


def test_run_and_show_from_threads_equal_one_at_a_time(tmp_path):
    cases = [four_stream_with_hot_out(t) for t in (85.0, 95.0, 105.0, 115.0)] * 4
    cases.append(bad_cases()[0])
    expected = [outcome(henflow.run, c) for c in cases]
    assert run_in_threads(henflow.run, [(c,) for c in cases]) == expected
    stored = []
    for i, case in enumerate(cases[:4]):
        path = tmp_path / f"design{i}.hfs"
        henflow.run(case, save=path)
        stored.append((path, case))
    stored *= 4
    expected = [henflow.show(*s) for s in stored]
    assert run_in_threads(henflow.show, stored) == expected


@pytest.fixture(scope="module")
def damaged_network(tmp_path_factory):
    """A stored network of 2,000 exchangers whose last exchanger names an unknown class: the
    recall reads nearly the whole file before it meets the name and asserts."""
    work = tmp_path_factory.mktemp("damaged")
    case = work / "network.json"
    with open(case, "w") as out:
        subprocess.run([str(SOURCE_DIR / "scripts" / "gen-network"), "2000"], stdout=out, check=True)
    stored = work / "network.hfs"
    henflow.run(case, save=stored)
    data = stored.read_bytes()
    at = data.rindex(b"htHeatExchanger")
    damaged = work / "damaged.hfs"
    damaged.write_bytes(data[:at] + b"htHeatExchangeX" + data[at + len(b"htHeatExchanger"):])
    return damaged, case


def test_each_thread_captures_its_own_recall_assertion(damaged_network):
    # Every recall installs its own capture of the engine's assertions for its message. Were the
    # capture shared by the process, recalls overlapping on other threads would take or replace
    # each other's, and some messages would lose the assertion's text.
    damaged, case = damaged_network
    expected = outcome(henflow.show, damaged, case)
    assert expected[0] is henflow.CaseError
    assert "not a complete stored flowsheet" in expected[1]
    assert expected[1].endswith('"FlowSheet Recall Error"')
    assert run_in_threads(henflow.show, [(damaged, case)] * 32) == [expected] * 32


def test_run_many_leaves_its_cases_unchanged():
    case = load(EXAMPLES / "four-stream.json")
    before = copy.deepcopy(case)
    henflow.run_many([case, case], workers=2)
    assert case == before
