"""What the stages of bench/ share: settings, fixtures, the hyperfine call, medians, peak memory,
the machine's description, targets, and the stage's results as JSON.

A stage (bench/stages/NAME.py) has NAME, TITLE and WHY, a function run(b) that measures with the
Bench b and returns its Result, and a function render(data) that turns the Result's JSON back into
Markdown; it may have plot(b, data). Python's standard library only.
"""

import json
import os
import re
import shlex
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


# The suite's programs, from the build's list (programs.txt, one program a line: its name, its kind
# (serial, fixed, team or generator), its team size, its built-in input and its manual page): the
# converters (the teams among them), and the generators. BENCH_PROGRAMS names another list.
def programs():
    listing = os.environ.get("BENCH_PROGRAMS") or os.path.join(ROOT, "build/release/programs.txt")
    try:
        with open(listing) as f:
            rows = [line.split() for line in f if line.strip()]
    except OSError as error:
        die(f"the build's list of programs cannot be read ({error}); build the release preset first")
    kinds = {row[0]: row[1] for row in rows}
    return {
        "converters": [name for name, kind in kinds.items() if kind != "generator"],
        "generators": [name for name, kind in kinds.items() if kind == "generator"],
        # grayseq and the thread teams, which hold any image (grayfixed holds at most 150000
        # pixels) and which every team stage sets side by side.
        "teams": ["grayseq"] + [name for name, kind in kinds.items() if kind == "team"],
    }


# The benchmark programs and helpers of bench/, built into build/release/bench/.
TOOLS = ["scanf_gray", "with_thp", "writer_bench", "reader_bench", "memory_floor"]

SEED = 1
SMALL = "500x300"  # grayfixed's capacity is 150000 pixels


def say(*words):
    print("bench:", *words, file=sys.stderr, flush=True)


class Failure(Exception):
    """A stage that cannot go on; the driver says why and fails."""


def die(*words):
    raise Failure(" ".join(str(w) for w in words))


def words(*args):
    """A command line as one string of shell words, as hyperfine -N splits them."""
    return shlex.join(str(a) for a in args)


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def pixels_of(size):
    width, height = size.split("x")
    return int(width) * int(height)


def have(command):
    return shutil.which(command) is not None


def fmt(value, digits=1):
    """A figure as the tables print it; '?' where it is missing."""
    if value is None:
        return "?"
    if digits == "g":
        return f"{value:.3g}"
    return f"{value:.{digits}f}"


def table(header, rows, align=None):
    """A Markdown table: header a list of titles, rows lists of cells (strings)."""
    align = align or ["---"] + ["---:"] * (len(header) - 1)
    lines = ["| " + " | ".join(header) + " |", "|" + "|".join(align) + "|"]
    lines += ["| " + " | ".join(str(c) for c in row) + " |" for row in rows]
    return lines


