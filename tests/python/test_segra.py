"""The Python module against the tool: same plans, same messages, and a run
that can be watched, stopped and shared with other threads."""

import json
import math
import os
import pathlib
import subprocess
import threading
import _thread
import time

import pytest

import segra
from segra import _job

ROOT = pathlib.Path(__file__).resolve().parents[2]
EXAMPLE = ROOT / "examples" / "window-frames.json"
TOOL = os.path.abspath(os.environ.get("SEGRA_TOOL", ROOT / "build" / "cli" / "segra"))


def run_tool(*args, cwd):
    return subprocess.run([TOOL, *args], cwd=cwd, capture_output=True, text=True)


def without_timing(plan_json):
    """Plan JSON less the strategies' seconds, which no two runs share."""
    doc = json.loads(plan_json)
    for stat in doc["strategy"]["statistics"]:
        stat.pop("seconds")
    return doc


@pytest.fixture(scope="module")
def example_job():
    with open(EXAMPLE) as f:
        return json.load(f)


@pytest.fixture(scope="module")
def example_plan():
    return segra.read_job(EXAMPLE).solve()


def test_example_job_gives_the_tools_plan_and_files(tmp_path, example_plan):
    done = run_tool("solve", str(EXAMPLE), "-q", "--json", "tool.json", "--csv", "tool.csv",
                    "--svg", "tool.svg", cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    example_plan.write_json(tmp_path / "py.json")
    example_plan.write_csv(tmp_path / "py.csv")
    example_plan.write_svg(tmp_path / "py.svg")
    assert without_timing((tmp_path / "py.json").read_text()) == without_timing((tmp_path / "tool.json").read_text())
    assert (tmp_path / "py.csv").read_bytes() == (tmp_path / "tool.csv").read_bytes()
    assert (tmp_path / "py.svg").read_bytes() == (tmp_path / "tool.svg").read_bytes()
    assert done.stdout.startswith(example_plan.report())
    assert example_plan.check() == []


def test_plan_reads_back_the_bars_grouped_by_kind(example_plan):
    doc = example_plan.to_dict()
    bars = example_plan.bars
    assert sum(b.count for b in bars) == example_plan.bar_count == len(doc["bars"])
    assert sorted(n for b in bars for n in b.numbers) == list(range(1, example_plan.bar_count + 1))
    for bar in bars:
        first = doc["bars"][bar.numbers[0] - 1]
        assert bar.stock_length == first["stock"]["length"]
        assert bar.stock_label == first["stock"]["label"]
        assert bar.waste == pytest.approx(first["waste"])
        assert bar.offcut == (first["leftover"] == "offcut")
        assert [(p.label, p.length, p.position) for p in bar.pieces] == \
            [(p["label"], p["length"], pytest.approx(p["position"])) for p in first["pieces"]]
    assert example_plan.pieces_placed == 38 and example_plan.unplaced == []
    assert example_plan.lower_bound_kind == "stock_length"
    assert example_plan.lower_bound <= example_plan.stock_used
    assert example_plan.proven_optimal == (example_plan.lower_bound == example_plan.stock_used)
    # The rack's free offcuts and the shop's counted bars are used, not bought; the line without a count is.
    assert [(p.line, p.bars, p.in_stock, p.offcut, p.source, p.to_buy) for p in example_plan.purchase] == \
        [(1, 1, 1, True, "rack", 0), (2, 1, 1, True, "rack", 0), (3, 4, 6, False, "shop", 0),
         (4, 3, None, False, "supplier", 3)]


class FrameLike:
    """Stands for a pandas DataFrame: records with NaN in empty cells."""

    def __init__(self, rows, columns):
        self.rows = [{c: row.get(c, math.nan) for c in columns} for row in rows]

    def to_dict(self, orient):
        assert orient == "records"
        return [dict(r) for r in self.rows]


def as_dicts(rows, fields):
    return [dict(r) for r in rows]


def as_tuples(rows, fields):
    # Whole tuples, None where the job leaves a field out: it takes the default.
    return [tuple(r.get(f) for f in fields) for r in rows]


def as_frame(rows, fields):
    return FrameLike(rows, fields)


@pytest.mark.parametrize("shape", [as_dicts, as_tuples, as_frame], ids=["dicts", "tuples", "dataframe"])
def test_every_shape_of_the_lists_gives_the_example_plan(shape, example_job, example_plan):
    plan = segra.solve(shape(example_job["pieces"], _job.PIECE_FIELDS), shape(example_job["stock"], _job.STOCK_FIELDS),
                       name=example_job["name"], **example_job["settings"])
    assert without_timing(plan.to_json()) == without_timing(example_plan.to_json())


def test_overrides_replace_the_jobs_settings(example_job):
    job = segra.read_job(EXAMPLE)
    from_lists = segra.solve(example_job["pieces"], example_job["stock"], name=example_job["name"],
                             **{**example_job["settings"], "kerf": 3, "effort": 1})
    assert without_timing(job.solve(kerf=3, effort=1).to_json()) == without_timing(from_lists.to_json())
    with pytest.raises(ValueError, match=r"^settings\.effort: must lie between 1 and 200$"):
        job.solve(effort=0)


def test_unlimited_stock_has_as_many_bars_as_the_pieces_need():
    plan = segra.solve([(1000, 7)], [(2000, None, 5, "long"), (900, 3)], kerf=0)
    assert plan.unplaced == [] and plan.bar_count == 4
    assert [(p.stock_label, p.bars, p.in_stock, p.cost) for p in plan.purchase] == [("long", 4, None, 20.0)]


def test_settings_held_as_objects_take_tuples_of_their_fields():
    plan = segra.solve([(1000, 5)], None, length_search=(2000, 3000, 500))
    assert plan.unplaced == [] and {b.stock_length for b in plan.bars} <= {2000, 2500, 3000}
    assert plan.to_dict()["bars"][0]["stock"]["label"] == "searched length"
    with pytest.raises(ValueError, match=r"^settings\.length_search: takes \(min, max, step\), not 4 values$"):
        segra.solve([(1000, 5)], None, length_search=(2000, 3000, 500, 1))


PIECE = {"length": 1000, "quantity": 2}
STOCK = [{"length": 6000, "quantity": 3}]

# pieces, stock, settings -> the message; None for the example lists above.
BAD_INPUTS = [
    ("zero length", [(0, 1)], None, {}, "pieces[0].length: must be positive, not 0"),
    ("fractional length with decimals 0", [(1000.5, 1)], None, {"decimals": 0},
     'pieces[0].length: "1000.5" is not a whole number (see --decimals)'),
    ("NaN length", [{"length": math.nan}], None, {}, 'pieces[0].length: must be a number'),
    ("length as text", [("1000", 1)], None, {}, "pieces[0].length: must be a number"),
    ("length as bool", [(True, 1)], None, {}, "pieces[0].length: must be a number"),
    ("missing length", [{"quantity": 3}], None, {}, "pieces[0].length: missing"),
    ("negative quantity", [PIECE, (500, -1)], None, {}, "pieces[1].quantity: must be at least 1, not -1"),
    ("square angle bound", [(500, 1, 180, 90)], None, {}, "pieces[0].angle1: must lie strictly between 0 and 180 degrees, not 180"),
    ("label not text", [(500, 1, 90, 90, 7)], None, {}, "pieces[0].label: must be a string"),
    ("unknown piece key", [{"length": 500, "colour": "red"}], None, {}, "pieces[0].colour: unknown key"),
    ("piece not an object", ["500"], None, {}, "pieces[0]: must be an object"),
    ("empty cut list", [], None, {}, "pieces: the list is empty"),
    ("cut list not a list", 5, None, {}, "pieces: must be an array"),
    ("tuple too long", [(500, 1, 90, 90, "a", 0)], None, {},
     "pieces[0]: a tuple holds at most 5 fields (length, quantity, angle1, angle2, label), not 6"),
    ("no stock", None, "none", {}, "stock: missing"),
    ("negative cost", None, [(6000, 1, -5)], {}, "stock[0].cost: must not be negative, not -5"),
    ("stock within the trim", None, [(6000, 1)], {"trim": 6000}, "stock[0].length: must be longer than the trim of 6000"),
    ("unknown setting", None, None, {"colour": "red"}, "settings.colour: unknown key"),
    ("effort out of range", None, None, {"effort": 201}, "settings.effort: must lie between 1 and 200"),
    ("negative kerf", None, None, {"kerf": -1}, "settings.kerf: must not be negative"),
    ("unknown objective", None, None, {"objective": "speed"}, "settings.objective: must be waste, cost or value, not speed"),
    ("window upside down", None, None, {"forbidden_leftover": (50, 10)}, "settings.forbidden_leftover.max: must not be below min"),
    ("end cuts that cross", [(1000, 1, 1, 1)], None, {"profile_height": 60},
     "pieces[0].length: 1000 mm is too short for end cuts at 1 and 1 degrees on a profile 60 mm high: the cuts "
     "would cross inside the profile (it needs at least 6875 mm); an angle or a length mistyped?"),
    ("switch not a bool", None, None, {"mirrored": "yes"}, "settings.mirrored: must be true or false"),
]


@pytest.mark.parametrize("pieces,stock,settings,message",
                         [case[1:] for case in BAD_INPUTS], ids=[case[0] for case in BAD_INPUTS])
def test_bad_input_raises_the_readers_message(tmp_path, pieces, stock, settings, message):
    pieces = [PIECE] if pieces is None else pieces
    stock = STOCK if stock is None else None if stock == "none" else stock
    with pytest.raises(ValueError) as raised:
        segra.solve(pieces, stock, **settings)
    assert str(raised.value) == message
    # The tool reading the same job names the same fault (at a file and line).
    try:
        text = _job.job_text(pieces, stock, "", settings)
    except ValueError:
        return  # a shape only Python has
    (tmp_path / "job.json").write_text(text)
    done = run_tool("solve", "job.json", "-q", cwd=tmp_path)
    assert done.returncode == 2
    assert done.stderr.strip().endswith(message.split(": ", 1)[1]), done.stderr


def test_bad_job_file_names_file_line_and_field(tmp_path):
    (tmp_path / "job.json").write_text('{"pieces": [{"length": 5}],\n "stock": [{"length": -1}]}')
    with pytest.raises(ValueError, match=r"job\.json:2: stock\[0\]\.length: must be positive"):
        segra.read_job(tmp_path / "job.json")
    for unreadable in ("absent.json", "."):
        with pytest.raises(ValueError, match="^" + str(tmp_path / unreadable) + ": cannot be read"):
            segra.read_job(tmp_path / unreadable)


def test_entries_of_quantity_zero_are_skipped_with_a_warning_and_the_rest_keep_their_places():
    with pytest.warns(UserWarning, match=r"^skipped 1 entry of quantity 0 \(pieces\[0\]\)$"):
        plan = segra.solve([(1000, 0), (800, 2)], [(6000, None)])
    assert plan.pieces_placed == 2
    with pytest.warns(UserWarning, match=r"stock\[0\]"), \
            pytest.raises(ValueError, match=r"^stock\[1\]\.length: must be longer than the trim"):
        segra.solve([(800, 1)], [(6000, 0), (100, 1)], trim=200)


# A job long enough to watch: many lengths at a high effort.
def slow_job():
    pieces = [(300 + 37 * k % 1900, 1 + k % 3) for k in range(60)]
    return segra.Job.from_lists(pieces, [(6000, None), (5000, None)], kerf=3, effort=40)


def test_progress_is_called_with_the_run_and_a_false_answer_stops_it(example_plan):
    events = []
    job = segra.read_job(EXAMPLE)
    full = job.solve(progress=events.append)
    assert events and {"kind", "strategies_started", "strategy", "strategy_name", "strategy_position",
                        "strategy_count", "pass", "passes", "last_finished", "bars_built", "best",
                        "lower_bound", "lower_bound_kind", "elapsed_seconds"} <= events[-1].keys()
    assert [e["strategies_started"] for e in events] == sorted(e["strategies_started"] for e in events)
    best = [e["best"] for e in events if e["best"]]
    assert best and isinstance(best[-1]["stock_used"], int) and best[-1]["bars"] >= 1
    assert events[-1]["lower_bound_kind"] == full.lower_bound_kind == "stock_length"
    assert events[-1]["lower_bound"] <= full.lower_bound
    assert without_timing(full.to_json()) == without_timing(example_plan.to_json())

    calls = []

    def stop_after_two_strategies(event):
        calls.append(event)
        return event["strategies_started"] < 3

    stopped = job.solve(progress=stop_after_two_strategies)
    assert calls[-1]["strategies_started"] == 3  # not called again once stopped
    ran = len(stopped.to_dict()["strategy"]["statistics"])
    assert 0 < ran < len(full.to_dict()["strategy"]["statistics"])
    assert stopped.check() == []
    assert stopped.stopped and not full.stopped

    # Stopped before any strategy ran: the pieces go by first fit, as at a
    # time limit, and the plan says why.
    at_once = job.solve(progress=lambda event: False)
    assert at_once.stopped and at_once.bar_count > 0 and at_once.check() == []
    assert at_once.to_dict()["totals"]["pieces_unplaced"] == 0
    assert at_once.to_dict()["stopped"] is True
    assert "stopped before the end" in at_once.report()


def test_keyboard_interrupt_stops_with_the_best_plan_and_other_errors_propagate():
    job = slow_job()

    def interrupt(event):
        if event["strategies_started"] >= 2:
            raise KeyboardInterrupt

    plan = job.solve(progress=interrupt)
    assert plan.pieces_placed > 0 and plan.check() == []

    def fail(event):
        raise RuntimeError("the order system is gone")

    with pytest.raises(RuntimeError, match="order system"):
        job.solve(progress=fail)
    with pytest.raises(TypeError):
        job.solve(progress=42)


def test_ctrl_c_during_the_run_stops_it_with_the_best_plan_so_far():
    # The strategies take a tenth of a second here and the improvement search
    # over a second more, so the key press comes early in a long run; the
    # stopped run must end long before the whole one would.
    job = segra.Job.from_lists([(300 + 37 * k % 1900, 5) for k in range(300)], [(6000, None), (6500, None)],
                               kerf=3)

    def seconds(plan):
        return sum(s["seconds"] for s in plan.to_dict()["strategy"]["statistics"])

    full_run = seconds(job.solve())

    def press_ctrl_c():
        time.sleep(0.05)
        _thread.interrupt_main()

    presser = threading.Thread(target=press_ctrl_c)
    presser.start()
    try:
        plan = job.solve()
        presser.join()
    except KeyboardInterrupt:
        pytest.fail("Ctrl-C came after the run or was not caught by it")
    assert seconds(plan) < full_run / 2
    assert plan.check() == []


def test_other_threads_run_while_the_engine_solves():
    job = slow_job()
    count = [0]
    running = [True]

    def spin():
        while running[0]:
            count[0] += 1

    spinner = threading.Thread(target=spin)
    spinner.start()
    try:
        time.sleep(0.2)
        before, start = count[0], time.perf_counter()
        time.sleep(0.2)
        free_rate = (count[0] - before) / (time.perf_counter() - start)
        before, start = count[0], time.perf_counter()
        job.solve()
        solve_rate = (count[0] - before) / (time.perf_counter() - start)
    finally:
        running[0] = False
        spinner.join()
    # Holding the lock through the solve would leave the spinner a few
    # switch intervals at most.
    assert solve_rate > 0.25 * free_rate


def test_two_threads_solving_at_once_get_the_plans_they_get_alone():
    jobs = [segra.Job.from_lists([(1200 + 10 * k, 2) for k in range(20)], [(6000, None)], kerf=k)
            for k in range(2)]
    alone = [without_timing(j.solve().to_json()) for j in jobs]
    together = [None, None]

    def run(k):
        together[k] = without_timing(jobs[k].solve().to_json())

    threads = [threading.Thread(target=run, args=(k,)) for k in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert together == alone


def test_every_public_name_has_a_docstring():
    for name in segra.__all__:
        obj = getattr(segra, name)
        assert obj.__doc__, name
        for attr, member in vars(obj).items() if isinstance(obj, type) else ():
            if not attr.startswith("_") and (callable(member) or isinstance(member, (property, classmethod))):
                assert getattr(member, "__doc__", None), f"{name}.{attr}"


def test_kept_offcuts_are_no_waste():
    # A bar of 1000 holds 600: the 400 left is kept (min_remnant 300), the
    # other bar's 50 is scrap; the waste percentage is the scrap's.
    plan = segra.solve([(600, 1), (950, 1)], [(1000, 2, 0)], kerf=0, min_remnant=300)
    assert plan.total_waste == pytest.approx(450)
    assert (plan.offcut_length, plan.scrap) == (pytest.approx(400), pytest.approx(50))
    assert plan.waste_percent == pytest.approx(2.5)
    assert "scrap 2.50 %" in repr(plan)


def test_materials_and_orders_reach_the_plan():
    pieces = [{"length": 1800, "quantity": 2, "angle1": 45, "angle2": 45, "material": "frame", "order": "W1"},
              {"length": 1200, "quantity": 2, "angle1": 45, "angle2": 45, "material": "frame", "order": "W2"},
              {"length": 900, "quantity": 4, "material": "bead", "order": "W1"},
              {"length": 900, "quantity": 2, "material": "bead"}]
    stock = [{"length": 6500, "quantity": None, "material": "frame"},
             {"length": 3000, "quantity": None, "material": "bead"}]
    plan = segra.solve(pieces, stock, kerf=4, profile_height=60, sequence="orders", min_patterns=True)
    assert {b.material for b in plan.bars} == {"frame", "bead"}
    orders = [o for b in plan.bars for on_bar in b.orders for o in on_bar]
    assert orders.count("W1") == 6 and orders.count("W2") == 2 and orders.count("") == 2
    assert set(plan.saw) >= {"patterns", "setups", "most_open_orders", "most_open_orders_before"}
    with pytest.raises(ValueError, match="no stock of material"):
        segra.solve([{"length": 500, "material": "sash"}], stock)
