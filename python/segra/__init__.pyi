"""Type stubs of segra for editors and type checkers (see __init__.py for the manual)."""

import os
from typing import Any, Callable, Iterable, Literal, Optional, Protocol, Union

__all__: list[str]
__version__: str

Length = Union[int, float]
PathLike = Union[str, os.PathLike[str]]


class _Records(Protocol):
    def to_dict(self, orient: Literal["records"]) -> list[dict[str, Any]]: ...


Rows = Union[Iterable[Any], _Records]

# Called with a dict: kind, strategy, strategy_name, strategy_position,
# strategy_count, pass, passes, last_finished, last_finished_name,
# strategies_started, bars_built, best (bars, unplaced, stock_used, cost, or
# None), lower_bound, lower_bound_kind, elapsed_seconds (see help(solve)).
# False stops the run.
Progress = Callable[[dict[str, Any]], Optional[bool]]


class Piece:
    label: str
    length: Length
    angle1: float
    angle2: float
    position: float
    mirrored: bool
    reversed: bool
    swapped: bool
    line: int
    order: str


class Bar:
    material: str
    stock_length: Length
    stock_label: str
    stock_group: int
    cost: float
    count: int
    numbers: tuple[int, ...]
    orders: tuple[tuple[str, ...], ...]
    pieces: tuple[Piece, ...]
    waste: float
    offcut: bool


class UnplacedPiece:
    label: str
    length: Length
    angle1: float
    angle2: float
    line: int
    material: str
    order: str


class PurchaseLine:
    line: int
    stock_length: Length
    stock_label: str
    stock_group: int
    bars: int
    in_stock: Optional[int]
    offcut: bool
    source: Literal["rack", "shop", "supplier"]
    to_buy: int
    cost: float


class Plan:
    @property
    def name(self) -> str: ...
    @property
    def bars(self) -> list[Bar]: ...
    @property
    def unplaced(self) -> list[UnplacedPiece]: ...
    @property
    def purchase(self) -> list[PurchaseLine]: ...
    @property
    def lower_bound(self) -> Optional[Union[int, float]]: ...
    @property
    def lower_bound_kind(self) -> Optional[Literal["bars", "stock_length", "cost"]]: ...
    @property
    def proven_optimal(self) -> bool: ...
    @property
    def time_limit_reached(self) -> bool: ...
    @property
    def stopped(self) -> bool: ...
    @property
    def bar_count(self) -> int: ...
    @property
    def saw(self) -> dict[str, int]: ...
    @property
    def pieces_placed(self) -> int: ...
    @property
    def stock_used(self) -> Length: ...
    @property
    def total_waste(self) -> float: ...
    @property
    def scrap(self) -> float: ...
    @property
    def offcut_length(self) -> float: ...
    @property
    def waste_percent(self) -> float: ...
    @property
    def total_cost(self) -> float: ...
    @property
    def strategy(self) -> str: ...
    def report(self) -> str: ...
    def to_json(self) -> str: ...
    def to_dict(self) -> dict[str, Any]: ...
    def check(self) -> list[str]: ...
    def write_json(self, path: PathLike) -> None: ...
    def write_csv(self, path: PathLike) -> None: ...
    def write_svg(self, path: PathLike) -> None: ...


class Job:
    @classmethod
    def from_lists(cls, pieces: Rows, stock: Optional[Rows], *, name: str = ..., **settings: Any) -> Job: ...
    @property
    def name(self) -> str: ...
    def to_json(self) -> str: ...
    def to_dict(self) -> dict[str, Any]: ...
    def solve(self, *, progress: Optional[Progress] = ..., **overrides: Any) -> Plan: ...


def read_job(path: PathLike) -> Job: ...


def settings() -> list[dict[str, Any]]: ...


def solve(pieces: Rows, stock: Optional[Rows], *, progress: Optional[Progress] = ..., name: str = ...,
          **settings: Any) -> Plan: ...