class Bench:
    """The settings of one run and the helpers that measure with them."""

    def __init__(self):
        self.root = ROOT
        self.bin = os.environ.get("BENCH_BIN") or os.path.join(ROOT, "build/release/bin")
        self.tools = os.environ.get("BENCH_TOOLS") or os.path.join(ROOT, "build/release/bench")
        self.out = os.environ.get("BENCH_OUT") or os.path.join(ROOT, "build/bench")
        self.results = os.path.join(self.out, "results")
        self.fixtures = os.path.join(self.out, "fixtures")
        self.quick = os.environ.get("BENCH_QUICK", "0") == "1"
        self.small = SMALL
        if self.quick:
            self.main = "1000x500"  # the end-to-end table, the sweep, the huge pages
            self.scale = ["250x125", "500x250", "1000x500", "2000x1000"]
            self.scale_base = "500x250"  # the ratio's divisor: the largest has 16 times its pixels
            self.huge = ["2000x1000"]  # arrays of whole huge pages: 8 MB each
            self.runs, self.warmup, self.memory_runs = 3, 1, 1
            self.rounds, self.fault_runs, self.load_seconds = 3, 3, 30
            self.gbench = ["--benchmark_min_time=0.01"]
        else:
            self.main = "2000x1000"
            self.scale = ["1000x500", "2000x1000", "4000x2000", "8000x4000"]
            self.scale_base = "2000x1000"
            self.huge = ["2000x1000", "8000x4000"]
            self.runs, self.warmup, self.memory_runs = 30, 3, 5
            self.rounds, self.fault_runs, self.load_seconds = 21, 5, 300
            self.gbench = ["--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true"]
        self.big = self.scale[-1]  # the teams beside the memory floor
        self.nproc = len(os.sched_getaffinity(0))
        # OMP_* cleared, so that the grayomp programs run with their own defaults (passive
        # waiting, 256 KiB stacks) wherever a stage does not set them.
        for name in ["OMP_NUM_THREADS", "OMP_WAIT_POLICY", "OMP_DYNAMIC", "OMP_THREAD_LIMIT",
                     "OMP_PROC_BIND", "OMP_PLACES", "GOMP_SPINCOUNT"]:
            os.environ.pop(name, None)

    # --- Paths ---------------------------------------------------------------------------------

    def program(self, name):
        """A program of the suite (build/release/bin) or of bench/ (build/release/bench)."""
        return os.path.join(self.tools if name in TOOLS else self.bin, name)

    def result_path(self, name):
        return os.path.join(self.results, name)

    def check_programs(self):
        names = sum((programs()[k] for k in ("converters", "generators")), []) + TOOLS
        for name in names:
            if not os.access(self.program(name), os.X_OK):
                die(f"{self.program(name)} is missing: 'make bench' builds it, where Google "
                    "Benchmark is installed (Debian: apt-get install libbenchmark-dev)")

    # --- Fixtures ------------------------------------------------------------------------------

    def fixture(self, size, maxval=255, raw=False):
        """The noise image of that size and maximum (noisegen --seed 1), made where it is missing
        or older than noisegen."""
        if raw:
            name = f"noise-{size}-max{maxval}-seed{SEED}-raw.ppm"
        elif maxval == 255:
            name = f"noise-{size}-seed{SEED}.ppm"
        else:
            name = f"noise-{size}-max{maxval}-seed{SEED}.ppm"
        path = os.path.join(self.fixtures, name)
        noisegen = self.program("noisegen")
        if not os.path.exists(path) or os.path.getsize(path) == 0 or \
                os.path.getmtime(noisegen) > os.path.getmtime(path):
            args = [noisegen] + (["--raw"] if raw else []) + ["--size", size, "--maxval",
                                                             str(maxval), "--seed", str(SEED)]
            say(f"fixture {size}, maximum {maxval}{', raw' if raw else ''} ({words(*args[1:])})")
            os.makedirs(self.fixtures, exist_ok=True)
            with open(path + ".part", "wb") as part:
                subprocess.run(args, stdout=part, check=True)
            os.replace(path + ".part", path)
        return path

    # --- Running -------------------------------------------------------------------------------

    def output(self, *args, stdin=None):
        """The standard output (bytes) of a command, which must succeed."""
        run = subprocess.run([str(a) for a in args], stdout=subprocess.PIPE, stdin=stdin)
        if run.returncode != 0:
            die(f"failed ({run.returncode}): {words(*args)}")
        return run.stdout

    def hyperfine(self, tag, runs, commands, options=()):
        """One hyperfine run of the commands, a list of (name, command string); its JSON and
        markdown in the results as TAG.json and TAG.md, its own output in TAG.log. Returns
        {name: hyperfine's result for it}."""
        args = ["hyperfine", "-N", "--style", "basic", "--warmup", str(self.warmup),
                "--runs", str(runs), *options, "--export-json", self.result_path(tag + ".json"),
                "--export-markdown", self.result_path(tag + ".md")]
        for name, command in commands:
            args += ["-n", name, command]
        say(f"hyperfine: {tag} ({runs} runs each; log in {self.result_path(tag + '.log')})")
        with open(self.result_path(tag + ".log"), "wb") as log:
            if subprocess.run(args, stdout=log, stderr=subprocess.STDOUT).returncode != 0:
                die(f"hyperfine failed on {tag}: see {self.result_path(tag + '.log')}")
        with open(self.result_path(tag + ".json")) as f:
            return {r["command"]: r for r in json.load(f)["results"]}

    def times_rounds(self, keys, command):
        """self.rounds rounds over the keys, in order within each round, of the --times line that
        command(key) (an argument list, or (list, output file)) writes to standard error; returns
        {key: [the phases of each round]}."""
        lines = {key: [] for key in keys}
        for _ in range(self.rounds):
            for key in keys:
                args, out = command(key), os.devnull
                if isinstance(args, tuple):
                    args, out = args
                with open(out, "wb") as sink:
                    run = subprocess.run(args, stdout=sink, stderr=subprocess.PIPE, text=True)
                if run.returncode != 0:
                    die(f"failed: {words(*args)}: {run.stderr.strip()}")
                lines[key].append(parse_times(run.stderr))
        return lines

    def peak_kib(self, command):
        """The median over memory_runs runs of the command's peak resident memory in KiB (GNU
        time's %M)."""
        peaks = []
        rss = self.result_path(".rss")
        for _ in range(self.memory_runs):
            run = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", rss, *shlex.split(command)],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            if run.returncode != 0:
                die(f"failed: {command}: {run.stderr.decode(errors='replace').strip()}")
            with open(rss) as f:
                peaks.append(int(f.read().split()[-1]))
        return median(peaks)

    def gbench_rate(self, name, data=None):
        """The median rate of Google Benchmark NAME in MB/s from writer_bench's or reader_bench's
        JSON, or None where it did not run (a kernel that the build lacks or the processor does
        not run)."""
        for bench in [data] if data else ["writer_bench", "reader_bench"]:
            path = bench if isinstance(bench, str) and bench.endswith(".json") else \
                self.result_path(f"{bench}.json")
            if not os.path.exists(path):
                continue
            with open(path) as f:
                for row in json.load(f)["benchmarks"]:
                    if row.get("run_name") == name and not row.get("error_occurred") and \
                            (row.get("run_type") == "iteration" or
                             row.get("aggregate_name") == "median"):
                        return row["bytes_per_second"] / 1e6
        return None

    def plot_file(self, script, name, data, **variables):
        """Draws bench/plots/SCRIPT with gnuplot from the data file DATA (which the stage wrote
        from its JSON) into the results as NAME; returns its path. The variables data, output,
        cpus and subtitle (the stage's own, then the processor) are set for the script."""
        output = self.result_path(name)
        model = (lscpu().get("Model name") or "?").replace("'", "").replace('"', "")
        variables = dict(variables, data=data, output=output, cpus=self.nproc,
                         subtitle=f"{variables.get('subtitle', '')}; {self.nproc} CPUs, "
                                  f"{model}{' (quick run: rough figures)' if self.quick else ''}")
        setting = "; ".join(f"{k}='{v}'" if isinstance(v, str) else f"{k}={v}"
                            for k, v in variables.items())
        with open(self.result_path("gnuplot.log"), "a") as log:
            if subprocess.run(["gnuplot", "-e", setting,
                               os.path.join(ROOT, "bench/plots", script)],
                              stderr=log).returncode != 0:
                die(f"gnuplot failed on {data}: see {self.result_path('gnuplot.log')}")
        return output


