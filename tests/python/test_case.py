"""run(), show() and CaseError against the command-line program on the same inputs."""

import copy
import gc
import json
import math
import pathlib
import subprocess

import numpy as np
import pytest

import henflow

from conftest import EXAMPLES, SOURCE_DIR

CASES = sorted(EXAMPLES.glob("*.json"))


def cli_run(cli, *arguments):
    return subprocess.run([str(cli), *map(str, arguments)], capture_output=True, text=True)


def cli_json(cli, *arguments):
    done = cli_run(cli, *arguments)
    assert done.returncode == 0, done.stderr
    return json.loads(done.stdout)


def test_examples_are_there():
    assert {c.stem for c in CASES} >= {"four-stream", "single-rated", "single-sized", "split-mix"}


def differences(actual, expected, where="result"):
    """Where two results differ, beyond ==: the type of every value (1 == 1.0 and True == 1 in
    Python) and the order of every dict's keys, which the module builds itself from the typed
    result rather than from the JSON text the command-line program prints."""
    if type(actual) is not type(expected):
        return [f"{where}: {type(actual).__name__} against {type(expected).__name__}"]
    if isinstance(actual, dict):
        if list(actual) != list(expected):
            return [f"{where}: keys {list(actual)} against {list(expected)}"]
        return [d for k in actual for d in differences(actual[k], expected[k], f"{where}.{k}")]
    if isinstance(actual, list):
        if len(actual) != len(expected):
            return [f"{where}: {len(actual)} items against {len(expected)}"]
        return [d for i, (a, e) in enumerate(zip(actual, expected))
                for d in differences(a, e, f"{where}[{i}]")]
    return [] if actual == expected else [f"{where}: {actual!r} against {expected!r}"]


@pytest.fixture(scope="module")
def generated_network(tmp_path_factory):
    """A generated network of 60 exchangers: process streams through eight exchangers each,
    closed by heaters and coolers on utilities, every unit costed."""
    path = tmp_path_factory.mktemp("network") / "network.json"
    with open(path, "w") as out:
        subprocess.run([str(SOURCE_DIR / "scripts" / "gen-network"), "60"], stdout=out, check=True)
    return path


@pytest.mark.parametrize("case", CASES + ["generated"], ids=lambda c: getattr(c, "stem", c))
def test_run_equals_cli_json(cli, case, generated_network):
    if case == "generated":
        case = generated_network
    expected = cli_json(cli, "run", case, "--json")
    assert differences(henflow.run(str(case)), expected) == []
    assert differences(henflow.run(case), expected) == []  # a pathlib.Path
    with open(case) as f:
        as_dict = json.load(f)
    assert differences(henflow.run(as_dict), expected) == []
    assert differences(henflow.run_many([as_dict, case], workers=2), [expected] * 2) == []


def test_run_result_has_none_for_unknown_values(cli):
    result = henflow.run(EXAMPLES / "four-stream.json")
    values = [v for x in result["exchangers"] for v in x.values()]
    values += list(result["totals"].values())
    assert all(v is None or isinstance(v, (int, float, str, list)) for v in values)
    assert not any(isinstance(v, float) and not math.isfinite(v) for v in values)


def test_run_leaves_the_garbage_collector_as_it_found_it():
    # The collector is held off while a result is built, and only turned on again if it was on.
    was = gc.isenabled()
    try:
        for enabled in (False, True, False):
            (gc.enable if enabled else gc.disable)()
            henflow.run(EXAMPLES / "four-stream.json")
            henflow.run_many([EXAMPLES / "four-stream.json"] * 3, workers=2)
            assert gc.isenabled() == enabled
    finally:
        (gc.enable if was else gc.disable)()


def test_run_accepts_numpy_values():
    with open(EXAMPLES / "four-stream.json") as f:
        case = json.load(f)
    expected = henflow.run(case)
    changed = copy.deepcopy(case)
    changed["design"]["min_ft"] = np.float64(changed["design"]["min_ft"])
    changed["streams"][0]["supply"] = np.int64(changed["streams"][0]["supply"])
    changed["pinch"]["hot"] = np.array(changed["pinch"]["hot"], dtype=float)
    assert henflow.run(changed) == expected


# --- bad input -------------------------------------------------------------------------------

def small_case():
    """One exchanger and a cooler on the hot stream."""
    return {
        "streams": [
            {"name": "H1", "supply": 150, "target": 60, "cp": 2.0, "htc": 0.4},
            {"name": "C1", "supply": 40, "target": 120, "cp": 1.5, "htc": 0.6},
            {"name": "CW", "supply": 20, "target": 30, "htc": 1.0, "utility": True},
        ],
        "exchangers": [
            {"name": "E1", "hot": "H1", "cold": "C1", "hot_out": 90},
            {"name": "E2", "hot": "H1", "cold": "CW"},
        ],
    }


