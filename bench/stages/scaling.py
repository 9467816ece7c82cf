"""Scaling: grayseq and grayomp on four noise images, each four times the pixels of the one
before (0.5, 2, 8 and 32 million pixels): the time of a pixel, the time of the largest over that
of the 2000 by 1000 image (16 times the pixels), and memory against the pixels."""

from benchlib import Result, fmt, pixels_of, table, target_lines, words

NAME = "scaling"
TITLE = "Scaling (noisegen fixtures)"
WHY = ("whether time and memory grow with the pixels and no faster: a conversion is linear, so "
       "the time of a pixel should stay flat and the memory stay within 16 bytes a pixel")

PROGRAMS = ["grayseq", "grayomp"]


def run(b):
    commands = [(f"{p} {size}", words(b.program(p), b.fixture(size)))
                for p in PROGRAMS for size in b.scale]
    result = Result(b, NAME, TITLE, sizes=b.scale, base=b.scale_base,
                    runs=min(b.runs, 10))
    results = b.hyperfine("scaling", min(b.runs, 10), commands)
    peak = {name: b.peak_kib(command) for name, command in commands}
    pixels = lambda name: pixels_of(name.split()[-1])
    result.rows_from("scaling", results, f"grayseq {b.scale_base}",
                     program=lambda n: n.split()[0], size=lambda n: n.split()[-1],
                     pixels=pixels, peak_kib=peak.get,
                     ns_per_pixel=lambda n: results[n]["median"] * 1e9 / pixels(n))
    # Each row's ratio is to its own program on the base size.
    for row in result["rows"]:
        row["ratio_to"] = f"{row['program']} {b.scale_base}"
        row["ratio"] = row["median_ms"] / result.median_ms("scaling", row["ratio_to"])
    largest, following = b.scale[-1], b.scale[-2]
    growth = {}
    for p in PROGRAMS:
        result.target(f"{p}: {largest} took longer than {b.scale_base} "
                      f"({pixels_of(largest) // pixels_of(b.scale_base)} times the pixels) by",
                      result.median_ms("scaling", f"{p} {largest}") /
                      result.median_ms("scaling", f"{p} {b.scale_base}"), "≤", 17,
                      run="scaling", command=f"{p} {largest}")
        growth[p] = (peak[f"{p} {largest}"] - peak[f"{p} {following}"]) * 1024 / \
            (pixels_of(largest) - pixels_of(following))
    result["memory_growth"] = {"from": following, "to": largest, "bytes_per_pixel": growth}
    return result


def render(data):
    rows = []
    for r in data["rows"]:
        limit = 16 * r["pixels"] + 8 * 1048576
        rows.append([r["program"], f"{r['pixels'] / 1e6:.3g}M ({r['size']})",
                     f"{fmt(r['median_ms'])} ms", f"{fmt(r['ns_per_pixel'])} ns",
                     f"{fmt(r['peak_kib'] / 1024)} MiB",
                     f"{fmt(r['peak_kib'] * 1024 / r['pixels'])} B",
                     f"{fmt(limit / 1048576)} MiB, "
                     f"{'within' if r['peak_kib'] * 1024 <= limit else 'over'}"])
    growth = data["memory_growth"]
    return table(["program", "pixels", "median", "per pixel", "peak memory", "per pixel",
                  "limit 16 B/pixel + 8 MiB"], rows) + [""] + target_lines(data) + [
        f"- {p}: from {growth['from']} to {growth['to']} pixels, peak memory grew by {g:.2f} "
        "bytes a pixel" for p, g in growth["bytes_per_pixel"].items()] + [
        "", "The picture: `scaling.png` (time a pixel against the pixels)."]


def plot(b, data):
    path = b.result_path("scaling.dat")
    with open(path, "w") as f:
        f.write("# pixels grayseq_ns_per_pixel grayomp_ns_per_pixel\n")
        for size in data["sizes"]:
            row = {r["program"]: r for r in data["rows"] if r["size"] == size}
            f.write(f"{pixels_of(size)} {row['grayseq']['ns_per_pixel']} "
                    f"{row['grayomp']['ns_per_pixel']}\n")
    return b.plot_file("scaling.gp", "scaling.png", path,
                       subtitle="noisegen images, grayseq and grayomp; medians")
