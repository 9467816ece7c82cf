"""Huge pages: the same grayseq with and without transparent huge pages for its pixel arrays
(through build/release/bench/with_thp, which refuses them with PR_SET_THP_DISABLE), side by side
in one hyperfine run back to back, and again with a pause of 3 s before each run; page faults
from `perf stat` where it runs.

The pause matters on a virtual machine whose balloon reports free memory to the host (free page
reporting, in blocks of 2 MiB after about two seconds): the host takes those blocks back, and a
huge page that the guest then hands out must be faulted in again on the host, while a run that
follows another at once reuses the blocks its predecessor freed."""

import subprocess

from benchlib import Result, fmt, table, words

NAME = "huge-pages"
TITLE = "Huge pages for the pixel arrays: grayseq, the same binary with and without them"
WHY = ("whether asking for transparent huge pages (common/read/image_record.cpp) pays, on this "
       "kernel and this host, back to back and after a pause")

PAUSE = 3


def page_faults(b, *args):
    """perf's mean count of page faults over fault_runs runs, or None."""
    try:
        run = subprocess.run(["perf", "stat", "-x,", "-e", "page-faults", "-r",
                              str(b.fault_runs), *args], stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, text=True)
    except OSError:
        return None
    for line in run.stderr.splitlines():
        fields = line.split(",")
        if len(fields) > 2 and "page-faults" in fields[2]:
            try:
                return round(float(fields[0]))
            except ValueError:
                return None
    return None


def run(b):
    def command(way, size):
        return words(b.program("with_thp"), "yes" if way == "huge" else "no",
                     b.program("grayseq"), b.fixture(size))
    result = Result(b, NAME, TITLE, sizes=b.huge, pause=PAUSE)
    commands = [(f"{way} pages {size}", command(way, size))
                for size in b.huge for way in ("huge", "small")]
    results = b.hyperfine("huge-pages", b.runs + 20 if b.runs > 10 else b.runs, commands)
    result.rows_from("huge-pages", results, f"huge pages {b.huge[0]}")
    paused = commands[:2]
    results = b.hyperfine("huge-pages-paused", 12 if b.runs > 10 else 2, paused,
                          ["--prepare", f"sleep {PAUSE}"])
    result.rows_from("huge-pages-paused", results, f"huge pages {b.huge[0]}")
    for row in result["rows"]:
        way, _, size = row["command"].split()
        row["ratio_to"] = f"huge pages {size}"
        row["ratio"] = row["median_ms"] / result.median_ms(row["run"], row["ratio_to"])
        row["size"], row["pages"] = size, way
        row["page_faults"] = page_faults(b, *command(way, size).split())
    return result


def render(data):
    rows = []
    for r in data["rows"]:
        rows.append([r["size"], "back to back" if r["run"] == "huge-pages" else
                     f"{data['pause']} s apart", r["pages"], f"{fmt(r['median_ms'])} ms",
                     f"{fmt(r['user_ms'])} ms", f"{fmt(r['system_ms'])} ms",
                     "n/a" if r["page_faults"] is None else r["page_faults"]])
        if r["pages"] == "small":
            rows.append(["", "", "small / huge", fmt(r["ratio"], 2), "", "", ""])
    return table(["grayseq on", "runs", "pages", "median", "user (mean)", "system (mean)",
                  "page faults"], rows, ["---"] * 3 + ["---:"] * 4)