TIMES = re.compile(r"(read|gray levels|write) ([0-9.e+-]+) ms(?: \((\d+) threads?"
                   r"(?:, slowest ([0-9.e+-]+) ms, fastest ([0-9.e+-]+) ms)?\))?")


def parse_times(line):
    """The phases of one --times line in ms, and the threads that ran the gray levels; for a team
    program each phase's threads ("read threads"...) and, where a team ran it, its slowest and
    fastest thread ("read slowest", "read fastest"...)."""
    phases = {}
    for name, value, threads, slowest, fastest in TIMES.findall(line):
        phases[name] = float(value)
        phases[f"{name} threads"] = int(threads) if threads else 1
        if slowest:
            phases[f"{name} slowest"] = float(slowest)
            phases[f"{name} fastest"] = float(fastest)
    if not {"read", "gray levels", "write"} <= set(phases):
        die(f"unexpected --times line: {line.strip()}")
    phases["threads"] = phases["gray levels threads"]
    return phases


def phase_median(rounds, phase):
    return median([r[phase] for r in rounds])


# --- Results and targets ---------------------------------------------------------------------

OPS = {"≤": lambda v, l: v <= l, "≥": lambda v, l: v >= l}


class Result:
    """What a stage measured, as data: rows (command, median, ratio, the targets on it, met or
    not), targets, and whatever else the stage's tables need; written as STAGE.figures.json
    beside hyperfine's own JSON."""

    def __init__(self, b, name, title, **fields):
        self.data = {"stage": name, "title": title, "quick": b.quick,
                     "hyperfine": [], "rows": [], "targets": [], "notes": [], **fields}

    def __getitem__(self, key):
        return self.data[key]

    def __setitem__(self, key, value):
        self.data[key] = value

    def rows_from(self, tag, results, base, **extra_of):
        """One row for each command of hyperfine run TAG, its ratio to the command BASE's time;
        extra_of: field name -> function(name) of further figures."""
        self.data["hyperfine"].append(tag + ".json")
        base_ms = results[base]["median"] * 1000 if base in results else None
        for name, r in results.items():
            ms = r["median"] * 1000
            row = {"run": tag, "command": name, "median_ms": ms,
                   "ratio": ms / base_ms if base_ms else None, "ratio_to": base,
                   "user_ms": r["user"] * 1000, "system_ms": r["system"] * 1000,
                   "target": [], "met": None}
            for field, function in extra_of.items():
                row[field] = function(name)
            self.data["rows"].append(row)

    def median_ms(self, tag, command):
        for row in self.data["rows"]:
            if row["run"] == tag and row["command"] == command:
                return row["median_ms"]
        die(f"no row {command!r} in run {tag}")

    def target(self, label, value, op, limit, digits=2, run=None, command=None):
        """A target: the figure VALUE (rounded to DIGITS as printed) OP LIMIT, attached to the
        row of COMMAND in hyperfine run RUN where given."""
        value = round(value, digits) if value is not None else None
        met = value is not None and OPS[op](value, limit)
        self.data["targets"].append({"label": label, "value": value, "op": op, "limit": limit,
                                     "digits": digits, "met": met, "run": run,
                                     "command": command})
        for row in self.data["rows"]:
            if row["run"] == run and row["command"] == command:
                row["target"].append(f"{label} {op} {limit}")
                row["met"] = met if row["met"] is None else (row["met"] and met)
        return met

    def note(self, text):
        self.data["notes"].append(text)

    def write(self, b):
        path = b.result_path(self.data["stage"] + ".figures.json")
        with open(path, "w") as f:
            json.dump(self.data, f, indent=1, ensure_ascii=False)
            f.write("\n")
        return self.data


