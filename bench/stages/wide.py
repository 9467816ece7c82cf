"""Wide samples: grayseq, scanf_gray, `ppmtopgm -plain` and ImageMagick on 2000 by 1000 noise of
maxima 255, 1023, 4095 and 65535 (`noisegen --maxval`), all in one hyperfine run: time per input
byte, and against the 8-bit image's; grayseq's phases from --times (median of 21 runs), and the
writing loop's rate on the gray levels of each image (writer_bench's BM_WriteLevels/3/MAXIMUM,
from the gbench stage's JSON where it ran, or else measured here alone). Before timing,
scanf_gray must write grayseq's bytes for each image and the peers must read it."""

import os
import shutil
import subprocess

from benchlib import (Result, die, fmt, have, phase_median, say, table, target_lines, words)

NAME = "wide"
TITLE = "Wide samples"
WHY = ("a wider maximum means longer numbers to read and to write: the time per input byte "
       "should hardly grow with it")

MAXIMA = [255, 1023, 4095, 65535]


def wide_programs(b):
    """grayseq and the peers installed here, each a function of the image to its command."""
    found = {"grayseq": lambda f: words(b.program("grayseq"), f),
             "scanf_gray": lambda f: words(b.program("scanf_gray"), f)}
    if have("ppmtopgm"):
        found["ppmtopgm -plain"] = lambda f: words(shutil.which("ppmtopgm"), "-plain", f)
    if os.access("/usr/bin/convert", os.X_OK):
        found["ImageMagick convert"] = lambda f: words("/usr/bin/convert", f, "-colorspace",
                                                       "Gray", "-compress", "none", "ppm:-")
    return found


def check(b, found):
    for maxval in MAXIMA:
        image = b.fixture(b.main, maxval)
        if b.output(b.program("grayseq"), image) != b.output(b.program("scanf_gray"), image):
            die(f"scanf_gray does not write grayseq's bytes for {image}")
        for name, command in found.items():
            if name not in ("grayseq", "scanf_gray"):
                if subprocess.run(command(image), shell=True,
                                  stdout=subprocess.DEVNULL).returncode != 0:
                    die(f"{name} refused {image}")
    say("checked: the peers read the wide images, and scanf_gray writes grayseq's bytes for them")


