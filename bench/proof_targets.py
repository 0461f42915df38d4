#!/usr/bin/env python3
"""How close the tool's plans come to their bounds at its defaults, on
generated jobs (seeded, so every run makes the same jobs):

  least cost   100 to 2000 pieces, 2 to 4 stock lengths whose costs per bar
               are not proportional to their length, every line of limited
               supply; counts the plans within 0.5 % of their bound and the
               plans proven optimal.
  windows      window frames of 300 to 10 000 pieces (45/45 frame pieces,
               square mullions), profile 60, kerf 4, stock 6000 and 6500;
               counts the jobs with a bound, the plans within 0.5 % of it,
               and checks that no plan is worse than the strategies' alone
               (--no-improve).
  small-windows  the same window jobs at 300, 350, 400 and 450 pieces, seeds
               1 to 5: where the search has the most to prove on the fewest
               pieces.

  proof_targets.py SEGRA [--quick] [--timeout S] [--out DIR] [--parts cost,windows,small-windows]

Each run goes through the tool (no flags beyond the job's own) under
`nice -n 10` and a timeout. Writes DIR/least_cost.csv, DIR/window_jobs.csv and DIR/window_small.csv
(DIR defaults to bench/results; only the parts run) and prints a summary.
"""

import csv
import json
import os
import random
import resource
import subprocess
import sys
import tempfile


def run(tool, args, timeout):
    """The plan JSON of one run, its CPU seconds (user and system: the load
    beside it aside) and exit status."""
    with tempfile.TemporaryDirectory() as d:
        plan = os.path.join(d, "plan.json")
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        try:
            p = subprocess.run(["nice", "-n", "10", tool, "solve", *args, "-q", "--json", plan],
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=timeout)
            status = p.returncode
        except subprocess.TimeoutExpired:
            return None, timeout, "timeout"
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        seconds = after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime
        if not os.path.exists(plan):
            return None, seconds, status
        with open(plan) as f:
            return json.load(f), seconds, status


