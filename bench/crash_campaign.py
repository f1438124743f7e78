#!/usr/bin/env python3
"""Crash campaign: arvesto-sync killed with SIGKILL at random moments must lose nothing.

    bench/crash_campaign.py [--kills N] [--seed S] [--work DIR] [--companies C] [--months M]
                            [--workers W]

Generates a small office with make_office.py (and a few archives of many entries in
sub-folders), syncs a copy of its client drive once without
interruption (the reference), then on a second copy starts `arvesto-sync once` again and
again, each run killed with SIGKILL after a random delay (seeded; the seed is printed), until
N runs have been killed; a run that ends before its kill is not counted. Every run, the
reference's too, works on W companies at once (`once --workers W`; default: the automatic
count). Then one run goes to
completion, and the two client drives are compared:

  missing      documents of the reference not there
  wrong        there with other content
  truncated    there, shorter, and the start of the reference's content
  temporaries  temporary files or staging folders left (names beginning with ".~arv")
  extra        documents there that the reference does not have

All five must be 0; the exit status is 1 otherwise (2 on a usage or setup error). The delay
of a kill is drawn between 0 and the length of the last run that ended by itself, so that the
kills keep falling inside runs as the drive fills up.

Environment: ARVESTO_BUILD (build folder, default build), MAKE_OFFICE (the generator,
default ../shared/bench/make_office.py beside the repository).
"""

import argparse
import json
import os
import random
import shutil
import signal
import subprocess
import sys
import time
import zipfile

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MODULES = ("declaratii", "facturi", "spv", "etransport")
MARKER = b".~arv"


def setup_error(text):
    print("crash_campaign: " + text, file=sys.stderr)
    sys.exit(2)


def write_settings(office, appdata, dest, logs):
    """The office's settings, pointed at `dest` and `logs`, as the data folder's config.json."""
    with open(os.path.join(office, "config.json"), encoding="utf-8") as f:
        cfg = json.load(f)
    cfg["folder_dest"] = dest
    for module in MODULES:
        cfg["log_" + module] = os.path.join(logs, "log_%s.txt" % module)
    folder = os.path.join(appdata, "Arvesto")
    os.makedirs(folder, exist_ok=True)
    os.makedirs(logs, exist_ok=True)
    text = json.dumps(cfg, indent=4, ensure_ascii=False).replace("\n", "\r\n")
    with open(os.path.join(folder, "config.json"), "wb") as f:
        f.write(text.encode("utf-8"))


def add_annex_archives(office, rng_office, count=6, entries=120):
    """Archives of many entries in sub-folders, in the last month of some companies: the
    generator's archives hold two or three files each, so a kill would seldom land inside one."""
    declaratii = os.path.join(office, "archive", "declaratii")
    companies = sorted(d for d in os.listdir(declaratii)
                       if os.path.isdir(os.path.join(declaratii, d)))[:count]
    for number, company in enumerate(companies):
        months = sorted(m for m in os.listdir(os.path.join(declaratii, company))
                        if os.path.isdir(os.path.join(declaratii, company, m)))
        if not months:
            continue
        path = os.path.join(declaratii, company, months[-1], "ANEXE_%d.zip" % number)
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
            archive.writestr("anexe/", b"")
            for i in range(entries):
                body = bytes(rng_office.randrange(256) for _ in range(2048))
                archive.writestr("anexe/%02d/anexa_%03d.pdf" % (i % 8, i), body)


def start(cli, appdata, workers):
    env = dict(os.environ, APPDATA=appdata)
    command = [cli, "once"] + (["--workers", str(workers)] if workers else [])
    return subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)


def run_to_end(cli, appdata, workers):
    began = time.monotonic()
    code = start(cli, appdata, workers).wait()
    return code, time.monotonic() - began


def is_temporary(name):
    return name[:len(MARKER)].lower() == MARKER


def tree(root):
    """Files under `root` (relative paths as bytes, to their contents), and the temporaries."""
    files, temporaries = {}, []
    root_b = os.fsencode(root)
    for folder, dirs, names in os.walk(root_b):
        relative = os.path.relpath(folder, root_b)
        for name in dirs:
            if is_temporary(name):
                temporaries.append(os.path.join(relative, name))
        for name in names:
            path = os.path.join(folder, name)
            key = os.path.normpath(os.path.join(relative, name))
            if is_temporary(name) or any(is_temporary(p) for p in key.split(b"/")):
                temporaries.append(key)
                continue
            with open(path, "rb") as f:
                files[key] = f.read()
    return files, temporaries


