"""segra: plans how to cut stock bars into ordered pieces with the least waste.

    >>> import segra
    >>> plan = segra.solve([(1800, 4, 45, 45, "frame top"), (1280, 2)],
    ...                    [(6000, None)], kerf=4, profile_height=60)
    >>> print(plan.report())

Pieces and stock are lists of dicts with the job JSON's keys, tuples, or a
DataFrame; settings are keyword arguments with the job JSON's names. Every
input is checked by the same job reader as the command-line tool's, and a bad
one raises ValueError with its message. See help(segra.solve).
"""

import json as _json
import os as _os
from dataclasses import dataclass as _dataclass

from . import _job
from . import _segra

__all__ = ["solve", "read_job", "settings", "Job", "Plan", "Bar", "Piece", "UnplacedPiece", "PurchaseLine"]
__version__ = "0.1.0"


@_dataclass(frozen=True)
class Piece:
    """A piece as cut: lengths in the job's unit, angles in degrees.

    angle1 is the cut made before the piece and angle2 the one after it, the
    orientation flags already applied. position is where the piece starts
    along its bar, the trim included; line is its 1-based line in the cut list;
    order the order it is for ("" for none).
    """
    label: str
    length: float
    angle1: float
    angle2: float
    position: float
    mirrored: bool
    reversed: bool
    swapped: bool
    line: int
    order: str


@_dataclass(frozen=True)
class Bar:
    """A kind of bar in the plan: count identical bars, cut alike.

    numbers are the 1-based numbers of these bars in cutting order; waste is
    the leftover of one of them, and offcut says it is long enough to keep
    (the min_remnant setting) rather than scrap; material is the stock's
    ("" in a job without materials); orders gives, bar by bar, the order of
    each piece (bars cut alike may serve other orders).
    """
    material: str
    stock_length: float
    stock_label: str
    stock_group: int
    cost: float
    count: int
    numbers: tuple
    orders: tuple
    pieces: tuple
    waste: float
    offcut: bool


@_dataclass(frozen=True)
class UnplacedPiece:
    """A piece the plan leaves out (no bar holds it)."""
    label: str
    length: float
    angle1: float
    angle2: float
    line: int
    material: str
    order: str


@_dataclass(frozen=True)
class PurchaseLine:
    """Bars the plan uses from one stock line: line is its 1-based line in the
    stock list (0 for a searched length), bars the number used, in_stock the
    line's quantity (None when unlimited or searched), offcut whether the line
    is the rack's (free, with a count), source where its bars come from:
    "rack", "shop" (priced, with a count: the shop holds them) or "supplier"
    (no count: bought), to_buy the bars to buy (every bar used from the
    supplier, none otherwise), cost that of the bars used."""
    line: int
    stock_length: float
    stock_label: str
    stock_group: int
    bars: int
    in_stock: object
    offcut: bool
    source: str
    to_buy: int
    cost: float


class Plan:
    """A cutting plan: bars in cutting order grouped by kind, unplaced pieces,
    totals and the proven lower bound, with the tool's writers.

    Lengths are in the job's unit (int without decimals, float with).
    str(plan) is the text report.
    """

    def __init__(self, native):
        self._native = native

    @property
    def name(self):
        """The job's name."""
        return self._native.name

    @property
    def bars(self):
        """The bars as a list of Bar, one per kind of identical bars, in order of first use."""
        return [Bar(**{**b, "numbers": tuple(b["numbers"]), "orders": tuple(b["orders"]),
                       "pieces": tuple(Piece(**p) for p in b["pieces"])}) for b in self._native.bars]

    @property
    def unplaced(self):
        """The pieces no bar holds, as a list of UnplacedPiece."""
        return [UnplacedPiece(**u) for u in self._native.unplaced]

    @property
    def purchase(self):
        """Bars used per stock line, as a list of PurchaseLine in stock-list order."""
        return [PurchaseLine(**p) for p in self._native.purchase]

    @property
    def lower_bound(self):
        """The proven lower bound, or None when none is known: a bar count, a
        stock length (job unit) or a cost, as lower_bound_kind says."""
        return self._native.lower_bound

    @property
    def lower_bound_kind(self):
        """"bars", "stock_length", "cost" or None."""
        return self._native.lower_bound_kind

    @property
    def proven_optimal(self):
        """True when the plan meets its lower bound: no plan can do better."""
        return self._native.proven_optimal

    @property
    def time_limit_reached(self):
        """True when the time_limit setting ended the run: the plan is the best found by then."""
        return self._native.time_limit_reached

    @property
    def stopped(self):
        """True when the run was stopped (a progress function returned False,
        or Ctrl-C) before its end: the plan is the best found by then."""
        return self._native.stopped

    @property
    def saw(self):
        """The saw's figures: cutting patterns, set-ups (changes of pattern
        along the bars) and the most orders open at once, each also as the
        bars stood before sequencing ("..._before"; patterns before the
        min_patterns pass)."""
        return dict(self._native.saw)

    @property
    def bar_count(self):
        """Number of bars cut."""
        return self._native.bar_count

    @property
    def pieces_placed(self):
        """Number of pieces the plan cuts."""
        return self._native.pieces_placed

    @property
    def stock_used(self):
        """Total length of the bars cut, trim included."""
        return self._native.stock_used

    @property
    def total_waste(self):
        """Total leftover of the bars cut (offcuts and scrap)."""
        return self._native.total_waste

    @property
    def scrap(self):
        """The leftovers thrown away: total_waste less the offcuts kept."""
        return self._native.scrap

    @property
    def offcut_length(self):
        """The leftovers kept as offcuts (at least min_remnant long): no waste."""
        return self._native.offcut_length

    @property
    def waste_percent(self):
        """scrap as a percentage of stock_used (kept offcuts are no waste)."""
        return self._native.waste_percent

    @property
    def total_cost(self):
        """Cost of the bars cut."""
        return self._native.total_cost

    @property
    def strategy(self):
        """Name of the strategy whose plan was kept ("" when none)."""
        return self._native.strategy

    def report(self):
        """The text report the tool prints."""
        return self._native.report()

    def to_json(self):
        """The plan JSON the tool writes with --json (see examples/README.md)."""
        return self._native.to_json()

    def to_dict(self):
        """The plan JSON as Python dicts and lists."""
        return _json.loads(self._native.to_json())

    def check(self):
        """Verifies the plan against its job with the plan checker; a list of
        violations, empty when the plan is sound."""
        return list(self._native.check())

    def write_json(self, path):
        """Writes the plan JSON to path, whole or not at all; ValueError says why it failed."""
        self._native.write_json(_os.fspath(path))

    def write_csv(self, path):
        """Writes one CSV row per cut piece to path, as the tool's --csv."""
        self._native.write_csv(_os.fspath(path))

    def write_svg(self, path):
        """Writes the cutting diagram to path as SVG, as the tool's --svg."""
        self._native.write_svg(_os.fspath(path))

    def __str__(self):
        return self.report()

    def __repr__(self):
        return (f"<segra.Plan {self.name!r}: {self.bar_count} bars, {self.pieces_placed} pieces, "
                f"{len(self._native.unplaced)} unplaced, scrap {self.waste_percent:.2f} %>")


