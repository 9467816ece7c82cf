"""--parallel-io, the second way to run a team, in which the team also reads and writes: grayseq,
grayomp (the default order: the team computes the gray levels alone) and grayomp
--parallel-io with the default team and with OMP_NUM_THREADS=1, on the 2000 by 1000 noise image
in the plain and the raw form, output to /dev/null and to a file (-o), in one hyperfine run; the
same on the 8000 by 4000 image to /dev/null. Then the thread sweep of both ways to run a team at
1, 2, 4, ... threads up to the processors this run has, on both sizes, with speedup and
efficiency over grayseq, and Amdahl's curve for the parallel share fitted from the phases of
--times of a team of one: the share of the whole run (hyperfine's) that the team's phases take
(the gray levels alone by default; read, gray levels and write with --parallel-io). Every output
is first checked to be grayseq's bytes."""

import os

from benchlib import Result, die, fmt, median, phase_median, say, table, target_lines, words

NAME = "parallel-io"
TITLE = "--parallel-io: the team reads and writes too"
WHY = ("reading and writing are most of a conversion, and the default order leaves them on the "
       "main thread; with the option the team takes the whole conversion")

FORMS = ["plain", "raw"]
# The ratio to grayseq's time that grayomp --parallel-io must reach with the default team, by size
# and form; and with one thread, on the main size.
TARGETS = {"main": {"plain": 0.35, "raw": 0.45}, "big": {"plain": 0.12, "raw": 0.2}}
ONE_THREAD = 1.15
WAYS = {"default": [], "parallel-io": ["--parallel-io"]}


def teams(nproc):
    found, t = [], 1
    while t < nproc:
        found.append(t)
        t *= 2
    return found + [nproc]


def check(b, images):
    grayseq, grayomp = b.program("grayseq"), b.program("grayomp")
    for image in images:
        expected = b.output(grayseq, image)
        for args in (["--parallel-io"], ["--parallel-io", "--pgm"]):
            if b.output(grayomp, *args, image) != (expected if len(args) == 1 else
                                                   b.output(grayseq, "--pgm", image)):
                die(f"grayomp {' '.join(args)} does not write grayseq's bytes for {image}")
        with open(image, "rb") as f:
            if b.output(grayomp, "--parallel-io", "-", stdin=f) != expected:
                die(f"grayomp --parallel-io does not write grayseq's bytes for {image} on a pipe")
    say("checked: grayomp --parallel-io writes grayseq's bytes, from a file and a pipe")


def comparison(b, size, tag, runs, outputs):
    grayseq, grayomp = b.program("grayseq"), b.program("grayomp")
    out = b.result_path("parallel-io-out.ppm")
    commands = []
    for form in FORMS:
        image = b.fixture(size, raw=form == "raw")
        for output in outputs:
            o = ["-o", out] if output == "file" else []
            where = f"{form}, {output}"
            commands += [
                (f"{where}: grayseq", words(grayseq, *o, image)),
                (f"{where}: grayomp", words(grayomp, *o, image)),
                (f"{where}: grayomp --parallel-io", words(grayomp, "--parallel-io", *o, image)),
                (f"{where}: OMP_NUM_THREADS=1 grayomp --parallel-io",
                 words("env", "OMP_NUM_THREADS=1", grayomp, "--parallel-io", *o, image))]
    results = b.hyperfine(tag, runs, commands)
    if os.path.exists(out):
        os.remove(out)
    return results


def sweep(b, size, runs):
    grayseq, grayomp = b.program("grayseq"), b.program("grayomp")
    image = b.fixture(size)
    threads = teams(b.nproc)
    commands = [("grayseq", words(grayseq, image))]
    for way, args in WAYS.items():
        commands += [(f"{way} {t}", words("env", f"OMP_NUM_THREADS={t}", grayomp, *args, image))
                     for t in threads]
    results = b.hyperfine(f"parallel-io-sweep-{size}", runs, commands)
    whole = {name: r["median"] * 1000 for name, r in results.items()}

    keys = [(way, t) for way in WAYS for t in (1, b.nproc)]
    rounds = b.times_rounds(keys, lambda k: ["env", f"OMP_NUM_THREADS={k[1]}", grayomp,
                                             *WAYS[k[0]], "--times", image])
    points, fits = [], {}
    for way in WAYS:
        one = rounds[(way, 1)]
        team_ms = phase_median(one, "gray levels")
        if way == "parallel-io":
            team_ms += phase_median(one, "read") + phase_median(one, "write")
        share = min(team_ms / whole[f"{way} 1"], 1.0)
        fits[way] = {"share": share, "one_ms": whole[f"{way} 1"],
                     "phases_1": {p: phase_median(one, p) for p in ("read", "gray levels", "write")},
                     "phases_n": {p: phase_median(rounds[(way, b.nproc)], p)
                                  for p in ("read", "gray levels", "write")},
                     "fixed_ms": whole[f"{way} 1"] - sum(phase_median(one, p)
                                                          for p in ("read", "gray levels", "write"))}
        for t in threads:
            ms = whole[f"{way} {t}"]
            amdahl_ms = whole[f"{way} 1"] * ((1 - share) + share / t)
            points.append({"size": size, "way": way, "threads": t, "ms": ms,
                           "speedup": whole["grayseq"] / ms,
                           "efficiency": whole["grayseq"] / ms / t,
                           "amdahl_speedup": whole["grayseq"] / amdahl_ms})
    return {"size": size, "grayseq_ms": whole["grayseq"], "points": points, "fits": fits,
            "times": {f"{k[0]} {k[1]}": v for k, v in rounds.items()}}


