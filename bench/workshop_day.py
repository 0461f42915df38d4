#!/usr/bin/env python3
"""A workshop's day through the tool, and the fewest-patterns pass on the
classic instances.

    bench/workshop_day.py [--tool build/cli/segra] [--shared ../shared] [--limit N]

Day: a generated job of 5 materials (frame and sash in two colours, a
mullion), each with 3 stock lengths to buy and an offcut rack, 2000 mitred
pieces of 240 windows in 120 orders. Measured: the whole job in one command
(one PDF) against the five materials run one by one, each material's bars in
the joined plan against its own run, set-ups and the most orders open at once
as planned and after --sequence patterns and --sequence orders.

Classic instances: every instance of the sets below (or the first N of each)
solved with --min-patterns on; where the plan meets the known optimum, the
distinct cutting patterns before and after the pass.

Results go to bench/results/workshop_day.md and bench/results/min_patterns.csv.
"""

import argparse
import csv
import json
import os
import subprocess
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MATERIALS = ["Frame 70 white", "Frame 70 anthracite", "Sash 70 white", "Sash 70 anthracite", "Mullion 70 white"]
SETS = ["falkenauer_u", "falkenauer_t", "scholl_1", "scholl_2", "scholl_3", "schwerin_1", "schwerin_2",
        "waescher", "hard28"]


class Lcg:
    """A fixed generator, so every run of the benchmark plans the same day."""

    def __init__(self, seed):
        self.state = seed

    def below(self, n):
        self.state = (self.state * 1103515245 + 12345) % (1 << 31)
        return (self.state >> 8) % n


def write_day(folder):
    rng = Lcg(2026)
    cuts = [["order", "profile", "label", "length", "qty", "angle1", "angle2"]]
    # 120 orders of 1, 2 or 3 windows (2 on average): 240 windows.
    order_of = [k for k in range(120) for _ in range((1, 2, 3, 2)[k % 4])]
    pieces = 0
    for window in range(240):
        order = "O%03d" % (order_of[window] + 1)
        colour = "white" if rng.below(3) else "anthracite"
        width, height = 600 + 10 * rng.below(181), 600 + 10 * rng.below(161)
        frame, sash = "Frame 70 " + colour, "Sash 70 " + colour
        w = "W%03d" % (window + 1)
        cuts += [[order, frame, w + " frame top/bottom", width, 2, 45, 45],
                 [order, frame, w + " frame side", height, 2, 45, 45],
                 [order, sash, w + " sash top/bottom", width - 90, 2, 45, 45],
                 [order, sash, w + " sash side", height - 90, 2, 45, 45]]
        pieces += 8
        if window % 24 < 8:  # 80 windows with a mullion cut to a V at both ends
            cuts.append([order, "Mullion 70 white", w + " mullion", height - 140, 1, 45, 135])
            pieces += 1
    assert pieces == 2000, pieces
    stock = [["profile", "label", "length", "qty", "cost", "group"]]
    for m in MATERIALS:
        for k in range(4):
            stock.append([m, "rack", 1400 + 300 * k + 50 * rng.below(5), 1, 0, 0])
        for length, cost in ((6000, 54), (6500, 58), (7000, 63)):
            stock.append([m, "new %g m" % (length / 1000), length, "*", cost, 1])
    for name, rows in (("cuts.csv", cuts), ("stock.csv", stock)):
        with open(os.path.join(folder, name), "w", newline="") as f:
            csv.writer(f).writerows(rows)
    return cuts, stock


def write_material(folder, material, cuts, stock):
    names = []
    for name, rows in (("cuts", cuts), ("stock", stock)):
        path = os.path.join(folder, "%s-%d.csv" % (name, MATERIALS.index(material)))
        with open(path, "w", newline="") as f:
            csv.writer(f).writerows([rows[0]] + [r for r in rows[1:] if r[1 if name == "cuts" else 0] == material])
        names.append(path)
    return names


def run(tool, args, cpu=None):
    """Wall seconds of one run; its processor seconds added to cpu[0] when given."""
    start, used = time.monotonic(), os.times()
    done = subprocess.run([tool, "solve", "-q"] + args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                          text=True)
    seconds = time.monotonic() - start
    if cpu is not None:
        now = os.times()
        cpu[0] += now.children_user - used.children_user + now.children_system - used.children_system
    if done.returncode not in (0, 3):
        raise SystemExit("segra failed: %s\n%s" % (" ".join(args), done.stderr))
    return seconds


def bars_of(plan, material=None):
    """Each bar as stock length, pieces (length, label) and leftover."""
    out = []
    for bar in plan["bars"]:
        if material is not None and bar.get("material", "") != material:
            continue
        out.append((bar["stock"]["length"], tuple((p["length"], p["label"]) for p in bar["pieces"]), bar["waste"]))
    return out


