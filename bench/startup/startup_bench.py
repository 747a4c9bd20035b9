#!/usr/bin/python3
"""Start-up of kovalta (launch to the first painted frame of the sign-in screen)
beside a minimal Qt Widgets window, in the same run, offscreen.

usage: bench/startup/startup_bench.py [BUILD_DIR] [RUNS]
"""
import os, resource, statistics, subprocess, sys, tempfile, time

build = sys.argv[1] if len(sys.argv) > 1 else "build"
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 20


def measure(cmd, env):
    times, peaks = [], []
    for _ in range(runs):
        before = time.perf_counter()
        # A fresh process each time: wait4 gives this child's own peak RSS.
        p = subprocess.Popen(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(p.pid, 0)
        elapsed = (time.perf_counter() - before) * 1000
        out = p.stdout.read().decode()
        if os.waitstatus_to_exitcode(status) != 0 or "first-frame-ms" not in out:
            sys.exit(f"{cmd[0]} failed: {out}")
        times.append(elapsed)
        peaks.append(usage.ru_maxrss / 1024)
    return statistics.median(times), max(peaks)


with tempfile.TemporaryDirectory() as home:
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", KOVALTA_EXIT_AFTER_FIRST_FRAME="1",
               HOME=home, XDG_DATA_HOME=os.path.join(home, "data"), KOVALTA_THEME="light")
    # Alternate the two so machine noise hits both alike.
    kov, ref = [], []
    for _ in range(3):
        kov.append(measure([f"{build}/bin/kovalta"], env))
        ref.append(measure([f"{build}/bench/minimal-qt-window"], env))
    k_med = statistics.median(m for m, _ in kov)
    r_med = statistics.median(m for m, _ in ref)
    k_peak = max(p for _, p in kov)
    r_peak = max(p for _, p in ref)
    print(f"kovalta:            median {k_med:7.1f} ms, peak RSS {k_peak:6.1f} MB")
    print(f"minimal Qt window:  median {r_med:7.1f} ms, peak RSS {r_peak:6.1f} MB")
    print(f"ratio:              {k_med / r_med:.2f}")