def target_lines(data):
    """The stage's targets, one line each, from its JSON."""
    lines = []
    for t in data["targets"]:
        value = "?" if t["value"] is None else f"{t['value']:.{t['digits']}f}"
        lines.append(f"- {t['label']}: {value} (target {t['op']} {t['limit']}): "
                     f"{'met' if t['met'] else 'not met'}")
    return lines


def rows_table(data):
    """The one table of a stage that every stage has, from its JSON: each row's command, median,
    ratio to its base (or, for Google Benchmark, its rate), and its targets, met or not."""
    rows = []
    for r in data["rows"]:
        if r.get("skipped"):
            rows.append([r["run"], f"`{r['command']}`", "skipped", r["skipped"], ""])
            continue
        if r.get("ratio") is not None:
            figure = f"{fmt(r['ratio'], 2)} × {r['ratio_to']}"
        elif r.get("rate_mb_s"):
            figure = f"{r['rate_mb_s']:.0f} MB/s"
        else:
            figure = ""
        targets = [f"{t['label']}: {fmt(t['value'], t['digits'])} (target {t['op']} "
                   f"{t['limit']}), {'met' if t['met'] else '**not met**'}"
                   for t in data["targets"] if t["run"] == r["run"] and
                   t["command"] == r["command"]]
        rows.append([r["run"], f"`{r['command']}`", f"{fmt(r['median_ms'], 2)} ms", figure,
                     "; ".join(targets)])
    keys = {(r["run"], r["command"]) for r in data["rows"]}
    apart = [t for t in data["targets"] if (t["run"], t["command"]) not in keys]
    return table(["run", "command", "median", "ratio or rate", "targets"], rows,
                 ["---", "---", "---:", "---:", "---"]) + \
        ([""] + target_lines({"targets": apart}) if apart else [])


# --- The machine -----------------------------------------------------------------------------

def lscpu():
    try:
        text = subprocess.run(["lscpu"], capture_output=True, text=True).stdout
    except OSError:
        return {}
    return {k.strip(): v.strip() for k, _, v in (line.partition(":") for line in
                                                 text.splitlines()) if v}


def read(path, default="?"):
    try:
        with open(path) as f:
            return f.read().strip()
    except OSError:
        return default


def first_line(*args):
    try:
        return subprocess.run(args, capture_output=True, text=True).stdout.splitlines()[0]
    except (OSError, IndexError):
        return None


