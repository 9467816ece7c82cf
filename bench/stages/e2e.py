"""End to end: every converter and generator as a whole process in one hyperfine run on the main
noise image (2000 by 1000), beside scanf_gray (bench/scanf_gray.cpp: fscanf and printf), the
memory floor (bench/memory_floor.cpp), netpbm's `ppmtopgm -plain` and ImageMagick's convert,
each where installed; grayfixed, which holds at most 150000 pixels, in a second run on a 500 by
300 image beside grayseq and the peers. Medians, ratios to grayseq, peak memory (GNU time's %M,
median of 5 runs)."""

import os
import shutil

from benchlib import Result, fmt, have, programs, say, table, target_lines, words

NAME = "e2e"
TITLE = "End to end"
WHY = ("what a user waits for: the whole process, start, read, convert, write and exit, against "
       "the programs a user would otherwise reach for")


def peers(b, image):
    """The peers installed here, as (name, command)."""
    found = []
    if have("ppmtopgm"):
        found.append(("ppmtopgm -plain", words(shutil.which("ppmtopgm"), "-plain", image)))
    else:
        say("skipped ppmtopgm: not installed (apt-get install netpbm)")
    if os.access("/usr/bin/convert", os.X_OK):
        found.append(("ImageMagick convert", words("/usr/bin/convert", image, "-colorspace",
                                                   "Gray", "-compress", "none", "ppm:-")))
    else:
        say("skipped ImageMagick: /usr/bin/convert not installed (apt-get install imagemagick)")
    return found


def run(b):
    main, small = b.fixture(b.main), b.fixture(b.small)
    big = [(p, words(b.program(p), main)) for p in programs()["converters"] if p != "grayfixed"]
    big += [("grayseq --pgm", words(b.program("grayseq"), "--pgm", main)),
            ("grayomp --pgm", words(b.program("grayomp"), "--pgm", main)),
            ("scanf_gray", words(b.program("scanf_gray"), main)),
            ("memory floor", words(b.program("memory_floor"), main))] + peers(b, main)
    big += [(f"noisegen --size {b.main}", words(b.program("noisegen"), "--size", b.main,
                                                 "--seed", 1)),
            ("stripegen", words(b.program("stripegen"), "--seed", 1))]
    few = [("grayfixed", words(b.program("grayfixed"), small)),
           ("grayseq", words(b.program("grayseq"), small)),
           ("scanf_gray", words(b.program("scanf_gray"), small))] + peers(b, small)
    result = Result(b, NAME, TITLE, main=b.main, small=b.small, runs=b.runs,
                    main_mb=os.path.getsize(main) / 1e6, cpus=b.nproc)
    for tag, commands in (("e2e", big), ("e2e-small", few)):
        results = b.hyperfine(tag, b.runs, commands)
        peak = dict((name, b.peak_kib(command)) for name, command in commands)
        result.rows_from(tag, results, "grayseq", peak_kib=peak.get)
    say(f"peak memory: {b.memory_runs} runs of each program under GNU time")

    ms = lambda name, tag="e2e": result.median_ms(tag, name)
    for program in ("grayseq", "grayomp"):
        result.target(f"{program} faster than scanf_gray by", ms("scanf_gray") / ms(program),
                      "≥", 20, digits=1, run="e2e", command=program)
        if have("ppmtopgm"):
            result.target(f"{program} faster than ppmtopgm -plain by",
                          ms("ppmtopgm -plain") / ms(program), "≥", 6, digits=1, run="e2e",
                          command=program)
    result.target(f"grayfixed's time over grayseq's, {b.small}",
                  ms("grayfixed", "e2e-small") / ms("grayseq", "e2e-small"), "≤", 1.15,
                  run="e2e-small", command="grayfixed")
    result.target(f"grayseq's time over the memory floor's, {b.main}",
                  ms("grayseq") / ms("memory floor"), "≤", 1.6, run="e2e", command="grayseq")
    for program in programs()["teams"][1:]:
        result.target(f"{program}'s time over grayseq's, {b.main}", ms(program) / ms("grayseq"),
                      "≤", 0.95, run="e2e", command=program)
    return result


def run_table(data, tag):
    return table(["program", "median", "× grayseq's time", "peak memory"],
                 [[r["command"], f"{fmt(r['median_ms'])} ms", fmt(r["ratio"], 2),
                   f"{fmt(r['peak_kib'] / 1024)} MiB"]
                  for r in data["rows"] if r["run"] == tag])


def render(data):
    return [f"### {data['main']} noise image ({data['main_mb']:.1f} MB), {data['runs']} runs "
            "each", ""] + run_table(data, "e2e") + [
        "", f"grayomp has the runtime's default team ({data['cpus']} threads here); all grayomp "
        "programs wait passively, their default. The memory floor: bench/memory_floor.cpp. "
        "noisegen and stripegen write an image instead of reading one; stripegen's is 800 by "
        "800.", "", f"### {data['small']} noise image, the most grayfixed holds", ""] + \
        run_table(data, "e2e-small") + [""] + target_lines(data)
