"""The driver of the benchmarks: runs every stage of bench/stages/, or those named, after the
check that every program writes grayseq's bytes; writes the run's JSON and its summary, made from
the stages' JSON; draws the pictures; fails when a target is missed, and says which.

  python3 bench/run.py [STAGE...]   the stages named, or all (bench/run.sh installs what it needs)
  python3 bench/run.py --list       the stages, in the order they run
  python3 bench/run.py --readme     bench/README.md's latest figures, again from bench/records/
  python3 bench/run.py --render RUN.json   a run's Markdown again from its JSON

Settings, from the environment: BENCH_QUICK=1 (a smoke run: small fixtures, few runs; its
pictures stay in the results and its missed targets fail nothing), BENCH_OUT=DIR (fixtures and
results in DIR, default build/bench), BENCH_RECORD=1 (the run also goes into bench/records/ and
bench/README.md), BENCH_BIN and BENCH_TOOLS (the programs' and the benchmarks' folders, default
build/release/bin and build/release/bench).
"""

import json
import os
import re
import shutil
import sys
import time
import types

# The stages are imported from the source tree, which stays as the checkout left it: no bytecode.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchlib  # noqa: E402
from benchlib import Bench, Failure, ROOT, say  # noqa: E402

BENCH = os.path.join(ROOT, "bench")
# The stages in the order they run; the first, the check, runs whichever are named.
ORDER = ["same-bytes", "gbench", "e2e", "scaling", "sweep", "huge-pages", "teams", "wide", "raw",
         "output", "pgm", "parallel-io"]
# The pictures that a full run copies to bench/, beside its README.
PICTURES = {"sweep": "thread-sweep.png", "scaling": "scaling.png", "wide": "wide.png",
            "parallel-io": "parallel-io-sweep.png"}


def stage(name):
    """The stage's module, run from its file in bench/stages/."""
    path = os.path.join(BENCH, "stages", name + ".py")
    module = types.ModuleType(f"stage_{name.replace('-', '_')}")
    module.__file__ = path
    with open(path) as f:
        exec(compile(f.read(), path, "exec"), module.__dict__)
    return module


def load(path):
    with open(path) as f:
        return json.load(f)


# --- The summary, from JSON -------------------------------------------------------------------

def render_run(run):
    """The Markdown of a run, from its JSON alone."""
    m = run["machine"]
    quick = " (quick run: rough figures)" if m.get("quick") else ""
    lines = [f"# p3gray benchmarks, {m['date']}, {benchlib.machine_name(m)}{quick}", "",
             f"{m['date']}; load average before: {m.get('load_before')}, after: "
             f"{m.get('load_after')}. Stages: {', '.join(run['stages'])}. Times are medians of "
             f"hyperfine runs (-N, {m.get('warmup')} warm-up runs, output to /dev/null).", ""]
    lines += benchlib.machine_lines(m)
    for name in run["stages"]:
        data = run["results"][name]
        lines += ["", f"## {data['title']}", ""] + stage(name).render(data)
    missed = missed_targets(run)
    lines += ["", "## Targets", "",
              f"{sum(len(d['targets']) for d in run['results'].values())} targets, "
              f"{len(missed)} missed{': ' + '; '.join(missed) if missed else ''}."]
    return "\n".join(lines) + "\n"


def missed_targets(run):
    return [f"{name}: {t['label']} {t['value']} (target {t['op']} {t['limit']})"
            for name, data in run["results"].items() for t in data["targets"] if not t["met"]]


# --- The record -------------------------------------------------------------------------------

def record_name(m):
    date = re.sub(r"[^0-9]", "", m["date"])  # YYYYMMDDHHMM
    return (f"{date[:4]}-{date[4:6]}-{date[6:8]}-{date[8:12]}-{benchlib.machine_name(m)}"
            f"{'-quick' if m.get('quick') else ''}")


def write_record(run, summary):
    name = record_name(run["machine"])
    records = os.path.join(BENCH, "records")
    os.makedirs(records, exist_ok=True)
    with open(os.path.join(records, name + ".json"), "w") as f:
        json.dump(run, f, indent=1, ensure_ascii=False)
        f.write("\n")
    with open(os.path.join(records, name + ".md"), "w") as f:
        f.write(summary)
    say(f"recorded as bench/records/{name}.json and .md")
    update_readme()


BEGIN = "<!-- latest: written by `python3 bench/run.py --readme` from bench/records/ -->"
END = "<!-- end of latest -->"


