"""Python values -> the job JSON that segra_io's job reader takes.

Nothing here checks a value: the reader does, and its messages are the ones
raised. This module only gives Python's shapes (tuples, DataFrames, keyword
arguments) the job's keys.
"""

import json
import math
import numbers
from collections.abc import Iterable, Mapping

from . import _segra

# The fields of a tuple, in order; a tuple may give any leading part of them.
PIECE_FIELDS = ("length", "quantity", "angle1", "angle2", "label")
STOCK_FIELDS = ("length", "quantity", "cost", "label", "group")

# Keyword arguments of solve() and Job.solve() enter the job's "settings"
# object under their own names, so the reader names an unknown one. Settings
# held as an object in the job ({"min": .., "max": ..}) may also be given as
# a tuple of their fields, in the order of segra_io's settings table.
SETTINGS = tuple(_segra.settings_table())
SETTING_FORMS = {s["key"]: s["fields"] for s in SETTINGS if s["fields"]}


def _plain(value):
    """A value as JSON can hold it; what the reader cannot take stays visible to it."""
    if value is None or isinstance(value, (bool, str, int)):
        return value
    if isinstance(value, float):
        # Not finite: passed as text, which the reader refuses as "not a number".
        return value if math.isfinite(value) else str(value)
    if isinstance(value, Mapping):
        return {str(k): _plain(v) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        return [_plain(v) for v in value]
    item = getattr(value, "item", None)
    if callable(item):  # a NumPy scalar
        try:
            return _plain(item())
        except (TypeError, ValueError):
            pass
    if isinstance(value, numbers.Number):  # Decimal, Fraction
        try:
            return _plain(float(value))
        except (TypeError, ValueError, OverflowError):
            pass
    return str(value)


def _missing(value):
    """A DataFrame's empty cell: None, NaN, pandas' NA."""
    if value is None:
        return True
    try:
        return bool(value != value)
    except (TypeError, ValueError):
        return True


def _rows(obj):
    """The entries of a list argument: a DataFrame-like object's records (empty
    cells left out, so they take the defaults), an iterable's items, or the
    object itself when it is neither (the reader then says what is wrong)."""
    to_dict = getattr(obj, "to_dict", None)
    if callable(to_dict) and not isinstance(obj, Mapping):
        return [{k: v for k, v in row.items() if not _missing(v)} for row in to_dict("records")]
    if isinstance(obj, (str, bytes, Mapping)) or not isinstance(obj, Iterable):
        return obj
    return list(obj)


def _entry(item, fields, where):
    if isinstance(item, Mapping):
        return dict(item)
    if isinstance(item, (tuple, list)):
        if len(item) > len(fields):
            raise ValueError(f"{where}: a tuple holds at most {len(fields)} fields "
                             f"({', '.join(fields)}), not {len(item)}")
        return dict(zip(fields, item))
    return item


def _entries(obj, fields, where):
    rows = _rows(obj)
    if not isinstance(rows, list):
        return rows
    return [_entry(item, fields, f"{where}[{k}]") for k, item in enumerate(rows)]


def settings_object(settings):
    """Keyword arguments -> the job's "settings" object."""
    out = {}
    for name, value in settings.items():
        form = SETTING_FORMS.get(name)
        if form and isinstance(value, (tuple, list)):
            if len(value) > len(form):
                raise ValueError(f"settings.{name}: takes ({', '.join(form)}), not {len(value)} values")
            value = dict(zip(form, value))
        out[name] = value
    return out


def job_text(pieces, stock, name, settings):
    """The job JSON. A stock quantity of None is the job's "unlimited": the
    reader gives the line as many bars as any plan can use."""
    piece_list = _entries(pieces, PIECE_FIELDS, "pieces")
    job = {"version": 1, "name": name, "settings": settings_object(settings), "pieces": piece_list}
    if stock is not None:
        stock_list = _entries(stock, STOCK_FIELDS, "stock")
        if isinstance(stock_list, list):
            for line in stock_list:
                if isinstance(line, dict) and "quantity" in line and line["quantity"] is None:
                    line["quantity"] = "unlimited"
        job["stock"] = stock_list
    return json.dumps(_plain(job))


def with_overrides(job_json, overrides):
    """A job's JSON with some settings replaced."""
    job = json.loads(job_json)
    job.setdefault("settings", {}).update(settings_object(overrides))
    return json.dumps(_plain(job))