def write_csv(path, header, rows):
    with open(path, "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(header)
        w.writerows(rows)


def gap_percent(plan):
    gap = plan.get("gap")
    return None if gap is None else gap["percent"]


# ---------------------------------------------------------------- least cost

def least_cost_job(seed, pieces, folder):
    r = random.Random(seed)
    lengths = sorted(r.sample([3000, 4000, 5000, 6000, 6500, 7000], r.randint(2, 4)))
    types = max(5, min(200, pieces // 8))
    counts = [1] * types
    for _ in range(pieces - types):
        counts[r.randrange(types)] += 1
    cuts = [(r.randint(200, 2500), n) for n in counts]
    need = sum(length * n for length, n in cuts)
    cuts_path = os.path.join(folder, f"cost-{seed}-cuts.csv")
    with open(cuts_path, "w") as f:
        f.write("length,quantity\n")
        for length, n in cuts:
            f.write(f"{length},{n}\n")
    stock_path = os.path.join(folder, f"cost-{seed}-stock.csv")
    with open(stock_path, "w") as f:
        f.write("length,quantity,cost\n")
        for length in lengths:
            # A price per metre of 0.8 to 1.3: longer bars are not dearer in step.
            cost = round(length / 1000 * r.uniform(0.8, 1.3), 2)
            supply = -(-7 * need // (10 * length))  # 70 % of the need on each line
            f.write(f"{length},{supply},{cost}\n")
    return [cuts_path, stock_path, "--objective", "cost", "--kerf", "3"]


def least_cost(tool, sizes, seeds, timeout, folder):
    rows = []
    for pieces in sizes:
        for seed in seeds:
            job = least_cost_job(1000 * pieces + seed, pieces, folder)
            plan, seconds, status = run(tool, job, timeout)
            if plan is None:
                rows.append([pieces, seed, status, f"{seconds:.2f}", "", "", "", ""])
                continue
            gap = gap_percent(plan)
            rows.append([pieces, seed, status, f"{seconds:.2f}", f"{plan['totals']['cost']:.2f}",
                         "" if plan["lower_bound"] is None else plan["lower_bound"]["value"],
                         "" if gap is None else f"{gap:.3f}", plan["proven_optimal"]])
            print(f"least cost {pieces:5d} pieces seed {seed}: {seconds:6.1f} s, gap "
                  f"{'none' if gap is None else f'{gap:.2f} %'}, proven {plan['proven_optimal']}", flush=True)
    return rows


# ---------------------------------------------------------------- windows

def window_job(seed, pieces, folder):
    r = random.Random(seed)
    cut = {}
    count = 0
    while count < pieces:
        w, h = 10 * r.randint(60, 240), 10 * r.randint(60, 200)
        for length in (w, w, h, h):
            cut[(length, 45)] = cut.get((length, 45), 0) + 1
        count += 4
        if r.random() < 0.5:
            mullion = h - 2 * 60
            cut[(mullion, 90)] = cut.get((mullion, 90), 0) + 1
            count += 1
    path = os.path.join(folder, f"window-{seed}-cuts.csv")
    with open(path, "w") as f:
        f.write("length,quantity,angle1,angle2\n")
        for (length, angle), n in sorted(cut.items()):
            f.write(f"{length},{n},{angle},{angle}\n")
    stock = os.path.join(folder, "window-stock.csv")
    with open(stock, "w") as f:
        f.write("length,quantity\n6000,*\n6500,*\n")
    return [path, stock, "--kerf", "4", "--profile-height", "60"], count


def windows(tool, sizes, seeds, timeout, folder):
    rows = []
    for pieces in sizes:
        for seed in seeds:
            job, count = window_job(1000 * pieces + seed, pieces, folder)
            plan, seconds, status = run(tool, job, timeout)
            alone, alone_seconds, _ = run(tool, job + ["--no-improve"], timeout)
            if plan is None or alone is None:
                rows.append([count, seed, status, f"{seconds:.2f}", "", "", "", "", f"{alone_seconds:.2f}", ""])
                continue
            gap = gap_percent(plan)
            used, alone_used = plan["totals"]["stock_used"], alone["totals"]["stock_used"]
            rows.append([count, seed, status, f"{seconds:.2f}", used,
                         "" if plan["lower_bound"] is None else plan["lower_bound"]["value"],
                         "" if gap is None else f"{gap:.3f}", plan["proven_optimal"], f"{alone_seconds:.2f}",
                         alone_used])
            print(f"windows {count:5d} pieces seed {seed}: {seconds:6.1f} s, gap "
                  f"{'none' if gap is None else f'{gap:.2f} %'}, stock {used} (strategies {alone_used})", flush=True)
    return rows


def summary(name, rows, gap_col, extra=None):
    done = [r for r in rows if r[gap_col] != "" or r[gap_col - 1] != ""]
    bounded = [r for r in rows if r[gap_col] != ""]
    close = [r for r in bounded if float(r[gap_col]) <= 0.5]
    proven = [r for r in rows if r[gap_col + 1] is True]
    line = (f"{name}: {len(rows)} jobs, {len(done)} finished, {len(bounded)} with a bound, "
            f"{len(close)} within 0.5 % of it, {len(proven)} proven optimal")
    if extra:
        line += ", " + extra
    print(line)
    return line


def main():
    args = sys.argv[1:]
    if not args:
        print(__doc__)
        return 2
    tool = os.path.abspath(args[0])
    quick = "--quick" in args
    timeout = float(args[args.index("--timeout") + 1]) if "--timeout" in args else 120.0
    out = args[args.index("--out") + 1] if "--out" in args else "bench/results"
    cost_sizes = [100, 500] if quick else [100, 300, 1000, 2000]
    window_sizes = [300, 1000] if quick else [300, 1000, 3000, 10000]
    seeds = [1] if quick else [1, 2, 3]
    parts = args[args.index("--parts") + 1].split(",") if "--parts" in args else ["cost", "windows"]
    with tempfile.TemporaryDirectory() as folder:
        if "cost" in parts:
            cost_rows = least_cost(tool, cost_sizes, seeds, timeout, folder)
            write_csv(os.path.join(out, "least_cost.csv"),
                      ["pieces", "seed", "status", "cpu_seconds", "cost", "bound", "gap_percent", "proven"], cost_rows)
            summary("least cost", cost_rows, 6)
        if "windows" in parts:
            window_rows = windows(tool, window_sizes, seeds[:2], timeout, folder)
            write_csv(os.path.join(out, "window_jobs.csv"),
                      ["pieces", "seed", "status", "cpu_seconds", "stock_used", "bound", "gap_percent", "proven",
                       "strategies_cpu_seconds", "strategies_stock_used"], window_rows)
            worse = [r for r in window_rows if r[4] != "" and r[9] != "" and int(r[4]) > int(r[9])]
            summary("windows", window_rows, 6, f"{len(worse)} worse than the strategies' plan")
        if "small-windows" in parts:
            small_rows = windows(tool, [300, 350, 400, 450], [1, 2, 3, 4, 5], timeout, folder)
            write_csv(os.path.join(out, "window_small.csv"),
                      ["pieces", "seed", "status", "cpu_seconds", "stock_used", "bound", "gap_percent", "proven",
                       "strategies_cpu_seconds", "strategies_stock_used"], small_rows)
            summary("small windows", small_rows, 6)
    return 0


if __name__ == "__main__":
    sys.exit(main())