class Job:
    """A cutting job checked by the job reader: its pieces, stock and settings.

    Made by read_job(path) or Job.from_lists(pieces, stock, **settings);
    solve() plans it.
    """

    def __init__(self, native):
        self._native = native

    @classmethod
    def from_lists(cls, pieces, stock, *, name="", **settings):
        """A job from Python lists; the arguments are those of segra.solve."""
        return cls(_segra.read_job_text(_job.job_text(pieces, stock, name, settings)))

    @property
    def name(self):
        """The job's name."""
        return self._native.name

    def to_json(self):
        """The job as job JSON, every setting written out."""
        return self._native.to_json()

    def to_dict(self):
        """The job JSON as Python dicts and lists."""
        return _json.loads(self._native.to_json())

    def solve(self, *, progress=None, **overrides):
        """Plans the job; keyword arguments replace the job's settings (same
        names as segra.solve). progress: see segra.solve. Returns a Plan."""
        native = self._native
        if overrides:
            native = _segra.read_job_text(_job.with_overrides(native.to_json(), overrides))
        return Plan(_segra.solve(native, progress))

    def __repr__(self):
        return f"<segra.Job {self.name!r}>"


def read_job(path):
    """Reads a job JSON file (see examples/README.md) as the tool does.

    A bad file raises ValueError with the tool's message: the file, the line
    and the field. Returns a Job; Job.solve() plans it.
    """
    return Job(_segra.read_job_file(_os.fspath(path)))


def solve(pieces, stock, *, progress=None, name="", **settings):
    """Plans how to cut the pieces from the stock and returns a Plan.

    pieces: an iterable of dicts with the job JSON's keys (length, quantity,
        angle1, angle2, label, group, value), or of tuples
        (length, quantity, angle1, angle2, label), any leading part of them;
        or a DataFrame-like object (anything with to_dict("records")), whose
        empty cells take the defaults.
    stock: the same for the bars (length, quantity, cost, label, group); a
        quantity of None means unlimited. None when length_search is given.
    settings: the job JSON's settings by name (listed below, from the
        settings table the tool and the job files share). Lengths are in the
        shop's unit, with at most `decimals` decimals; a setting held as an
        object in the job may be given as a tuple of its fields.
    name: the job's name, shown in reports.
    progress: called during the run with a dict: kind ("strategy" or "bar"),
        strategy and strategy_name (the one running, None before the
        first), strategy_position of strategy_count in this pass, pass of
        passes, last_finished and last_finished_name, strategies_started,
        bars_built, best (the best plan of this pass so far: bars, unplaced,
        stock_used, cost; None while there is none), lower_bound and
        lower_bound_kind (of the job's input, as Plan has them),
        elapsed_seconds. Bar events come at most every 0.1 s. Returning
        False or raising KeyboardInterrupt ends the run with the best plan so
        far; Ctrl-C does the same. Another exception ends the run and is
        raised. The run stops at the engine's next event.

    The engine runs without holding the interpreter's lock, so other Python
    threads keep running. An unknown setting or a value out of range raises
    ValueError with the job reader's message, e.g.
    "pieces[2].length: must be positive, not 0".

    Settings:
    {settings}
    """
    return Job.from_lists(pieces, stock, name=name, **settings).solve(progress=progress)


def settings():
    """The settings solve() takes, as a list of dicts: key, fields (of a
    setting given as a tuple), type, range, default, unit, description."""
    return [dict(s) for s in _job.SETTINGS]


def _settings_manual():
    lines = []
    for s in _job.SETTINGS:
        name = f"{s['key']}=({', '.join(s['fields'])})" if s["fields"] else s["key"]
        unit = f" ({s['unit']})" if s["unit"] else ""
        lines.append(f"    {name}: {s['description']}; {s['range']}, default {s['default']}{unit}")
    return "\n".join(lines).strip()


solve.__doc__ = solve.__doc__.replace("{settings}", _settings_manual())
