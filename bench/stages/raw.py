"""Raw input: grayseq on the 2000 by 1000 noise image in the raw form (`noisegen --raw`, 6.0 MB)
and on its 16-bit sibling of maximum 65535 (12.0 MB), beside grayseq on the plain forms of both,
memory_floor on each raw file and, where netpbm is installed, the route a raw picture had to take
before the raw form was read, `sh -c 'pnmtoplainpnm x.ppm | grayseq -'`, all in one hyperfine run
of 15 runs each; then `grayseq --times` on each raw file (median of 21 runs), whose read phase is
set against the floor's whole run on the same file. Before timing, each raw image must convert to
the bytes of its plain form, and so must netpbm's plain form of it."""

import os
import shutil
import subprocess

from benchlib import Result, die, fmt, have, phase_median, say, table, target_lines, words

NAME = "raw"
TITLE = "Raw input"
WHY = ("the raw form has no numbers to parse: its conversion should be far quicker than the "
       "plain form's, close to the memory floor, and far quicker than going through netpbm")

MAXIMA = [255, 65535]
ROUTE = "pnmtoplainpnm into grayseq"


def check(b):
    for m in MAXIMA:
        raw, plain = b.fixture(b.main, m, raw=True), b.fixture(b.main, m)
        expected = b.output(b.program("grayseq"), plain)
        if b.output(b.program("grayseq"), raw) != expected:
            die(f"grayseq does not write the plain form's bytes for {raw}")
        if have("pnmtoplainpnm"):
            route = subprocess.run(f"pnmtoplainpnm {words(raw)} | {words(b.program('grayseq'))} -",
                                   shell=True, stdout=subprocess.PIPE).stdout
            if route != expected:
                die(f"netpbm's plain form of {raw} does not convert to the raw image's bytes")
    say("checked: the raw images convert to the bytes of their plain forms")


def run(b):
    check(b)
    grayseq = b.program("grayseq")
    commands, files = [], {}
    for m in MAXIMA:
        raw, plain = b.fixture(b.main, m, raw=True), b.fixture(b.main, m)
        files.update({f"plain {m}": plain, f"raw {m}": raw, f"memory floor, raw {m}": raw,
                      f"{ROUTE}, raw {m}": raw})
        commands += [(f"plain {m}", words(grayseq, plain)), (f"raw {m}", words(grayseq, raw)),
                     (f"memory floor, raw {m}", words(b.program("memory_floor"), raw))]
        if have("pnmtoplainpnm"):
            commands.append((f"{ROUTE}, raw {m}", words(
                "/bin/sh", "-c", f"pnmtoplainpnm {words(raw)} | {words(grayseq)} -")))
    runs = min(b.runs, 15)
    results = b.hyperfine("raw", runs, commands)
    result = Result(b, NAME, TITLE, main=b.main, runs=runs, maxima=MAXIMA, rounds=b.rounds)
    result.rows_from("raw", results, "plain 255", maxval=lambda n: int(n.rsplit(" ", 1)[1]),
                     input_bytes=lambda n: os.path.getsize(files[n]))
    for row in result["rows"]:
        row["ratio_to"] = f"plain {row['maxval']}"
        row["ratio"] = row["median_ms"] / result.median_ms("raw", row["ratio_to"])

    say(f"raw input: grayseq --times, {b.rounds} rounds over the raw images")
    rounds = b.times_rounds(MAXIMA, lambda m: [grayseq, "--times", b.fixture(b.main, m, True)])
    ms = lambda name: result.median_ms("raw", name)
    result["phases"] = [{"maxval": m, "read_ms": phase_median(rounds[m], "read"),
                         "gray_ms": phase_median(rounds[m], "gray levels"),
                         "write_ms": phase_median(rounds[m], "write"),
                         "read_over_floor": phase_median(rounds[m], "read") /
                         ms(f"memory floor, raw {m}")} for m in MAXIMA]
    result.target("grayseq on the raw image over the plain one, maximum 255",
                  ms("raw 255") / ms("plain 255"), "≤", 0.7, run="raw", command="raw 255")
    result.target("raw read phase over the memory floor's whole run, maximum 255",
                  result["phases"][0]["read_over_floor"], "≤", 1.5, run="raw",
                  command="memory floor, raw 255")
    if have("pnmtoplainpnm"):
        result.target("grayseq on the raw image faster than pnmtoplainpnm into grayseq by",
                      ms(f"{ROUTE}, raw 255") / ms("raw 255"), "≥", 10, digits=1, run="raw",
                      command=f"{ROUTE}, raw 255")
    result.note(f"the 16-bit raw image over the 8-bit one: {ms('raw 65535') / ms('raw 255'):.2f} "
                "of the time, "
                f"{result['phases'][1]['read_ms'] / result['phases'][0]['read_ms']:.2f} of the "
                "read phase")
    return result


def render(data):
    rows = [[r["maxval"], r["command"].rsplit(" ", 1)[0], f"{r['input_bytes'] / 1e6:.1f} MB",
             f"{fmt(r['median_ms'])} ms", fmt(r["ratio"], 2)] for r in data["rows"]]
    phases = [[p["maxval"], f"{fmt(p['read_ms'], 2)} ms", f"{fmt(p['gray_ms'], 2)} ms",
               f"{fmt(p['write_ms'], 2)} ms", fmt(p["read_over_floor"], 2)]
              for p in data["phases"]]
    return [f"{data['main']} noise in the raw form (`noisegen --raw`), {data['runs']} runs "
            "each.", ""] + table(
        ["maximum", "command", "input", "median", "× grayseq's time on the plain form"], rows,
        ["---:", "---", "---:", "---:", "---:"]) + [
        "", f"grayseq's phases on the raw images (`--times`, median of {data['rounds']} runs "
        "each):", ""] + table(
        ["maximum", "read", "gray levels", "write", "read × the memory floor's whole run"],
        phases, ["---:"] * 5) + [""] + target_lines(data) + [f"- {n}" for n in data["notes"]]
