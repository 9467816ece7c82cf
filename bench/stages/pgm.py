"""The gray form: grayseq and grayomp with and without --pgm, beside `ppmtopgm -plain` (which
computes a weighted gray and breaks its lines: a comparison of time, not of bytes), on the 2000
by 1000 noise images of maxima 255 and 65535 in one hyperfine run; then grayseq's write phase
from --times with and without --pgm (median of 21 runs each, interleaved), output to /dev/null
and to a new file, whose write() calls copy into the page cache. (That every team writes
grayseq --pgm's bytes is checked by the same-bytes stage.)"""

import os
import shutil

from benchlib import Result, fmt, have, phase_median, say, table, target_lines, words

NAME = "pgm"
TITLE = "The gray form (--pgm)"
WHY = ("--pgm writes one number a pixel instead of three: its write phase should take well "
       "under two thirds of the colour form's")

MAXIMA = [255, 65535]
WHERE = {"null": "/dev/null", "file": "a new file"}


def run(b):
    commands = []
    for m in MAXIMA:
        image = b.fixture(b.main, m)
        for program in ("grayseq", "grayomp"):
            commands += [(f"{program} {m}", words(b.program(program), image)),
                         (f"{program} --pgm {m}", words(b.program(program), "--pgm", image))]
        if have("ppmtopgm"):
            commands.append((f"ppmtopgm -plain {m}", words(shutil.which("ppmtopgm"), "-plain",
                                                           image)))
    runs = min(b.runs, 15)
    results = b.hyperfine("pgm", runs, commands)
    result = Result(b, NAME, TITLE, main=b.main, runs=runs, maxima=MAXIMA, rounds=b.rounds)
    result.rows_from("pgm", results, "grayseq 255", maxval=lambda n: int(n.rsplit(" ", 1)[1]))
    for row in result["rows"]:
        base = row["command"].split()[0]
        row["ratio_to"] = f"{'grayseq' if base == 'ppmtopgm' else base} {row['maxval']}"
        row["ratio"] = row["median_ms"] / result.median_ms("pgm", row["ratio_to"])

    say(f"gray form: grayseq --times with and without --pgm, {b.rounds} rounds")
    keys = [(form, m, where) for m in MAXIMA for where in WHERE for form in ("ppm", "pgm")]
    out = b.result_path(".gray-form.out")

    def command(key):
        form, m, where = key
        args = [b.program("grayseq"), "--times"] + (["--pgm"] if form == "pgm" else []) + \
            [b.fixture(b.main, m)]
        if where == "file" and os.path.exists(out):
            os.remove(out)
        return args, out if where == "file" else os.devnull
    rounds = b.times_rounds(keys, command)
    if os.path.exists(out):
        os.remove(out)
    write = {k: phase_median(v, "write") for k, v in rounds.items()}
    result["write_phase"] = [{"maxval": m, "output_to": WHERE[where],
                              "colour_ms": write[("ppm", m, where)],
                              "pgm_ms": write[("pgm", m, where)],
                              "ratio": write[("pgm", m, where)] / write[("ppm", m, where)]}
                             for m in MAXIMA for where in WHERE]
    for where in WHERE:
        result.target(f"grayseq --pgm's write phase over the colour form's, maximum 255, output "
                      f"to {WHERE[where]}", write[("pgm", 255, where)] / write[("ppm", 255, where)],
                      "≤", 0.6)
    return result


def render(data):
    rows = [[r["maxval"], r["command"].rsplit(" ", 1)[0], f"{fmt(r['median_ms'])} ms",
             fmt(r["ratio"], 2)] for r in data["rows"]]
    write = [[w["maxval"], w["output_to"], f"{fmt(w['colour_ms'], 2)} ms",
              f"{fmt(w['pgm_ms'], 2)} ms", fmt(w["ratio"], 2)] for w in data["write_phase"]]
    return [f"{data['main']} noise of maxima {' '.join(map(str, data['maxima']))}, "
            f"{data['runs']} runs each.", ""] + table(
        ["maximum", "program", "median", "× the program's colour form (ppmtopgm: grayseq's)"],
        rows, ["---:", "---", "---:", "---:"]) + [
        "", "ppmtopgm computes a weighted gray and writes it on lines of its own: its row "
        f"compares time, not bytes. grayseq's write phase (`--times`, median of {data['rounds']} "
        "runs each):", ""] + table(
        ["maximum", "output to", "colour form", "--pgm", "× the colour form's"], write,
        ["---:", "---", "---:", "---:", "---:"]) + [""] + target_lines(data)