def run(b):
    sizes = {"main": b.main, "big": b.big}
    check(b, [b.fixture(b.main, raw=r) for r in (False, True)])
    result = Result(b, NAME, TITLE, main=b.main, big=b.big, cpus=b.nproc, rounds=b.rounds)
    runs = {"main": min(b.runs, 20), "big": min(b.runs, 10)}
    outputs = {"main": ["/dev/null", "file"], "big": ["/dev/null"]}
    for key, size in sizes.items():
        tag = "parallel-io" if key == "main" else "parallel-io-big"
        results = comparison(b, size, tag, runs[key], outputs[key])
        result.rows_from(tag, results, f"plain, /dev/null: grayseq", size=lambda n: size)
        for row in result["rows"]:
            if row["run"] != tag:
                continue
            row["ratio_to"] = row["command"].split(": ")[0] + ": grayseq"
            row["ratio"] = row["median_ms"] / result.median_ms(tag, row["ratio_to"])
        for form in FORMS:
            for output in outputs[key]:
                command = f"{form}, {output}: grayomp --parallel-io"
                ratio = result.median_ms(tag, command) / \
                    result.median_ms(tag, f"{form}, {output}: grayseq")
                result.target(f"{size} {form} to {output}: --parallel-io × grayseq", ratio, "≤",
                              TARGETS[key][form], run=tag, command=command)
                if key == "main":
                    command = f"{form}, {output}: OMP_NUM_THREADS=1 grayomp --parallel-io"
                    ratio = result.median_ms(tag, command) / \
                        result.median_ms(tag, f"{form}, {output}: grayseq")
                    result.target(f"{size} {form} to {output}: one thread × grayseq", ratio, "≤",
                                  ONE_THREAD, run=tag, command=command)

    say(f"--times: {b.rounds} rounds of grayseq, grayomp and grayomp --parallel-io")
    image = b.fixture(b.main)
    programs = {"grayseq": [b.program("grayseq")], "grayomp": [b.program("grayomp")],
                "grayomp --parallel-io": [b.program("grayomp"), "--parallel-io"]}
    rounds = b.times_rounds(list(programs), lambda k: programs[k] + ["--times", image])
    result["phases"] = {k: {p: phase_median(v, p) for p in v[0]} for k, v in rounds.items()}
    result["sweeps"] = [sweep(b, size, runs[key]) for key, size in sizes.items()]
    return result


def render(data):
    lines = target_lines(data) + ["", f"Phases of `--times` on {data['main']} (median of "
                                      f"{data['rounds']} runs, to /dev/null):", ""]
    rows = []
    for program, p in data["phases"].items():
        cells = [program]
        for phase in ("read", "gray levels", "write"):
            cell = f"{fmt(p[phase], 2)} ms ({fmt(p[phase + ' threads'], 0)})"
            if phase + " slowest" in p:
                cell += f", slowest {fmt(p[phase + ' slowest'], 2)}, fastest " \
                        f"{fmt(p[phase + ' fastest'], 2)}"
            cells.append(cell)
        rows.append(cells)
    lines += table(["program", "read (threads)", "gray levels (threads)", "write (threads)"], rows)
    for s in data["sweeps"]:
        lines += ["", f"Thread sweep on {s['size']} (grayseq {fmt(s['grayseq_ms'], 2)} ms): "
                      "speedup and efficiency over grayseq, beside Amdahl's curve for the "
                      "parallel share fitted from a team of one's phases.", ""]
        for way, fit in s["fits"].items():
            lines.append(f"- {way}: parallel share {fmt(fit['share'], 3)}, a team of one "
                         f"{fmt(fit['one_ms'], 2)} ms, of which {fmt(fit['fixed_ms'], 2)} ms "
                         "outside the phases (the process, the runtime, the team)")
        lines.append("")
        lines += table(["way", "threads", "whole run", "speedup", "efficiency", "Amdahl"],
                       [[p["way"], p["threads"], f"{fmt(p['ms'], 2)} ms", fmt(p["speedup"], 2),
                         fmt(p["efficiency"], 2), fmt(p["amdahl_speedup"], 2)]
                        for p in s["points"]])
    return lines


def plot(b, data):
    path = b.result_path("parallel-io-sweep.dat")
    with open(path, "w") as f:
        # One block a (size, way), parted by two blank lines for gnuplot's index.
        f.write("# threads speedup efficiency amdahl_speedup\n")
        for s in data["sweeps"]:
            for way in WAYS:
                f.write(f"# {s['size']} {way}\n")
                for p in s["points"]:
                    if p["way"] == way:
                        f.write(f"{p['threads']} {p['speedup']} {p['efficiency']} "
                                f"{p['amdahl_speedup']}\n")
                f.write("\n\n")
    return b.plot_file("parallel-io-sweep.gp", "parallel-io-sweep.png", path,
                       main=data["main"], big=data["big"],
                       subtitle="noise images, output to /dev/null; medians")