def compare(reference, crashed):
    ref_files, _ = tree(reference)
    got_files, temporaries = tree(crashed)
    counts = {"missing": [], "wrong": [], "truncated": [], "temporaries": temporaries,
              "extra": []}
    for key, content in ref_files.items():
        got = got_files.get(key)
        if got is None:
            counts["missing"].append(key)
        elif got != content:
            short = len(got) < len(content) and content.startswith(got)
            counts["truncated" if short else "wrong"].append(key)
    counts["extra"] = [key for key in got_files if key not in ref_files]
    return counts


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--kills", type=int, default=100, help="runs killed (default 100)")
    ap.add_argument("--seed", type=int, default=None, help="seed of the kill delays (default: random)")
    ap.add_argument("--work", default=None, help="working folder (default: a fresh one in /tmp)")
    ap.add_argument("--companies", type=int, default=20, help="companies of the office (default 20)")
    ap.add_argument("--months", type=int, default=4, help="months per company (default 4)")
    ap.add_argument("--workers", type=int, default=None,
                    help="companies worked on at once (default: the automatic count)")
    args = ap.parse_args()

    build = os.environ.get("ARVESTO_BUILD", os.path.join(REPO, "build"))
    cli = os.path.join(build, "bin", "arvesto-sync")
    make_office = os.environ.get("MAKE_OFFICE",
                                 os.path.join(REPO, "..", "shared", "bench", "make_office.py"))
    if not os.access(cli, os.X_OK):
        setup_error(cli + " not built (cmake --preset default && cmake --build --preset default)")
    if not os.path.isfile(make_office):
        setup_error("no office generator at %s (set MAKE_OFFICE)" % make_office)
    seed = args.seed if args.seed is not None else random.SystemRandom().randrange(1 << 31)
    rng = random.Random(seed)
    print("crash_campaign: seed %d, %d kills" % (seed, args.kills), flush=True)

    work = args.work or os.path.join("/tmp", "arvesto-crash-campaign-%d" % os.getpid())
    if os.path.exists(work):
        shutil.rmtree(work)
    office = os.path.join(work, "office")
    os.makedirs(work)
    subprocess.run([sys.executable, make_office, "--out", office, "--companies",
                    str(args.companies), "--clients", str(args.companies * 2), "--months",
                    str(args.months), "--seed", "1"], check=True, stdout=subprocess.DEVNULL)
    pristine = os.path.join(office, "dest")
    add_annex_archives(office, rng_office=random.Random(1))

    reference = os.path.join(work, "reference")
    shutil.copytree(pristine, reference, symlinks=True)
    write_settings(office, os.path.join(work, "appdata-reference"), reference,
                   os.path.join(work, "logs-reference"))
    ref_code, first_length = run_to_end(cli, os.path.join(work, "appdata-reference"),
                                         args.workers)

    crashed = os.path.join(work, "crashed")
    shutil.copytree(pristine, crashed, symlinks=True)
    appdata = os.path.join(work, "appdata-crashed")
    write_settings(office, appdata, crashed, os.path.join(work, "logs-crashed"))

    kills, ended, last_length = 0, 0, first_length
    while kills < args.kills:
        delay = rng.uniform(0, last_length)
        began = time.monotonic()
        process = start(cli, appdata, args.workers)
        try:
            process.wait(timeout=delay)
            ended += 1
            last_length = max(time.monotonic() - began, 0.005)
        except subprocess.TimeoutExpired:
            process.send_signal(signal.SIGKILL)
            process.wait()
            kills += 1
    final_code, _ = run_to_end(cli, appdata, args.workers)

    counts = compare(reference, crashed)
    print("crash_campaign: reference run %.2f s (exit %d), %d runs killed, %d ended before their "
          "kill, final run exit %d" % (first_length, ref_code, kills, ended, final_code))
    failed = final_code != ref_code
    for kind in ("missing", "wrong", "truncated", "temporaries", "extra"):
        found = counts[kind]
        print("  %-12s %d" % (kind, len(found)))
        for key in sorted(found)[:10]:
            print("      " + os.fsdecode(key))
        failed = failed or bool(found)
    if failed:
        print("crash_campaign: FAILED (seed %d; the drives stay in %s)" % (seed, work))
        return 1
    shutil.rmtree(work)
    print("crash_campaign: nothing lost")
    return 0


if __name__ == "__main__":
    sys.exit(main())