def writer_rates(b):
    """BM_WriteLevels/3/MAXIMUM's rates in MB/s, from the gbench stage or measured here."""
    path = b.result_path("writer_bench.json")
    if not os.path.exists(path):
        path = b.result_path("wide-writer_bench.json")
        say("Google Benchmark: writer_bench BM_WriteLevels/3/ (the gbench stage did not run)")
        if subprocess.run([b.program("writer_bench"), *b.gbench,
                           "--benchmark_filter=BM_WriteLevels/3/", f"--benchmark_out={path}",
                           "--benchmark_out_format=json"], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode != 0:
            die("writer_bench failed on BM_WriteLevels/3/")
    return {m: b.gbench_rate(f"BM_WriteLevels/3/{m}", path) for m in MAXIMA}


def run(b):
    found = wide_programs(b)
    check(b, found)
    size = {m: os.path.getsize(b.fixture(b.main, m)) for m in MAXIMA}
    commands = [(f"{p} {m}", command(b.fixture(b.main, m)))
                for m in MAXIMA for p, command in found.items()]
    results = b.hyperfine("wide", min(b.runs, 15), commands)
    result = Result(b, NAME, TITLE, main=b.main, runs=min(b.runs, 15), maxima=MAXIMA,
                    programs=list(found), rounds=b.rounds)
    result.rows_from("wide", results, "grayseq 255", program=lambda n: n.rsplit(" ", 1)[0],
                     maxval=lambda n: int(n.rsplit(" ", 1)[1]),
                     input_bytes=lambda n: size[int(n.rsplit(" ", 1)[1])])
    for row in result["rows"]:
        row["ns_per_byte"] = row["median_ms"] * 1e6 / row["input_bytes"]
    per_byte = {(r["program"], r["maxval"]): r["ns_per_byte"] for r in result["rows"]}
    for row in result["rows"]:
        # The ratio of a row: its time per byte over its own program's on the 8-bit image.
        row["ratio_to"] = f"{row['program']} 255, per input byte"
        row["ratio"] = row["ns_per_byte"] / per_byte[(row["program"], 255)]
        row["ratio_to_grayseq"] = row["median_ms"] / result.median_ms("wide",
                                                                    f"grayseq {row['maxval']}")

    say(f"wide samples: grayseq --times, {b.rounds} rounds over the maxima")
    rounds = b.times_rounds(MAXIMA, lambda m: [b.program("grayseq"), "--times",
                                               b.fixture(b.main, m)])
    rates = writer_rates(b)
    result["phases"] = [{"maxval": m, "input_bytes": size[m],
                         "read_ms": phase_median(rounds[m], "read"),
                         "write_ms": phase_median(rounds[m], "write"),
                         "writer_mb_s": rates[m]} for m in MAXIMA]
    for m in MAXIMA[1:]:
        result.target(f"grayseq's time per input byte, maximum {m} over 255",
                      per_byte[("grayseq", m)] / per_byte[("grayseq", 255)], "≤",
                      1.1 if m == 65535 else 1.15, run="wide", command=f"grayseq {m}")
    if "ppmtopgm -plain" in found:
        result.target("grayseq faster than ppmtopgm -plain on the 16-bit image by",
                      result.median_ms("wide", "ppmtopgm -plain 65535") /
                      result.median_ms("wide", "grayseq 65535"), "≥", 10, digits=1, run="wide",
                      command="grayseq 65535")
    return result


def render(data):
    rows = [[r["maxval"], f"{r['input_bytes'] / 1e6:.1f} MB", r["program"],
             f"{fmt(r['median_ms'])} ms", f"{fmt(r['ns_per_byte'], 2)} ns", fmt(r["ratio"], 2),
             fmt(r["ratio_to_grayseq"], 2)] for r in data["rows"]]
    base = data["phases"][0]["writer_mb_s"]
    phases = [[p["maxval"], f"{fmt(p['read_ms'])} ms",
               f"{fmt(p['read_ms'] * 1e6 / p['input_bytes'], 2)} ns", f"{fmt(p['write_ms'])} ms",
               f"{fmt(p['writer_mb_s'], 0)} MB/s",
               fmt(p["writer_mb_s"] / base if p["writer_mb_s"] and base else None, 2)]
              for p in data["phases"]]
    return [f"{data['main']} noise of maxima {' '.join(map(str, data['maxima']))}, "
            f"{data['runs']} runs each.", ""] + table(
        ["maximum", "input", "program", "median", "per input byte",
         "× the 8-bit image's per byte", "× grayseq's time"], rows,
        ["---:", "---:", "---", "---:", "---:", "---:", "---:"]) + [
        "", f"grayseq's phases (`--times`, median of {data['rounds']} runs each) and the "
        "converters' writing loop on the gray levels of each image (writer_bench's "
        "BM_WriteLevels/3/MAXIMUM, bytes of output a second):", ""] + table(
        ["maximum", "read", "per input byte", "write", "writer", "× the 8-bit levels' rate"],
        phases, ["---:"] * 6) + [""] + target_lines(data) + [
        "", "The picture: `wide.png` (time a byte against the maximum)."]


def plot(b, data):
    path = b.result_path("wide.dat")
    programs = data["programs"]
    with open(path, "w") as f:
        f.write("# maximum " + " ".join(p.replace(" ", "_") for p in programs) +
                " (ns per input byte)\n")
        for m in data["maxima"]:
            per = {r["program"]: r["ns_per_byte"] for r in data["rows"] if r["maxval"] == m}
            f.write(f"{m} " + " ".join(str(per[p]) for p in programs) + "\n")
    return b.plot_file("wide.gp", "wide.png", path, columns=len(programs),
                       names=" ".join(p.replace(" ", "_") for p in programs),
                       subtitle=f"{data['main']} noise images; medians")