def day(tool, lines):
    job = ["--kerf", "4", "--profile-height", "70"]
    with tempfile.TemporaryDirectory() as folder:
        cuts, stock = write_day(folder)
        whole = os.path.join(folder, "whole.json")
        files = [os.path.join(folder, "cuts.csv"), os.path.join(folder, "stock.csv")]
        # The machine is shared: the whole job and the five runs are timed
        # side by side, three times, and the median ratio is reported.
        ratios, cpu_ratios, rows = [], [], []
        for repeat in range(3):
            whole_cpu, single_cpu = [0.0], [0.0]
            seconds = run(tool, files + job + ["--sequence", "plan", "--json", whole,
                                               "--pdf", os.path.join(folder, "day.pdf")], whole_cpu)
            plan = json.load(open(whole))
            singles, same = 0.0, 0
            for m in MATERIALS:
                out = os.path.join(folder, "single.json")
                t = run(tool, write_material(folder, m, cuts, stock) + job + ["--sequence", "plan", "--json", out],
                        single_cpu)
                alone = json.load(open(out))
                identical = bars_of(alone) == bars_of(plan, m)
                singles += t
                same += identical
                if repeat == 0:
                    rows.append("| %s | %d | %d | %.2f | %s |" % (m, len(bars_of(alone)), alone["saw"]["patterns"],
                                                                  t, "yes" if identical else "no"))
            ratios.append((seconds / singles, seconds, singles))
            cpu_ratios.append(whole_cpu[0] / single_cpu[0])
        ratios.sort()
        ratio, seconds, singles = ratios[1]
        cpu_ratio = sorted(cpu_ratios)[1]
        figures = {}
        for sequence in ("patterns", "orders"):
            out = os.path.join(folder, sequence + ".json")
            run(tool, files + job + ["--sequence", sequence, "--json", out])
            figures[sequence] = json.load(open(out))["saw"]
        saw = plan["saw"]
        lines += [
            "## A workshop's day",
            "",
            "Generated job: 5 materials, each with 3 stock lengths to buy (6, 6.5, 7 m) and an offcut rack of",
            "4 bars; 2000 mitred pieces of 240 windows in 120 orders; kerf 4, profile height 70, the tool's",
            "defaults otherwise (effort, improvement search, no time limit).",
            "",
            "| material run alone | bars | patterns | seconds | its bars in the joined plan identical |",
            "|---|---|---|---|---|",
        ] + rows + [
            "",
            "Whole job in one command (one engine run per material, %d threads, one PDF): %.2f s; the five" %
            (os.cpu_count() or 1, seconds),
            "materials run one by one: %.2f s; ratio %.2f, the median of three rounds (%s; target at most" %
            (singles, ratio, ", ".join("%.2f" % r[0] for r in ratios)),
            "1.2); processor time of the one command over the five runs' %.2f. Materials whose plan in the" %
            cpu_ratio,
            "joined plan is bar for bar that of their own run: %d of 5. Bars %d, pieces cut %d." %
            (same, len(plan["bars"]), plan["totals"]["pieces_placed"]),
            "",
            "| bars in the order | cutting patterns | set-ups | most orders open at once |",
            "|---|---|---|---|",
            "| as planned (`--sequence plan`) | %d | %d | %d |" % (saw["patterns"], saw["setups"],
                                                               saw["most_open_orders"]),
            "| `--sequence patterns` (default) | %d | %d | %d |" % (
                figures["patterns"]["patterns"], figures["patterns"]["setups"],
                figures["patterns"]["most_open_orders"]),
            "| `--sequence orders` | %d | %d | %d |" % (
                figures["orders"]["patterns"], figures["orders"]["setups"], figures["orders"]["most_open_orders"]),
            "",
        ]


