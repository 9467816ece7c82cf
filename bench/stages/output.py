"""Output to a file: grayseq on the main image into a file beside the fixtures (the file system a
user's images are on), by `> FILE` and by `-o FILE` (written to a new file that is renamed onto
FILE once whole), both through sh -c in one hyperfine run. Afterwards the file must hold
grayseq's bytes."""

import os

from benchlib import Result, die, fmt, table, target_lines, words

NAME = "output"
TITLE = "Output to a file"
WHY = ("-o writes a new file and renames it onto the old one, so that a reader never sees half "
       "an image; this stage checks what that costs against the shell's redirection")

WAYS = ["grayseq > FILE", "grayseq -o FILE"]


def run(b):
    image = b.fixture(b.main)
    out = os.path.join(b.fixtures, "output-stage.ppm")
    grayseq = words(b.program("grayseq"))
    commands = [("grayseq > FILE", words("sh", "-c", f"{grayseq} {words(image)} > {words(out)}")),
                ("grayseq -o FILE", words("sh", "-c", f"{grayseq} -o {words(out, image)}"))]
    results = b.hyperfine("output", b.runs, commands)
    with open(out, "rb") as f:
        if f.read() != b.output(b.program("grayseq"), image):
            die(f"grayseq -o did not write grayseq's bytes for {image}")
    os.remove(out)
    result = Result(b, NAME, TITLE, main=b.main, runs=b.runs)
    result.rows_from("output", results, "grayseq > FILE")
    result.target(f"grayseq -o FILE's time over > FILE's, {b.main}",
                  result.median_ms("output", "grayseq -o FILE") /
                  result.median_ms("output", "grayseq > FILE"), "≤", 1.02, digits=3,
                  run="output", command="grayseq -o FILE")
    return result


def render(data):
    return [f"grayseq on {data['main']}, {data['runs']} runs each.", ""] + table(
        ["way", "median", "× `> FILE`'s time"],
        [[f"`{r['command']}`", f"{fmt(r['median_ms'])} ms", fmt(r["ratio"], 3)]
         for r in data["rows"]]) + [
        "", "Both through sh -c, so that both pay the same shell; -o does not force its file to "
        "the disk (fsync) before the rename.", ""] + target_lines(data)
