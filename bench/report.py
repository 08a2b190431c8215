#!/usr/bin/env python3
"""Turns Google Benchmark's JSON into one table: each figure, its reference
measured in the same run where there is one, and their ratio."""
import json
import sys

runs = {}
for path in sys.argv[1:]:
    if path.endswith(".json"):
        for b in json.load(open(path))["benchmarks"]:
            if b.get("run_type") != "aggregate":
                name = b["name"].split("/iterations:")[0].split("/manual_time")[0]
                runs[name] = b


def ms(name):
    b = runs.get(name)
    if not b:
        return None
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
    return b["real_time"] * scale


rows = [
    ("run of 200 files, per file", "RunPerFile", "BareStartAndWait", 200),
    ("3-minute MP3 via the pipe (ref: the same as WAV)", "EncodeMp3ThroughPipe", "EncodeSameAudioAsWav", 1),
    ("8 files, 200 ms sleeping encoder, Jobs=2 (ref: Jobs=1)", "SleepingEncoder/2", "SleepingEncoder/1", 1),
    ("run of 200 files, decoder on, per file (ref: bare)", "RunPerFileWithDecoder", "BareStartAndWait", 200),
    ("Stop while a 1-hour MP3 opens, until the run ended", "StopWhileOpening/0", None, 1),
    ("8 WAVs of 30 s, oggenc, Jobs=2 (ref: Jobs=1)", "Oggenc/2", "Oggenc/1", 1),
    ("settings save + load, 1,000 entries", "SaveAndLoad/1000", None, 1),
    ("settings save + load, 10,000 entries", "SaveAndLoad/10000", None, 1),
    ("settings save + load, 100,000 entries", "SaveAndLoad/100000", None, 1),
    ("settings load, 100,000 entries", "Load/100000", None, 1),
    ("settings file read into a Profile, 100,000 entries", "ProfileLoad/100000", None, 1),
    ("100,000 dropped names appended", "DropAppend/100000", None, 1),
    ("Stop until the encoder has ended (process layer)", "StopLatency", None, 1),
    ("Stop until the next event, SIGTERM-ignoring encoder", "StopToNextEvent", None, 1),
    ("Qt: Stop click during a wait until the encoder ended", "StopDuringWait/StopClick", None, 1),
    ("Qt: close request during a wait until it ended", "StopDuringWait/CloseRequest", None, 1),
    ("Qt: start-up to the first shown main window", "StartUpToFirstShow", None, 1),
    ("Qt: longest input wait, 2,000 idle hand-over connections", "HandOverFlood/IdleConnections", None, 1),
    ("Qt: longest input wait, 4 hand-overs announcing 250 MB", "HandOverFlood/HugeLength", None, 1),
    ("Qt: longest input wait, 5,000 refused handed names", "HandOverFlood/RefusedNames", None, 1),
]
print(f"{'figure':52} {'ms':>10} {'reference ms':>13} {'ratio':>7}")
for label, name, ref, per in rows:
    value = ms(name)
    if value is None:
        continue
    value /= per
    line = f"{label:52} {value:10.3f}"
    if ref and ms(ref) is not None:
        r = ms(ref) / per
        line += f" {r:13.3f} {value / r:7.2f}"
    print(line)

# The machine the oggenc runs had: cores online and the one-minute load average.
for name in ("Oggenc/1", "Oggenc/2"):
    b = runs.get(name)
    if b and "cores" in b:
        row = f"  {name}: {int(b['cores'])} cores, load {b['load_before']:.2f} before, {b['load_after']:.2f} after"
        print(row)

# Under Wine: our save and load against the per-key profile functions, from the
# text table of bench/win32 ("entries, ours save ms, ours load ms, per-key save ms, per-key load ms, ...").
for path in sys.argv[1:]:
    if path.endswith(".txt"):
        for line in open(path):
            f = line.replace("ms", " ").split()
            if len(f) >= 5 and f[0].isdigit():
                n, ours, ref = int(f[0]), float(f[1]) + float(f[2]), float(f[3]) + float(f[4])
                label = f"Wine: save + load, {n:,} entries (ref: per key)"
                print(f"{label:52} {ours:10.3f} {ref:13.3f} {ours / ref:7.5f}")

# The same under Wine, from bench/win32's MP3 runs
# ("mp3-gap <source> <decoder> <median gap ms> <largest gap ms> <median run ms>").
for path in sys.argv[1:]:
    if path.endswith(".txt"):
        for line in open(path):
            f = line.split()
            if len(f) == 6 and f[0] == "mp3-gap":
                row = f"Wine: window's longest wait (ms), {f[1]}, {f[2]}"
                print(f"{row:52} {float(f[3]):10.3f}   largest {float(f[4]):.0f}, run {float(f[5]):.0f} ms")

# Heap of reading a 50 MB settings file and building its Profile, per byte of file.
if any(k.startswith("ProfileMemory/") for k in runs):
    print(f"{'settings heap per byte of a 50 MB file':52} {'peak':>10} {'kept':>13}")
for kind, label in [("BlankLines", "blank lines"), ("CommentLines", "comment lines"),
                    ("TinyKeys", "tiny keys"), ("SectionHeaders", "section headers")]:
    b = runs.get("ProfileMemory/" + kind)
    if b and "peak_x" in b:
        row = f"  {label}"
        print(f"{row:52} {b['peak_x']:10.2f} {b['kept_x']:13.2f}")

# The window during a run of one MP3: the longest time it did not answer input.
for arg, label in (("0", "a 1-hour MP3"), ("1", "an MP3 with a 256 MiB tag"), ("2", "a WAV (reference)")):
    b = runs.get("WindowGap/" + arg)
    if b and "longest_gap_ms" in b:
        row = f"window's longest wait (ms), run of {label}"
        print(f"{row:52} {b['longest_gap_ms']:10.3f}   load {b['load_before']:.2f} before, {b['load_after']:.2f} after")
b = runs.get("TagMemory")
if b and "tag_heap_peak_KiB" in b:
    row = "256 MiB tag: heap peak of reading the tags (KiB)"
    print(f"{row:52} {b['tag_heap_peak_KiB']:10.1f}   {b['tag_heap_peak_x_largest_frame']:.2f} x the largest kept frame")
    print(f"{'256 MiB tag: peak resident growth over a run (MiB)':52} {b['run_peak_resident_MiB']:10.1f}")

start = runs.get("StartUpToFirstShow")
if start and "peak_rss_MiB" in start:
    print(f"{'Qt: peak resident memory of the program (MiB)':52} {start['peak_rss_MiB']:10.1f}")
for path in sys.argv[1:]:
    if path.endswith(".exe"):
        import os
        print(f"{'size of ' + path + ' (KiB)':52} {os.path.getsize(path) / 1024:10.1f}")
