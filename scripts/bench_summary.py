#!/usr/bin/env python3
"""Prints the benchmarks' summary: one line per measure with its ratio (of the medians over the
repetitions), the spread of the ratio over the repetitions (10th to 90th percentile of the
ratios of repetitions of the same index) and its goal; then the figures that are not ratios.

    scripts/bench_summary.py RESULT.json...   (Google Benchmark JSON, every repetition kept)
"""
import json
import statistics
import sys


def load(paths):
    """Per benchmark name, the real times of its repetitions in the unit of the first; the
    custom context of every file."""
    times, context = {}, {}
    for path in paths:
        with open(path) as f:
            data = json.load(f)
        context.update(data.get("context", {}))
        for run in data["benchmarks"]:
            if run.get("run_type") != "iteration" or run.get("error_occurred"):
                continue
            times.setdefault(run["run_name"], []).append(run)
    return times, context


def seconds(run):
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[run["time_unit"]]
    return run["real_time"] * scale


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, max(0, round(fraction * (len(ordered) - 1))))]


class Summary:
    def __init__(self, times):
        self.times = times
        self.lines = []

    def series(self, name):
        return [seconds(run) for run in self.times.get(name, [])]

    def ratio(self, label, numerators, denominators, goal):
        """The ratio of sum(numerators) to sum(denominators), each a benchmark name."""
        tops = [self.series(name) for name in numerators]
        bottoms = [self.series(name) for name in denominators]
        if not all(tops) or not all(bottoms):
            return
        median = sum(map(statistics.median, tops)) / sum(map(statistics.median, bottoms))
        count = min(len(s) for s in tops + bottoms)
        per_repetition = [
            sum(s[i] for s in tops) / sum(s[i] for s in bottoms) for i in range(count)
        ]
        spread = f"{percentile(per_repetition, 0.1):.2f}-{percentile(per_repetition, 0.9):.2f}"
        met = "" if goal is None else ("met" if median <= goal else "NOT MET")
        goal_text = "context" if goal is None else f"<= {goal:.2f}"
        self.lines.append((label, f"{median:.2f}", spread, goal_text, met))

    def print(self):
        header = ("measure", "ratio", "spread", "goal", "")
        widths = [max(len(row[i]) for row in [header] + self.lines) for i in range(5)]
        for row in [header] + self.lines:
            print("  ".join(cell.ljust(width) for cell, width in zip(row, widths)).rstrip())


def main(paths):
    times, context = load(paths)
    summary = Summary(times)
    families = [
        ("Long", "64-bit query"), ("Int", "int query"), ("Boolean", "boolean query"),
        ("Float", "float query"), ("String", "string query"), ("OneText", "one-text command"),
        ("TwoTexts", "two-text command"), ("Localized3", "getLocalizedString, 3 texts"),
    ]
    for frame, where in (("NativeThread", "native thread"), ("JavaFrame", "Java frame")):
        for family, label in families:
            summary.ratio(f"host call / floor: {label}, {where}", [f"{family}/Facade/{frame}"],
                          [f"{family}/Floor/{frame}"], 1.05)
    summary.ratio("host call / floor: two texts kept by a C++ caller (copies)",
                  ["TwoTextsKept/Facade/NativeThread"], ["TwoTextsKept/Floor/NativeThread"], None)
    summary.ratio("class and method id cached / floor: 64-bit query",
                  ["Long/Cached/NativeThread"], ["Long/Floor/NativeThread"], None)
    summary.ratio("class and method id cached / floor: two-text command",
                  ["TwoTexts/Cached/NativeThread"], ["TwoTexts/Floor/NativeThread"], None)
    summary.ratio("script getUserId / (trivial native + facade)", ["Script/GetUserId"],
                  ["Script/TrivialNative", "Cpp/GetUserId"], 1.05)
    summary.ratio("script getUserId / hand-written native", ["Script/GetUserId"],
                  ["Script/HandWrittenGetUserId"], 1.05)
    summary.ratio("hand-written native / (trivial native + facade)",
                  ["Script/HandWrittenGetUserId"], ["Script/TrivialNative", "Cpp/GetUserId"], None)
    summary.ratio("MTRand / reference MT19937", ["MTRand/MTRand"], ["MTRand/Reference"], 1.0)
    summary.ratio("MTRand / std::mt19937", ["MTRand/MTRand"], ["MTRand/StdMt19937"], 1.0)
    summary.ratio("script host reset / bare context and global", ["Reset/ScriptHost"],
                  ["Reset/BareContext"], 1.05)
    summary.print()

    print()
    if "script_host_resident_kib" in context:
        print(f"resident memory of a started script host: "
              f"{int(context['script_host_resident_kib']) / 1024:.1f} MiB")
        growth = int(context["million_host_calls_growth_kib"])
        print(f"growth over a million host calls from a script: {growth} KiB "
              f"(goal: flat, under 1024 KiB: {'met' if growth < 1024 else 'NOT MET'})")
    crash = [name for name in times if name.startswith("BM_SignalToCrashFile")]
    crash.sort(key=lambda name: int(times[name][0].get("executable_mappings", 0)))
    for name in crash:
        runs = times[name]
        ms = statistics.median(seconds(run) for run in runs) * 1e3
        mappings = int(runs[0].get("executable_mappings", 0))
        jvm = ", the JVM's library among them" if "WithJvmMapped" in name else ""
        print(f"crash report under qemu-arm, signal to crash file, {mappings} executable "
              f"mappings{jvm}: {ms:.1f} ms")
    committed = times.get("BM_CommittedBeforeACrash/iterations:1")
    if committed:
        print(f"memory the crash reporter commits before any crash: "
              f"{int(committed[0]['committed_kib'])} KiB")


if __name__ == "__main__":
    main(sys.argv[1:])
