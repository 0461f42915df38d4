"""The job files of the same-plan table (tests/jobs; the engine's entries and
the tool compare themselves in tests/cli/same_plan_test.cpp): the module plans
each exactly as the tool does."""

import json
import os
import pathlib
import subprocess
import sys

import pytest

import segra

ROOT = pathlib.Path(__file__).resolve().parents[2]
JOBS = ROOT / "tests" / "jobs"
TOOL = os.path.abspath(os.environ.get("SEGRA_TOOL", ROOT / "build" / "cli" / "segra"))
sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, str(JOBS))
from fingerprint import NAMES, fingerprint  # noqa: E402


@pytest.mark.parametrize("name", NAMES)
def test_the_module_plans_each_job_as_the_tool_does(tmp_path, name):
    job = JOBS / f"{name}.json"
    done = subprocess.run([TOOL, "solve", str(job), "--json", str(tmp_path / "tool.json"), "-q"],
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    tool = json.loads((tmp_path / "tool.json").read_text(encoding="utf-8"))
    mine = segra.read_job(job).solve().to_dict()
    assert tool["bars"]
    assert fingerprint(mine) == fingerprint(tool)
