"""A thread sweep: grayomp on the main image with OMP_NUM_THREADS = 1, 2, 4, 8, 16, 32, the
whole run by hyperfine (waiting passively, the programs' default, and with libgomp's own default
of spinning some 300000 rounds before sleeping, GOMP_SPINCOUNT=300000, to show what spinning
costs) and each phase from `grayomp --times` (median of 21 runs); plotted into thread-sweep.png.

Passive waiting: after the parallel region the idle threads sleep instead of spinning beside the
main thread while it writes, which on a shared machine slows the write phase and makes its time
depend on the other load."""

from benchlib import Result, die, fmt, phase_median, table, words

NAME = "sweep"
TITLE = "Thread sweep: grayomp, OMP_WAIT_POLICY=passive"
WHY = ("what a bigger team speeds up (the gray levels, the parallel region) against what it "
       "cannot (reading and writing, on the main thread), and what spinning threads cost")

TEAMS = [1, 2, 4, 8, 16, 32]


def run(b):
    image = b.fixture(b.main)
    grayomp = b.program("grayomp")
    commands = [(f"passive {t}", words("env", f"OMP_NUM_THREADS={t}", "OMP_WAIT_POLICY=passive",
                                       grayomp, image)) for t in TEAMS]
    commands += [(f"default {t}", words("env", f"OMP_NUM_THREADS={t}", "GOMP_SPINCOUNT=300000",
                                        grayomp, image)) for t in TEAMS]
    results = b.hyperfine("sweep", min(b.runs, 20), commands)
    result = Result(b, NAME, TITLE, main=b.main, rounds=b.rounds, cpus=b.nproc)
    result.rows_from("sweep", results, "passive 1")

    def times(team):
        return ["env", f"OMP_NUM_THREADS={team}", "OMP_WAIT_POLICY=passive", grayomp, "--times",
                image]
    rounds = b.times_rounds(TEAMS, times)
    sweep = []
    for team in TEAMS:
        if len(rounds[team]) != b.rounds:
            die(f"unexpected --times lines for team {team}")
        sweep.append({"team": team,
                      "threads": phase_median(rounds[team], "threads"),
                      "read_ms": phase_median(rounds[team], "read"),
                      "gray_ms": phase_median(rounds[team], "gray levels"),
                      "write_ms": phase_median(rounds[team], "write"),
                      "whole_passive_ms": result.median_ms("sweep", f"passive {team}"),
                      "whole_default_ms": result.median_ms("sweep", f"default {team}")})
    result["sweep"] = sweep
    result["times"] = {str(k): v for k, v in rounds.items()}
    return result


def render(data):
    rows = [[s["team"], fmt(s["threads"], 0), f"{fmt(s['read_ms'])} ms",
             f"{fmt(s['gray_ms'], 2)} ms", f"{fmt(s['write_ms'], 2)} ms",
             f"{fmt(s['whole_passive_ms'])} ms", f"{fmt(s['whole_default_ms'])} ms"]
            for s in data["sweep"]]
    return [f"grayomp on {data['main']}. Phases from `grayomp --times` (median of "
            f"{data['rounds']} runs each); the whole run from hyperfine. The picture: "
            "`thread-sweep.png`.", ""] + table(
        ["team", "threads", "read", "gray levels (the parallel region)", "write", "whole run",
         "whole run, libgomp's own default (GOMP_SPINCOUNT=300000)"], rows)


def plot(b, data):
    path = b.result_path("sweep.dat")
    with open(path, "w") as f:
        f.write("# team threads read gray write whole_passive whole_default\n")
        for s in data["sweep"]:
            f.write(f"{s['team']} {s['threads']} {s['read_ms']} {s['gray_ms']} {s['write_ms']} "
                    f"{s['whole_passive_ms']} {s['whole_default_ms']}\n")
    return b.plot_file("thread-sweep.gp", "thread-sweep.png", path, cpus=data["cpus"],
                       subtitle=f"{data['main']} noise image; OMP_WAIT_POLICY=passive; medians")