def changed(change):
    case = small_case()
    change(case)
    return case


BAD_CASES = {
    "missing field": lambda c: c["streams"][1].pop("supply"),
    "mistyped field": lambda c: c["streams"][0].update(cp="2"),
    "unknown key": lambda c: c["exchangers"][0].update(hot_inn=150),
    "unknown stream": lambda c: c["exchangers"][1].update(hot="H9"),
    "hot side on a cold stream": lambda c: c["exchangers"][0].update(hot="C1"),
    "unknown unit on a path": lambda c: c["streams"][0].update(path=["E1", "E7"]),
    "conflicting temperatures": lambda c: c["exchangers"][1].update(hot_in=95),
    "unknown cost model": lambda c: c["exchangers"][0].update(cost_model="SS"),
}

BAD_FILES = {
    "syntax error": '{\n  "streams": [\n    {"name": "H1",, }\n  ]\n}\n',
    "truncated": '{"streams": [',
    "not an object": "[1, 2]",
}


def cli_message(cli, path, *extra):
    done = cli_run(cli, "run", path, "--json", *extra)
    assert done.returncode == 2 and done.stdout == ""
    assert done.stderr.startswith("henflow: ") and done.stderr.endswith("\n")
    return done.stderr[len("henflow: "):-1]


def file_cases():
    for name, change in BAD_CASES.items():
        yield name, json.dumps(changed(change))
    yield from BAD_FILES.items()


@pytest.mark.parametrize("name, text", list(file_cases()), ids=lambda x: x.replace(" ", "-"))
def test_bad_case_file_raises_the_cli_message(cli, tmp_path, name, text):
    path = tmp_path / "case.json"
    path.write_text(text)
    expected = cli_message(cli, path)
    assert expected.startswith(f"{path}: ")
    with pytest.raises(henflow.CaseError) as raised:
        henflow.run(path, save=tmp_path / "out.hfs", plot=tmp_path / "plots")
    assert str(raised.value) == expected
    assert isinstance(raised.value, ValueError)
    assert sorted(p.name for p in tmp_path.iterdir()) == ["case.json"]  # nothing written


@pytest.mark.parametrize("name", BAD_CASES)
def test_bad_case_dict_names_the_field(cli, tmp_path, name):
    path = tmp_path / "case.json"
    case = changed(BAD_CASES[name])
    path.write_text(json.dumps(case))
    expected = cli_message(cli, path)
    with pytest.raises(henflow.CaseError) as raised:
        henflow.run(case)
    assert str(raised.value) == "case: " + expected[len(f"{path}: "):]


def test_missing_case_file(cli, tmp_path):
    path = tmp_path / "absent.json"
    with pytest.raises(henflow.CaseError) as raised:
        henflow.run(path)
    assert str(raised.value) == cli_message(cli, path)


@pytest.mark.parametrize(
    "value, message",
    [
        (math.nan, "case: streams[0].cp: not a finite number"),
        (math.inf, "case: streams[0].cp: not a finite number"),
        ({1: 2}, "case: streams[0].cp: a key that is not text (int)"),
        (object(), "case: streams[0].cp: a value of type object has no JSON form"),
        ({"a", "b"}, "case: streams[0].cp: a value of type set has no JSON form"),
        ([1.0, ({"x": [math.inf]},)], "case: streams[0].cp[1][0].x[0]: not a finite number"),
        ({"\ud800": 1}, "case: streams[0].cp: text that is not valid Unicode"),
        ({"a": "\ud800"}, "case: streams[0].cp.a: text that is not valid Unicode"),
    ],
    ids=["nan", "inf", "int-key", "object", "set", "nested", "bad-key", "bad-text"],
)
def test_python_values_without_json_form(value, message):
    case = small_case()
    case["streams"][0]["cp"] = value
    with pytest.raises(henflow.CaseError) as raised:
        henflow.run(case)
    assert str(raised.value) == message


class Shrinking:
    """An array-like value whose tolist() takes an entry out of the dict that holds it."""

    dtype = "float64"

    def __init__(self, holder):
        self.holder = holder

    def tolist(self):
        self.holder.pop("cp", None)
        return 1.0


