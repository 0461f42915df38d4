"""The example job solved through the Python module against the tool's own run.

The tool's run is a whole process (start, read, solve, report); the module's
is read_job + solve + report in a warm interpreter, the import left out.
Runs alternate so that both see the same load; medians are compared, of the
wall-clock time and of the processor time (user + system), which other work on
a shared machine disturbs less and which decides the verdict.

    PYTHONPATH=build/python python3 bench/python_module.py [--runs 15] [--tool build/cli/segra]

Writes bench/results/python_module.csv; exits 1 when the module takes more
than 10 % more processor time than the tool.
"""

import argparse
import os
import pathlib
import resource
import statistics
import subprocess
import sys
import time

ROOT = pathlib.Path(__file__).resolve().parents[1]
LIMIT = 1.10


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--tool", default=str(ROOT / "build" / "cli" / "segra"))
    parser.add_argument("--job", default=str(ROOT / "examples" / "window-frames.json"))
    parser.add_argument("--out", default=str(ROOT / "bench" / "results" / "python_module.csv"))
    args = parser.parse_args()

    import segra  # excluded from the timing

    def children_cpu():
        r = resource.getrusage(resource.RUSAGE_CHILDREN)
        return r.ru_utime + r.ru_stime

    tool_wall, tool_cpu, module_wall, module_cpu = [], [], [], []
    for _ in range(args.runs):
        wall, cpu = time.perf_counter(), children_cpu()
        subprocess.run([args.tool, "solve", args.job, "-q"], check=True, stdout=subprocess.DEVNULL)
        tool_wall.append(time.perf_counter() - wall)
        tool_cpu.append(children_cpu() - cpu)
        wall, cpu = time.perf_counter(), time.process_time()
        segra.read_job(args.job).solve().report()
        module_wall.append(time.perf_counter() - wall)
        module_cpu.append(time.process_time() - cpu)

    med = statistics.median
    wall_ratio = med(module_wall) / med(tool_wall)
    cpu_ratio = med(module_cpu) / med(tool_cpu)
    name = pathlib.Path(args.job).name
    os.makedirs(os.path.dirname(args.out), exist_ok=True)
    with open(args.out, "w") as f:
        f.write("job,runs,tool_wall_s,module_wall_s,wall_ratio,tool_cpu_s,module_cpu_s,cpu_ratio,limit\n")
        f.write(f"{name},{args.runs},{med(tool_wall):.4f},{med(module_wall):.4f},{wall_ratio:.3f},"
                f"{med(tool_cpu):.4f},{med(module_cpu):.4f},{cpu_ratio:.3f},{LIMIT:.2f}\n")
    print(f"{name}, median of {args.runs}: wall tool {med(tool_wall):.4f} s, module {med(module_wall):.4f} s, "
          f"ratio {wall_ratio:.3f}; processor tool {med(tool_cpu):.4f} s, module {med(module_cpu):.4f} s, "
          f"ratio {cpu_ratio:.3f} (limit {LIMIT:.2f})")
    return 0 if cpu_ratio <= LIMIT else 1


if __name__ == "__main__":
    sys.exit(main())
