"""The writer and the reader with Google Benchmark: writer_bench (bytes of output a second: the
table of levels 0 to 255, the path for levels outside 0 to 65535, a mix, the gray levels of noise
of maxima 255 to 65535, the converters' loop in both forms, the build of the table of level
texts, and printf per pixel) and reader_bench (bytes of input a second: each kernel of the build
on an 8-bit and a 16-bit image, the raw reader under each kernel, BM_Readfile with the kernel the
processor gets, and fscanf per number), each the median of 5 repetitions."""

from benchlib import Result, die, fmt, say, table, target_lines

NAME = "gbench"
TITLE = "Writer and reader (Google Benchmark, medians; rates over CPU time, 1 MB = 10^6 bytes)"
WHY = ("the two loops that a conversion is made of, apart from the process around them: what "
       "each kernel reads a second and what the writer writes, against fscanf and printf")

# The reader's kernels and the rate each must reach, in MB/s of input.
READER_TARGETS = {"avx512": 2500, "avx2": 1500, "sse2": 900}


def run(b):
    import json
    import subprocess
    rows = []
    for bench in ("writer_bench", "reader_bench"):
        say(f"Google Benchmark: {bench}")
        out = b.result_path(f"{bench}.json")
        with open(b.result_path(f"{bench}.log"), "wb") as log:
            if subprocess.run([b.program(bench), *b.gbench, f"--benchmark_out={out}",
                               "--benchmark_out_format=json"], stdout=log,
                              stderr=subprocess.STDOUT).returncode != 0:
                die(f"{bench} failed: see {b.result_path(bench + '.log')}")
        with open(out) as f:
            for row in json.load(f)["benchmarks"]:
                if row.get("error_occurred"):
                    rows.append({"run": bench, "command": row["run_name"], "skipped":
                                 row.get("error_message"), "median_ms": None, "ratio": None,
                                 "ratio_to": None, "target": [], "met": None})
                elif row.get("run_type") == "iteration" or row.get("aggregate_name") == "median":
                    unit = {"ns": 1e-6, "us": 1e-3, "ms": 1, "s": 1e3}[row["time_unit"]]
                    rows.append({"run": bench, "command": row["run_name"],
                                 "label": row.get("label") or "",
                                 "median_ms": row["real_time"] * unit,
                                 "time": row["real_time"], "time_unit": row["time_unit"],
                                 "rate_mb_s": row.get("bytes_per_second", 0) / 1e6 or None,
                                 "ratio": None, "ratio_to": None, "target": [], "met": None})
    result = Result(b, NAME, TITLE, rows=rows, hyperfine=[])
    writer = b.gbench_rate("BM_WriteGray/0")
    result.target("writer, levels 0 to 255, MB/s of output", writer, "≥", 4000, digits=0,
                  run="writer_bench", command="BM_WriteGray/0")
    for kernel, limit in READER_TARGETS.items():
        rate = b.gbench_rate(f"BM_Reader/{kernel}")
        if rate is None:
            result.note(f"reader, {kernel} kernel: not measured (not built, or not run by this "
                        "processor)")
        else:
            result.target(f"reader, {kernel} kernel, MB/s of input", rate, "≥", limit, digits=0,
                          run="reader_bench", command=f"BM_Reader/{kernel}")
    return result


def render(data):
    rows = []
    for r in data["rows"]:
        if r.get("skipped"):
            rows.append([f"`{r['command']}`", f"skipped: {r['skipped']}", ""])
        else:
            label = f" ({r['label']})" if r.get("label") else ""
            rate = f"{r['rate_mb_s']:.0f} MB/s" if r.get("rate_mb_s") else ""
            rows.append([f"`{r['command']}`{label}", f"{round(r['time'], 2)} {r['time_unit']}",
                         rate])
    return table(["benchmark", "time", "output or input"], rows) + [""] + target_lines(data) + \
        [f"- {n}" for n in data["notes"]]