def pattern_floor(path, bars):
    """Fewest patterns any plan on `bars` bars can have (a sound bound, often weak). Every bar but the
    first of each pattern holds only pieces beyond the first of their size, and at this bar count each
    bar is filled to at least the capacity less the total slack: so those bars are at most the repeated
    pieces' length over that fill, and at most their count over the fewest of them reaching it (their
    count when the slack passes a bar)."""
    values = [int(x) for x in open(path).read().split()]
    capacity, sizes = values[1], values[2:2 + values[0]]
    fill = capacity - (bars * capacity - sum(sizes))
    seen, repeated = set(), []
    for size in sizes:
        (repeated.append(size) if size in seen else seen.add(size))
    if fill <= 0:  # a bar may hold a single piece
        return max(1, bars - len(repeated))
    repeated.sort(reverse=True)
    fewest, reached = 0, 0
    while reached < fill and fewest < len(repeated):
        reached += repeated[fewest]
        fewest += 1
    copies = 0 if reached < fill else min(sum(repeated) // fill, len(repeated) // fewest)
    return max(1, bars - copies)


def classic(tool, shared, limit, lines):
    optima = {}
    with open(os.path.join(shared, "bench", "optima.csv")) as f:
        for row in csv.DictReader(f):
            optima[(row["set"], row["instance"])] = int(row["optimum"])
    results = []
    for name in SETS:
        folder = os.path.join(shared, "bench", "instances", name)
        files = sorted(os.listdir(folder))[:limit] if limit else sorted(os.listdir(folder))
        for file in files:
            with tempfile.TemporaryDirectory() as tmp:
                out = os.path.join(tmp, "plan.json")
                # The pass's processor time: the run with it less the run
                # without (the engine is deterministic, so both plan alike).
                cpu_without, cpu_with = [0.0], [0.0]
                run(tool, ["--format", "bpp", os.path.join(folder, file), "--min-patterns", "off", "--json", out],
                    cpu_without)
                seconds = run(tool, ["--format", "bpp", os.path.join(folder, file), "--min-patterns", "on",
                                     "--json", out], cpu_with)
                plan = json.load(open(out))
            instance = os.path.splitext(file)[0]
            optimum = optima.get((name, instance))
            results.append({"set": name, "instance": instance, "optimum": optimum, "bars": len(plan["bars"]),
                            "patterns_without": plan["saw"]["patterns_before"],
                            "patterns_with": plan["saw"]["patterns"], "seconds": "%.2f" % seconds,
                            "pass_cpu_seconds": "%.2f" % max(cpu_with[0] - cpu_without[0], 0.0),
                            "patterns_at_least": pattern_floor(os.path.join(folder, file), len(plan["bars"]))})
    with open(os.path.join(ROOT, "bench", "results", "min_patterns.csv"), "w", newline="") as f:
        w = csv.DictWriter(f, fieldnames=list(results[0]))
        w.writeheader()
        w.writerows(results)
    lines += [
        "## Fewest patterns on the classic instances",
        "",
        "Each instance solved once with `--min-patterns on` (defaults otherwise); the plan JSON gives the",
        "distinct cutting patterns before the pass (the plan without the setting: the pass runs after the",
        "engine, which is deterministic) and after it, at the same bars. Counted where the plan meets the",
        "known optimum. Per instance: `min_patterns.csv`. The pass's processor time is that of the run with",
        "the setting less that of the run without (user + system; the machine is shared, so small figures",
        "are noisy).",
        "",
        "'bound %' is the most reduction a plan at the same bars could reach by a simple sound bound",
        "(`pattern_floor`: only pieces beyond the first of their size can make up a pattern's second bar, and",
        "each bar holds at least the capacity less the total slack); it is weak, so a set can fall well short",
        "of it, but where it is below 20 the target is out of reach.",
        "",
        "| set | instances at the optimum | patterns without | patterns with | reduction % | median reduction % "
        "| bound % | pass CPU s, median | pass CPU s, most |",
        "|---|---|---|---|---|---|---|---|---|",
    ]
    for name in SETS:
        rows = [r for r in results if r["set"] == name and r["optimum"] == r["bars"]]
        if not rows:
            continue
        without = sum(r["patterns_without"] for r in rows)
        with_ = sum(r["patterns_with"] for r in rows)
        each = sorted(100.0 * (r["patterns_without"] - r["patterns_with"]) / r["patterns_without"] for r in rows)
        cpu = sorted(float(r["pass_cpu_seconds"]) for r in rows)
        floor = sum(min(r["patterns_at_least"], r["patterns_without"]) for r in rows)
        lines.append("| %s | %d | %d | %d | %.1f | %.1f | %.1f | %.2f | %.2f |" % (
            name, len(rows), without, with_, 100.0 * (without - with_) / without, each[len(each) // 2],
            100.0 * (without - floor) / without, cpu[len(cpu) // 2], cpu[-1]))
    lines.append("")


def kept_section(path, heading):
    """The lines of a section of the results file as it stands (up to the
    next section), so that a part skipped this time keeps its last figures."""
    if not os.path.exists(path):
        return []
    out = []
    for line in open(path).read().split("\n"):
        if line.startswith("## "):
            if out:
                break
            if line != heading:
                continue
        if out or line == heading:
            out.append(line)
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tool", default=os.path.join(ROOT, "build", "cli", "segra"))
    parser.add_argument("--shared", default=os.environ.get("SEGRA_SHARED_DIR", os.path.join(ROOT, "..", "shared")))
    parser.add_argument("--limit", type=int, default=0, help="instances per classic set (0 = all)")
    parser.add_argument("--skip-day", action="store_true")
    parser.add_argument("--skip-classic", action="store_true")
    args = parser.parse_args()
    lines = ["# Workshop jobs: materials, orders, the saw's sequence and fewest patterns", "",
             "Run: `bench/workshop_day.py%s` on the 2-core machine (other builds beside it)." %
             (" --limit %d" % args.limit if args.limit else ""), ""]
    results = os.path.join(ROOT, "bench", "results", "workshop_day.md")
    if not args.skip_day:
        day(args.tool, lines)
    else:
        lines += kept_section(results, "## A workshop's day")
    if not args.skip_classic and os.path.isdir(os.path.join(args.shared, "bench")):
        classic(args.tool, args.shared, args.limit, lines)
    else:
        lines += kept_section(results, "## Fewest patterns on the classic instances")
    os.makedirs(os.path.join(ROOT, "bench", "results"), exist_ok=True)
    with open(results, "w") as f:
        f.write("\n".join(lines))
    print("\n".join(lines))


if __name__ == "__main__":
    main()