def describe_machine(b):
    """The machine's description, as data: processor, its family, model and vector extensions,
    processors, memory, virtual or not, kernel, huge pages, compiler, commit, tools."""
    cpu = lscpu()
    flags = cpu.get("Flags", "").split()
    vector = [f for f in flags if re.fullmatch(r"sse2|sse4_2|avx|avx2|fma|avx512.*|avx_vnni", f)]
    compiler = None
    cache = read(os.path.join(b.root, "build/release/CMakeCache.txt"), "")
    found = re.search(r"^CMAKE_CXX_COMPILER:[A-Z]*=(.*)$", cache, re.M)
    if found:
        compiler = first_line(found.group(1), "--version")
    commit = first_line("git", "-C", b.root, "rev-parse", "--short", "HEAD")
    try:
        dirty = subprocess.run(["git", "-C", b.root, "diff", "--quiet", "HEAD"],
                               stderr=subprocess.DEVNULL).returncode != 0
    except OSError:
        dirty = False
    order = read("/sys/module/page_reporting/parameters/page_reporting_order", None)
    meminfo = read("/proc/meminfo", "")
    mem_kib = re.search(r"^MemTotal:\s+(\d+)", meminfo, re.M)
    tools = [first_line("hyperfine", "--version")]
    if have("ppmtopgm"):
        version = first_line("dpkg-query", "-W", "-f=${Version}\n", "netpbm")
        tools.append(f"netpbm {version}")
    if os.access("/usr/bin/convert", os.X_OK):
        line = first_line("/usr/bin/convert", "-version") or ""
        tools.append(" ".join(line.split()[1:3]))
    return {
        "date": time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()),
        "processor": cpu.get("Model name"),
        "vendor": cpu.get("Vendor ID"),
        "family": cpu.get("CPU family"),
        "model": cpu.get("Model"),
        "stepping": cpu.get("Stepping"),
        "vector_extensions": vector,
        "avx512": [f for f in flags if f.startswith("avx512")],
        "cpus": b.nproc,
        "threads_per_core": cpu.get("Thread(s) per core"),
        "memory_gib": round(int(mem_kib.group(1)) / 1048576, 1) if mem_kib else None,
        "virtual": cpu.get("Hypervisor vendor") or ("yes" if "hypervisor" in flags else None),
        "kernel": " ".join(os.uname()[i] for i in (0, 2)),
        "transparent_huge_pages": {
            "enabled": read("/sys/kernel/mm/transparent_hugepage/enabled"),
            "defrag": read("/sys/kernel/mm/transparent_hugepage/defrag")},
        "free_page_reporting": f"on, in blocks of {4 << int(order)} KiB" if order else
        "not found",
        "compiler": (compiler or "?") + ", release preset",
        "commit": (commit or "?") + (" with changes" if dirty else ""),
        "tools": tools,
        "quick": b.quick,
    }


def machine_name(m):
    """A short name of the machine for a record's file: vendor and model, family and model
    numbers, processors, and avx512 where it has AVX-512 F."""
    words_ = re.sub(r"\((R|TM)\)|\bProcessor\b|\bCPU\b|@.*|\d+-Core", " ", m.get("processor") or
                    "unknown")
    slug = "-".join(w.lower() for w in re.findall(r"[A-Za-z0-9]+", words_))
    name = f"{slug}-f{m.get('family')}m{m.get('model')}-{m.get('cpus')}cpu"
    return name + ("-avx512" if "avx512f" in m.get("avx512", []) else "")


def machine_lines(m):
    """The machine's description in Markdown, from its JSON."""
    virtual = f", a virtual machine under {m['virtual']}" if m.get("virtual") else \
        ", not virtual"
    avx512 = ", ".join(m.get("avx512") or []) or "none"
    tools = ", ".join(t for t in m.get("tools", []) if t)
    thp = m.get("transparent_huge_pages", {})
    return [
        f"- processor: {m.get('processor')} (vendor {m.get('vendor')}, family {m.get('family')}, "
        f"model {m.get('model')}, stepping {m.get('stepping')}), {m.get('cpus')} CPUs, "
        f"{m.get('threads_per_core')} thread(s) a core, {m.get('memory_gib')} GiB{virtual}",
        f"- vector extensions: {', '.join(m.get('vector_extensions') or []) or 'none'}; "
        f"AVX-512: {avx512}",
        f"- kernel: {m.get('kernel')}; transparent huge pages: enabled {thp.get('enabled')}, "
        f"defrag {thp.get('defrag')}; free page reporting to the host: "
        f"{m.get('free_page_reporting')}",
        f"- compiler: {m.get('compiler')}",
        f"- commit: {m.get('commit')}",
        f"- tools: {tools}",
    ]
