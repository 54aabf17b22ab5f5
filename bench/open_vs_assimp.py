#!/usr/bin/env python3
"""Open to the first frame beside libassimp's bare read, side by side in one run.

    bench/open_vs_assimp.py VELMORA [VELMORA2 ...] [--rounds N] [--sizes 317,700,1000] [--dir DIR] [--obj]

For each grid side S (S x S vertices, (S-1)^2 quads, made by bench/make_xfile.py into DIR once, or
with --obj as an OBJ file of v and f lines, the grid bench/obj_read.cpp reads, side 701 there),
runs in turns, N rounds each: libassimp's bare read of the file (bench/assimp_bare_read.cpp, no
post-processing) and `VELMORA --screenshot OUT.png FILE` (open, fill the model, render and save the
first frame); with more than one VELMORA (two builds to compare), each takes its turn in every
round and gets its own rows. Each run is measured by /usr/bin/time -v: wall seconds, CPU seconds (user + system)
and peak resident memory. Prints the median of each and the ratio of the medians. The open runs
under xvfb-run with Mesa's software OpenGL, as the tests do; run it on a quiet machine for figures
that compare across runs, the side-by-side ratio holds under load too.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def timed(command, env=None):
    return timed_inside([], command, env)


def assimp_reader(work):
    built = shutil.which("bench_assimp_bare_read")
    if built:
        return built
    exe = os.path.join(work, "assimp_bare_read")
    if not os.path.exists(exe):
        subprocess.check_call(["g++", "-O2", "-o", exe, os.path.join(HERE, "assimp_bare_read.cpp"), "-lassimp"])
    return exe


def write_obj_grid(side, path):
    """The grid of bench/obj_read.cpp: v lines of six decimals, then one quad per f line."""
    with open(path, "w") as out:
        w = out.write
        for r in range(side):
            for c in range(side):
                w("v %.6f %.6f %.6f\n" % (c * 0.1, r * 0.1, 0.05 * ((r * 7 + c * 3) % 11)))
        for r in range(side - 1):
            for c in range(side - 1):
                a = r * side + c + 1
                w("f %d %d %d %d\n" % (a, a + 1, a + side + 1, a + side))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("velmora", nargs="+")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--sizes", default="317,700,1000")
    parser.add_argument("--dir", default=os.path.join(tempfile.gettempdir(), "velmora-open-bench"))
    parser.add_argument("--obj", action="store_true", help="OBJ grids (v and f lines) instead of .x")
    args = parser.parse_args()
    os.makedirs(args.dir, exist_ok=True)
    reader = assimp_reader(args.dir)
    env = dict(os.environ, LIBGL_ALWAYS_SOFTWARE="1", QT_QPA_PLATFORM="xcb")
    xvfb = ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24"]
    print("%-9s %-8s %9s %9s %9s" % ("vertices", "reader", "wall s", "CPU s", "peak MB"))
    for side in [int(s) for s in args.sizes.split(",")]:
        path = os.path.join(args.dir, "grid%d.%s" % (side, "obj" if args.obj else "x"))
        if not os.path.exists(path):
            if args.obj:
                write_obj_grid(side, path)
            else:
                subprocess.check_call([sys.executable, os.path.join(HERE, "make_xfile.py"), str(side), str(side), path])
        names = ["velmora"] if len(args.velmora) == 1 else ["velmora%d" % (k + 1) for k in range(len(args.velmora))]
        runs = {name: [] for name in ["assimp"] + names}
        for _ in range(args.rounds):
            runs["assimp"].append(timed([reader, path]))
            shot = os.path.join(args.dir, "shot%d.png" % side)
            # xvfb-run's own start is not the open's: velmora is timed inside it.
            for name, program in zip(names, args.velmora):
                runs[name].append(timed_inside(xvfb, [program, "--screenshot", shot, path], env))
        medians = {}
        for name, values in runs.items():
            medians[name] = [statistics.median(v[i] for v in values) for i in range(3)]
            print("%-9d %-8s %9.2f %9.2f %9.0f" % (side * side, name, *medians[name]))
        a = medians["assimp"]
        for name in names:
            v = medians[name]
            print("%-9d %-8s %9.2f %9.2f %9.2f   (%s / assimp)" % (side * side, "ratio", v[0] / a[0], v[1] / a[1], v[2] / a[2], name))


def timed_inside(prefix, command, env):
    """Runs COMMAND under /usr/bin/time -v inside PREFIX (xvfb-run) and reads the figures."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as report:
        out = subprocess.run(prefix + ["/usr/bin/time", "-v", "-o", report.name] + command,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        text = open(report.name).read()
    if out.returncode != 0:
        sys.exit("failed: %s\n%s" % (" ".join(command), text[-2000:]))
    wall = re.search(r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): (\S+)", text).group(1)
    seconds = 0.0
    for p in wall.split(":"):
        seconds = seconds * 60 + float(p)
    user = float(re.search(r"User time \(seconds\): (\S+)", text).group(1))
    system = float(re.search(r"System time \(seconds\): (\S+)", text).group(1))
    rss = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", text).group(1))
    return seconds, user + system, rss / 1024.0


if __name__ == "__main__":
    main()
