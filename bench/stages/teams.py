"""The teams beside the memory floor, and under load: grayseq, the five grayomp programs and
bench/memory_floor.cpp (the least memory work of a conversion in this suite's way of holding an
image: the file read from the page cache through a 64 KiB buffer, the four pixel arrays taken as
the converters take them, huge pages included, each entry stored once, and the three channel
arrays read back; no parsing, no output) in one hyperfine run on the 8000 by 4000 image, 10 runs
each. Then the same teams at 2000 by 1000 beside nproc / 2 busy processes
(`timeout 300 bash -c 'while :; do :; done'`), which end by themselves and which the stage ends
as soon as it is over; the stage fails if one of them ended before it did."""

import subprocess

from benchlib import Result, die, fmt, programs, say, table, target_lines, words

NAME = "teams"
TITLE = "Teams beside the memory floor, and under load"
WHY = ("how close each team comes to the least memory work an image needs, and whether a team "
       "still gains, or at least does not lose, when half the machine is busy")


def run(b):
    def commands(size, floor=False):
        image = b.fixture(size)
        found = [(p, words(b.program(p), image)) for p in programs()["teams"]]
        return found + ([("memory floor", words(b.program("memory_floor"), image))]
                        if floor else [])
    result = Result(b, NAME, TITLE, big=b.big, main=b.main, cpus=b.nproc)
    results = b.hyperfine("teams-big", min(b.runs, 10), commands(b.big, floor=True))
    result.rows_from("teams-big", results, "grayseq")

    # Half the processors kept busy, each by one process that spins and that `timeout` ends after
    # load_seconds whatever becomes of this run; the stage checks that all of them outlived it.
    busy = max(b.nproc // 2, 1)
    say(f"loaded: {busy} busy processes for at most {b.load_seconds} s")
    load = [subprocess.Popen(["timeout", str(b.load_seconds), "bash", "-c", "while :; do :; done"])
            for _ in range(busy)]
    try:
        results = b.hyperfine("teams-loaded", b.runs, commands(b.main))
        if any(p.poll() is not None for p in load):
            die("the load ended before the loaded stage did: raise load_seconds in "
                "bench/benchlib.py")
    finally:
        for p in load:
            p.kill()
        for p in load:
            p.wait()
    result.rows_from("teams-loaded", results, "grayseq")
    result["loaded_by"] = busy

    ms = result.median_ms
    result.target(f"grayseq's time over the memory floor's, {b.big}",
                  ms("teams-big", "grayseq") / ms("teams-big", "memory floor"), "≤", 1.6,
                  run="teams-big", command="grayseq")
    for tag, where, limit in (("teams-big", b.big, 0.85),
                              ("teams-loaded", f"{b.main}, {busy} of {b.nproc} processors busy",
                               1.0)):
        for program in programs()["teams"][1:]:
            result.target(f"{program}'s time over grayseq's, {where}",
                          ms(tag, program) / ms(tag, "grayseq"), "≤", limit, run=tag,
                          command=program)
    return result


def run_table(data, tag):
    return table(["program", "median", "× grayseq's time"],
                 [[r["command"], f"{fmt(r['median_ms'])} ms", fmt(r["ratio"], 2)]
                  for r in data["rows"] if r["run"] == tag])


def render(data):
    return [f"### Beside the memory floor: {data['big']} noise image", ""] + \
        run_table(data, "teams-big") + [
        "", "The memory floor: bench/memory_floor.cpp, the least memory work of a conversion (no "
        "parsing, no output). Every grayomp program with the runtime's defaults as the programs "
        "take them (passive waiting), no OMP_* variable set.", "",
        f"### Under load: {data['main']} noise image, {data['loaded_by']} of {data['cpus']} "
        "processors kept busy", ""] + run_table(data, "teams-loaded") + [""] + target_lines(data)