def latest_section():
    """For each stage, its table from the newest record that holds it, with that record's
    machine; then the list of every record."""
    records = os.path.join(BENCH, "records")
    runs = sorted((f for f in os.listdir(records) if f.endswith(".json")), reverse=True)
    runs = [(f[:-5], load(os.path.join(records, f))) for f in runs]
    used, lines = [], []
    for name in ORDER:
        found = next(((f, r) for f, r in runs if name in r["results"]), None)
        if not found:
            continue
        file, run = found
        if file not in used:
            used.append(file)
        data = run["results"][name]
        kind = "quick run, rough figures" if run["machine"].get("quick") else "full run"
        lines += ["", f"### {name}: {data['title']}", "",
                  f"From `records/{file}.md` ({run['machine']['date']}, {kind}; machine "
                  f"{used.index(file) + 1} above).", ""]
        lines += benchlib.rows_table(data) if data["rows"] else stage(name).render(data)
    machines = []
    for k, file in enumerate(used, 1):
        run = dict(runs)[file]
        machines += ["", f"Machine {k}, of `records/{file}.md`:", ""] + \
            benchlib.machine_lines(run["machine"])
    index = ["", "### Every record", "", "| record | what |", "|---|---|"]
    for file in sorted(os.listdir(records), reverse=True):
        if file.endswith(".md"):
            with open(os.path.join(records, file)) as f:
                first = f.readline().lstrip("# ").strip()
            index.append(f"| `records/{file}` | {first} |")
    return [BEGIN] + machines + lines + index + [END]


def update_readme():
    path = os.path.join(BENCH, "README.md")
    with open(path) as f:
        text = f.read()
    start, end = text.index(BEGIN), text.index(END) + len(END)
    text = text[:start] + "\n".join(latest_section()) + text[end:]
    with open(path, "w") as f:
        f.write(text)
    say("bench/README.md: the latest figures written again from bench/records/")


# --- The run ----------------------------------------------------------------------------------

def main(args):
    if args == ["--list"]:
        for name in ORDER:
            print(f"{name}: {stage(name).TITLE}")
        return 0
    if args == ["--readme"]:
        update_readme()
        return 0
    if len(args) == 2 and args[0] == "--render":
        # A run's Markdown again from its JSON (a record's .md from its .json).
        print(render_run(load(args[1])), end="")
        return 0
    unknown = [a for a in args if a not in ORDER]
    if unknown:
        raise Failure(f"no such stage: {' '.join(unknown)} (the stages: {' '.join(ORDER)})")
    names = [n for n in ORDER if n == "same-bytes" or not args or n in args]

    b = Bench()
    b.check_programs()
    shutil.rmtree(b.results, ignore_errors=True)
    os.makedirs(b.results)
    os.makedirs(b.fixtures, exist_ok=True)
    if b.quick:
        say("quick mode: small fixtures and few runs; the figures are rough")
    machine = benchlib.describe_machine(b)
    machine.update(load_before=" ".join(benchlib.read("/proc/loadavg").split()[:3]),
                   warmup=b.warmup)
    started = time.monotonic()
    for name in names:
        say(f"stage {name}")
        module = stage(name)
        data = module.run(b).write(b)
        if hasattr(module, "plot"):
            picture = module.plot(b, data)
            if not b.quick and name in PICTURES:
                shutil.copy(picture, os.path.join(BENCH, PICTURES[name]))
    machine.update(load_after=" ".join(benchlib.read("/proc/loadavg").split()[:3]),
                   seconds=round(time.monotonic() - started))

    # The run's JSON, from the stages' JSON as written; the summary and the targets from it.
    run = {"machine": machine, "stages": names,
           "results": {n: load(b.result_path(n + ".figures.json")) for n in names}}
    with open(b.result_path("run.json"), "w") as f:
        json.dump(run, f, indent=1, ensure_ascii=False)
        f.write("\n")
    summary = render_run(load(b.result_path("run.json")))
    with open(b.result_path("summary.md"), "w") as f:
        f.write(summary)
    print(summary, end="")
    say(f"results in {b.results}")
    if os.environ.get("BENCH_RECORD") == "1":
        write_record(run, summary)
    missed = missed_targets(run)
    for line in missed:
        say(f"target missed: {line}")
    if missed and not b.quick:
        raise Failure(f"{len(missed)} target(s) missed (above)")
    if missed:
        say(f"{len(missed)} target(s) missed, which a quick run's rough figures fail nothing by")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except Failure as failure:
        say(failure)
        sys.exit(1)
