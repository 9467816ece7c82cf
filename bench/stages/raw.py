"""Raw input and output: grayseq on the 2000 by 1000 noise image in the raw form (`noisegen --raw`,
6.0 MB) and on its 16-bit sibling of maximum 65535 (12.0 MB), beside grayseq on the plain forms of
both, memory_floor on each raw file and, where netpbm is installed, the route a raw picture had to
take before the raw form was read, `sh -c 'pnmtoplainpnm x.ppm | grayseq -'`; the raw output,
`grayseq --raw --pgm -o FILE` beside `grayseq --pgm -o FILE` on each raw image, into a new file;
and where netpbm is installed, a PNG picture's whole route, `pngtopnm x.png | grayseq --raw - |
pnmtopng > FILE` beside the plain route `pngtopnm x.png | grayseq - | pnmtopng > FILE`; all in
one hyperfine run of 15 runs each. Then `grayseq --times` on each raw file (median of 21 runs),
whose read phase is set against the floor's whole run on the same file. Before timing, each raw
image must convert to the bytes of its plain form, and so must netpbm's plain form of it; the raw
output must decode (netpbm) to the plain output's samples, and both routes must give the same
PNG."""

import os
import shutil
import subprocess

from benchlib import Result, die, fmt, have, phase_median, say, table, target_lines, words

NAME = "raw"
TITLE = "Raw input"
WHY = ("the raw form has no numbers to parse or print: its conversion should be far quicker "
       "than the plain form's, close to the memory floor, and far quicker than going through "
       "netpbm; writing it should be quicker than writing the plain form")

MAXIMA = [255, 65535]
ROUTE = "pnmtoplainpnm into grayseq"
WRITE_PLAIN = "grayseq --pgm into a file"
WRITE_RAW = "grayseq --raw --pgm into a file"
PNG_PLAIN = "pngtopnm | grayseq - | pnmtopng"
PNG_RAW = "pngtopnm | grayseq --raw - | pnmtopng"


def png_tools():
    return have("pngtopnm") and have("pnmtopng") and have("pnmtoplainpnm")


def png_fixture(b, raw):
    """The PNG picture of a raw fixture (netpbm's pnmtopng), made where it is missing or older."""
    png = os.path.splitext(raw)[0] + ".png"
    if not os.path.exists(png) or os.path.getmtime(raw) > os.path.getmtime(png):
        with open(raw, "rb") as source, open(png, "wb") as target:
            if subprocess.run(["pnmtopng"], stdin=source, stdout=target).returncode != 0:
                die(f"pnmtopng cannot make a PNG picture of {raw}")
    return png


def png_route(b, png, raw_output, out):
    grayseq = words(b.program("grayseq"), *(["--raw"] if raw_output else []), "-")
    return f"pngtopnm {words(png)} | {grayseq} | pnmtopng > {words(out)}"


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
        plain_pgm = b.output(b.program("grayseq"), "--pgm", raw)
        raw_pgm = b.output(b.program("grayseq"), "--raw", "--pgm", raw)
        if have("pnmtoplainpnm"):
            decoded = subprocess.run(["pnmtoplainpnm"], input=raw_pgm,
                                     stdout=subprocess.PIPE).stdout.split()
            if decoded != plain_pgm.split():
                die(f"netpbm does not read grayseq --raw --pgm's samples of {raw} as --pgm's")
        if png_tools():
            out = b.result_path(".route.png")
            pngs = []
            for raw_output in (False, True):
                subprocess.run(png_route(b, png_fixture(b, raw), raw_output, out), shell=True,
                               check=True)
                with open(out, "rb") as f:
                    pngs.append(f.read())
            os.remove(out)
            if pngs[0] != pngs[1]:
                die(f"the raw route of {raw} gives another PNG than the plain route")
    say("checked: the raw images convert to the bytes of their plain forms, and back")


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
        # The output into a new file each run, as -o makes it, whose write() calls copy into
        # the page cache.
        out = b.result_path(".raw-output.pgm")
        files.update({f"{WRITE_PLAIN} {m}": raw, f"{WRITE_RAW} {m}": raw})
        commands += [(f"{WRITE_PLAIN} {m}", words(grayseq, "--pgm", "-o", out, raw)),
                     (f"{WRITE_RAW} {m}", words(grayseq, "--raw", "--pgm", "-o", out, raw))]
        if png_tools():
            png, out = png_fixture(b, raw), b.result_path(".route.png")
            files.update({f"{PNG_PLAIN} {m}": png, f"{PNG_RAW} {m}": png})
            commands += [(f"{name} {m}", words("/bin/sh", "-c", png_route(b, png, raw_output, out)))
                         for name, raw_output in ((PNG_PLAIN, False), (PNG_RAW, True))]
    runs = min(b.runs, 15)
    results = b.hyperfine("raw", runs, commands)
    for leftover in (".raw-output.pgm", ".route.png"):
        if os.path.exists(b.result_path(leftover)):
            os.remove(b.result_path(leftover))
    result = Result(b, NAME, TITLE, main=b.main, runs=runs, maxima=MAXIMA, rounds=b.rounds)
    result.rows_from("raw", results, "plain 255", maxval=lambda n: int(n.rsplit(" ", 1)[1]),
                     input_bytes=lambda n: os.path.getsize(files[n]))
    # Each row beside its own base: the raw output beside the plain output into a file, the raw
    # PNG route beside the plain one, the rest beside grayseq on the plain image.
    bases = {WRITE_RAW: WRITE_PLAIN, WRITE_PLAIN: WRITE_PLAIN, PNG_RAW: PNG_PLAIN,
             PNG_PLAIN: PNG_PLAIN}
    for row in result["rows"]:
        kind = row["command"].rsplit(" ", 1)[0]
        row["ratio_to"] = f"{bases.get(kind, 'plain')} {row['maxval']}"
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
    result.target("grayseq --raw --pgm over grayseq --pgm on the raw image, into a file, "
                  "maximum 255", ms(f"{WRITE_RAW} 255") / ms(f"{WRITE_PLAIN} 255"), "≤", 0.8,
                  run="raw", command=f"{WRITE_RAW} 255")
    if png_tools():
        for m in MAXIMA:
            result.note(f"the PNG route with --raw over the plain route, maximum {m}: "
                        f"{ms(f'{PNG_RAW} {m}') / ms(f'{PNG_PLAIN} {m}'):.2f} of the time")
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
             f"{fmt(r['median_ms'])} ms", f"{fmt(r['ratio'], 2)} × {r['ratio_to']}"]
            for r in data["rows"]]
    phases = [[p["maxval"], f"{fmt(p['read_ms'], 2)} ms", f"{fmt(p['gray_ms'], 2)} ms",
               f"{fmt(p['write_ms'], 2)} ms", fmt(p["read_over_floor"], 2)]
              for p in data["phases"]]
    return [f"{data['main']} noise in the raw form (`noisegen --raw`), {data['runs']} runs "
            "each.", ""] + table(
        ["maximum", "command", "input", "median", "× its base's time"], rows,
        ["---:", "---", "---:", "---:", "---:"]) + [
        "", f"grayseq's phases on the raw images (`--times`, median of {data['rounds']} runs "
        "each):", ""] + table(
        ["maximum", "read", "gray levels", "write", "read × the memory floor's whole run"],
        phases, ["---:"] * 5) + [""] + target_lines(data) + [f"- {n}" for n in data["notes"]]
