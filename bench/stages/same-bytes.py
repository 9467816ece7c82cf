"""Before timing anything: every converter and scanf_gray write grayseq's bytes for the main
fixture (grayfixed its pixels for the small one, under its own header), in the colour form and
the gray form of --pgm, and netpbm's pgmtopgm reads grayseq's gray image; so that all of them are
timed doing the same work. The driver runs this check first, whichever stages are named."""

import shutil

from benchlib import Result, die, have, programs, say

NAME = "same-bytes"
TITLE = "Every program writes grayseq's bytes"
WHY = ("so that every stage times the programs doing the same work: a faster program that wrote "
       "other bytes would prove nothing")


def run(b):
    main, small = b.fixture(b.main), b.fixture(b.small)
    others = [p for p in programs()["converters"] if p not in ("grayseq", "grayfixed")]
    checked = []
    for form in ([], ["--pgm"]):
        reference = b.output(b.program("grayseq"), *form, main)
        for program in others + ([] if form else ["scanf_gray"]):
            if b.output(b.program(program), *form, main) != reference:
                die(f"{' '.join([program] + form)} does not write grayseq's bytes for {main}")
            checked.append(" ".join([program] + form))
        # grayfixed writes a header of its own; the three header lines aside, the bytes are the
        # same.
        fixed = b.output(b.program("grayfixed"), *form, small).split(b"\n", 3)[3]
        if fixed != b.output(b.program("grayseq"), *form, small).split(b"\n", 3)[3]:
            die(f"{' '.join(['grayfixed'] + form)} does not write grayseq's pixels for {small}")
        checked.append(" ".join(["grayfixed"] + form) + " (pixels)")
        if form and have("pgmtopgm"):
            with open(b.result_path(".grayseq.pgm"), "wb") as f:
                f.write(reference)
            with open(b.result_path(".grayseq.pgm"), "rb") as f:
                b.output(shutil.which("pgmtopgm"), stdin=f)
            checked.append("pgmtopgm reads grayseq --pgm")
    say("checked: every converter and scanf_gray write grayseq's bytes, in both forms")
    return Result(b, NAME, TITLE, checked=checked)


def render(data):
    return ["Checked with cmp before timing: " + ", ".join(f"`{c}`" for c in data["checked"]) +
            "."]