def test_dict_reads_as_its_json_file_does(cli, tmp_path):
    # A dict is handed to the engine as JSON text: names that need escaping or are not ASCII,
    # floats that need all 17 digits or have no fraction, integers beyond 64 bits and tuples
    # must read back as json.dump writes them for the command-line program.
    names = {"H1": 'hot "1"\\', "C1": "kalt\tstrom\u00e9\U0001f525", "CW": "cw\x01\x1f/"}
    case = small_case()
    for stream in case["streams"]:
        stream["name"] = names[stream["name"]]
    for exchanger in case["exchangers"]:
        exchanger["hot"], exchanger["cold"] = names[exchanger["hot"]], names[exchanger["cold"]]
    case["exchangers"][0]["name"] = "E\u00fc\n1"
    case["streams"][0]["cp"] = 0.1 + 0.2 + 1.7  # 2.0000000000000004
    case["streams"][1]["cp"] = 1.5 + 2.0**-51
    case["streams"][2]["supply"] = 20.0
    case["design"] = {"dtmin": 10, "min_ft": 0.75}
    case["exchangers"][1]["dtmin"] = 2**70 / 2**70  # a float equal to an int
    path = tmp_path / "case.json"
    path.write_text(json.dumps(case))
    expected = cli_json(cli, "run", path, "--json")
    assert [x["name"] for x in expected["exchangers"]][0] == "E\u00fc\n1"
    assert differences(henflow.run(case), expected) == []
    with_tuples = copy.deepcopy(case)
    with_tuples["streams"] = tuple(with_tuples["streams"])
    assert differences(henflow.run(with_tuples), expected) == []


def test_dict_changed_while_it_is_read_is_refused():
    case = small_case()
    stream = case["streams"][0]
    stream["htc"] = Shrinking(stream)
    stream["cp"] = 1.0
    with pytest.raises(henflow.CaseError, match=r"^case: streams\[0\]: a dict that changed"):
        henflow.run(case)


def test_self_containing_case_is_refused():
    case = small_case()
    loop = []
    loop.append(loop)
    case["streams"][0]["path"] = loop
    with pytest.raises(henflow.CaseError, match=r"^case: streams\[0\]\.path(\[0\])+: nested deeper"):
        henflow.run(case)


@pytest.mark.parametrize("case", [42, None, [small_case()]], ids=["int", "none", "list"])
def test_case_of_another_kind_is_a_type_error(case):
    with pytest.raises(TypeError, match="expected a dict in the case-file format or the path"):
        henflow.run(case)


def test_kernels_reproduce_the_engines_sizing():
    with open(EXAMPLES / "four-stream.json") as f:
        case = json.load(f)
    model = case["design"]["cost_models"]["CS"]
    sized = [x for x in henflow.run(case)["exchangers"] if x["area"] is not None]
    assert sized
    for x in sized:
        temps = (x["hot_in"], x["hot_out"], x["cold_in"], x["cold_out"])
        dt1, dt2 = x["hot_in"] - x["cold_out"], x["hot_out"] - x["cold_in"]
        # An isothermal utility runs 1e-6 K off its temperature at its outlet in the flowsheet.
        isothermal = x["hot_in"] == x["hot_out"] or x["cold_in"] == x["cold_out"]
        rel = 1e-7 if isothermal else 1e-12
        assert henflow.lmtd(dt1, dt2) == pytest.approx(x["lmtd"], rel=rel), x["name"]
        # The design rule's count, rounded up, and the Ft of that whole number of shells.
        shells, _ = henflow.shells_in_series(*temps, min_ft=case["design"]["min_ft"])
        assert math.ceil(shells) == x["shells_in_series"], x["name"]
        if x["shells_in_series"] > 1:
            assert henflow.ft(*temps, x["shells_in_series"]) == pytest.approx(x["ft"], rel=1e-12)
            assert x["ft"] >= case["design"]["min_ft"], x["name"]
        assert henflow.area(x["duty"], x["u"], x["lmtd"], x["ft"]) == pytest.approx(
            x["area"], rel=rel), x["name"]
        assert henflow.capital_cost(x["area"], x["total_shells"], model["a"], model["b"],
                                    model["c"]) == pytest.approx(x["capital_cost"], rel=1e-12)



def test_plots_one_svg_per_exchanger(tmp_path):
    result = henflow.run(EXAMPLES / "four-stream.json", plot=tmp_path / "plots")
    svgs = sorted((tmp_path / "plots").iterdir())
    # One profile per exchanger beside the grid diagram of the network.
    assert len(svgs) == len(result["exchangers"]) + 1
    assert 'class="grid"' in (tmp_path / "plots" / "grid.svg").read_text()
    assert all(p.suffix == ".svg" and "<svg" in p.read_text() for p in svgs)


def test_run_returns_its_warnings_as_the_cli_gives_them(cli, tmp_path):
    case = small_case()
    case["exchangers"][0]["dtmin"] = 50  # H1 150 -> 90 against C1 40 -> 120: 30 at the hot end
    path = tmp_path / "case.json"
    path.write_text(json.dumps(case))
    done = cli_run(cli, "run", path, "--json")
    assert done.returncode == 3
    result = henflow.run(case, save=tmp_path / "out.hfs")
    assert differences(result, json.loads(done.stdout)) == []
    assert [w["unit"] for w in result["warnings"]] == ["E1"]
    assert "below dtmin 50" in result["warnings"][0]["message"]
    assert result["exchangers"][0]["area"] is None
    assert (tmp_path / "out.hfs").exists()
    assert henflow.run(EXAMPLES / "four-stream.json")["warnings"] == []
