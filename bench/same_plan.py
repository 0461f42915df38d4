#!/usr/bin/env python3
"""The same plan, run after run, with and without a load beside it.

    bench/same_plan.py [--tool build/cli/segra] [--shared ../shared] [--runs 5]

A plan depends only on its input, settings and seed: the search stops on its
work budget, never on the clock. Each job below goes through the tool at its
defaults `--runs` times alone and `--runs` times beside busy processes (one
per core), and every plan must be bar for bar the first one. The jobs: the
bundled examples and, where the shared instances lie, a few classic ones
that reach the search's budget (no proof before it runs out) or need the
tree. Writes bench/results/same_plan.md.
"""

import argparse
import json
import multiprocessing
import os
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CLASSIC = [("hard28", "Hard28_BPP13.txt"), ("hard28", "Hard28_BPP709.txt"), ("hard28", "Hard28_BPP144.txt"),
           ("scholl_3", "HARD0.txt"), ("waescher", "Waescher_TEST0022.txt"), ("falkenauer_t", "Falkenauer_t501_00.txt"),
           ("gi_csp", "csAB125_1.txt"), ("gi_csp", "csBB500_5.txt")]


def generated(folder):
    """Two generated jobs of bench/proof_targets.py whose search ends on its
    budget unproven at the defaults: a 300-piece window job (mitred) and a
    2000-piece least-cost job on kinds of limited supply."""
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import proof_targets
    window, _ = proof_targets.window_job(300004, 300, folder)
    cost = proof_targets.least_cost_job(2000003, 2000, folder)
    return [("window job, 300 pieces", window), ("least cost, 2000 pieces", cost)]


def jobs(shared, work):
    out = [("window-frames", [os.path.join(ROOT, "examples", "window-frames.json")]),
           ("window-frames, least cost", [os.path.join(ROOT, "examples", "window-frames.json"), "--objective",
                                          "cost"]),
           ("workshop", [os.path.join(ROOT, "examples", "workshop-cuts.csv"),
                         os.path.join(ROOT, "examples", "workshop-stock.csv")])]
    for folder, name in CLASSIC:
        path = os.path.join(shared, "bench", "instances", folder, name)
        if os.path.exists(path):
            form = "csp" if folder.endswith("_csp") else "bpp"
            out.append((folder + "/" + os.path.splitext(name)[0], ["--format", form, path]))
    return out + generated(work)


def plan_of(tool, args):
    """The plan's bars (stock and pieces in cutting order) and its proof."""
    with tempfile.TemporaryDirectory() as d:
        out = os.path.join(d, "plan.json")
        done = subprocess.run([tool, "solve", "-q", *args, "--json", out], stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, text=True)
        if done.returncode not in (0, 3):
            raise SystemExit("segra failed (%d): %s\n%s" % (done.returncode, " ".join(args), done.stderr))
        plan = json.load(open(out))
    bars = [(b["stock"]["length"], b.get("material", ""), tuple((p["length"], p.get("label", "")) for p in b["pieces"]))
            for b in plan["bars"]]
    return bars, plan.get("proven_optimal")


def burn(stop):
    while not stop.is_set():
        sum(i * i for i in range(10000))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tool", default=os.path.join(ROOT, "build", "cli", "segra"))
    parser.add_argument("--shared", default=os.environ.get("SEGRA_SHARED_DIR", os.path.join(ROOT, "..", "shared")))
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    rows, all_same = [], True
    work = tempfile.mkdtemp()
    for name, job in jobs(args.shared, work):
        first, proven = plan_of(args.tool, job)
        same = {"alone": 0, "loaded": 0}
        for condition in ("alone", "loaded"):
            stop = multiprocessing.Event()
            burners = []
            if condition == "loaded":
                burners = [multiprocessing.Process(target=burn, args=(stop,)) for _ in range(os.cpu_count() or 1)]
                for b in burners:
                    b.start()
            try:
                for _ in range(args.runs):
                    same[condition] += plan_of(args.tool, job)[0] == first
            finally:
                stop.set()
                for b in burners:
                    b.join()
        all_same &= same["alone"] == args.runs and same["loaded"] == args.runs
        rows.append("| %s | %d | %s | %d of %d | %d of %d |" % (name, len(first), "yes" if proven else "no",
                                                               same["alone"], args.runs, same["loaded"], args.runs))
        print(rows[-1], flush=True)
    lines = ["# The same plan, run after run", "",
             "Run: `bench/same_plan.py --runs %d` (the tool's defaults; loaded: one busy process per core beside" %
             args.runs, "each run). A plan is the same when its bars, their stock and their pieces in cutting order",
             "are those of the first run.", "",
             "| job | bars | proven optimal | same alone | same loaded |", "|---|---|---|---|---|"] + rows + [
             "", "Every plan the same: %s." % ("yes" if all_same else "NO"), ""]
    with open(os.path.join(ROOT, "bench", "results", "same_plan.md"), "w") as f:
        f.write("\n".join(lines))
    return 0 if all_same else 1


if __name__ == "__main__":
    sys.exit(main())
