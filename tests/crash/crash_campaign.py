#!/usr/bin/env python3
"""Crash campaign: arvesto-sync killed with SIGKILL at random moments must lose nothing, and
two runs on one client drive must not either.

    tests/crash/crash_campaign.py [--kills N] [--seed S] [--work DIR] [--companies C] [--months M]
                                  [--workers W] [--single-kills K] [--pc-kills P]

Generates a small office (tests/office/make_test_office.py, and a few archives of many entries
in sub-folders), syncs a copy of its client drive once without
interruption (the reference), then on a second copy starts `arvesto-sync once` again and
again, each run killed with SIGKILL after a random delay (seeded; the seed is printed), until
N runs have been killed; a run that ends before its kill is not counted. Every run, the
reference's too, works on W companies at once (`once --workers W`; default: the automatic
count). Then one run goes to
completion, and the two client drives are compared:

  missing        documents of the reference not there
  wrong          there with other content
  truncated      there, shorter, and the start of the reference's content
  part-unpacked  folders there holding only part of what the reference's hold
  temporaries    temporary files or staging folders left (names beginning with ".~arv" that
                 the reference does not have: documents may be named so too)
  extra          documents there that the reference does not have

Two more of an office's bad days follow, each on a fresh copy and compared the same way:

  together  two runs started at once with two data folders on one client drive, then one run
            alone: one of the two must say that the other holds the drive's lock
  holder    a run killed with SIGKILL while it holds the lock (at a seeded moment after the
            lock appears), then one run that must take the lock over at once (the holder's
            process is gone from this computer) and complete

Then the logs: for each of 1, 8 and 64 workers, K first syncs of fresh copies,
each killed once with SIGKILL at a seeded moment and then run to the end, must log every
"Copiat"/"Extras" entry of an uninterrupted run at those workers exactly once (time stamps
aside), and `arvesto-sync stats` must count what it counts:

  unlogged       entries of the uninterrupted run's log that no log holds
  twice          entries that the logs hold more often than the uninterrupted run's
  stats          `stats --period Toate --json` totals that differ

and, P times, a first sync killed at a seeded moment, then one of another computer (another data
folder) on the same drive to the end, then the first computer's again, whose replay of its
journal must log only what it copied itself: every entry of an uninterrupted run must be in the
two computers' logs together exactly once ("logged by both", "by neither").

Every count must be 0; the exit status is 1 otherwise (2 on a usage or setup error). The delay
of a kill is drawn between 0 and the length of the last run that ended by itself, so that the
kills keep falling inside runs as the drive fills up.

Environment: ARVESTO_BUILD (build folder, default build), MAKE_OFFICE (another generator with
the same arguments, such as the shared benchmarks' make_office.py).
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

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
MODULES = ("declaratii", "facturi", "spv", "etransport")
MARKER = b".~arv"
LOCK_FILE = ".arvesto-lock"
LOCK_BUSY = "Destinația este folosită de"
# The longest a killed holder may keep the office waiting: its process is gone from this
# computer, so the next run takes the lock at once; this bound only keeps a hang from passing.
TAKEOVER_BOUND = 42.0
KINDS = ("missing", "wrong", "truncated", "part-unpacked", "temporaries", "extra")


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


def start(cli, appdata, workers, output=subprocess.DEVNULL):
    env = dict(os.environ, APPDATA=appdata)
    command = [cli, "once"] + (["--workers", str(workers)] if workers else [])
    return subprocess.Popen(command, env=env, stdout=output, stderr=subprocess.DEVNULL)


def run_to_end(cli, appdata, workers):
    began = time.monotonic()
    code = start(cli, appdata, workers).wait()
    return code, time.monotonic() - began


def is_temporary(name):
    return name[:len(MARKER)].lower() == MARKER


def tree(root):
    """Files under `root` (relative paths as bytes, to their contents) and every folder."""
    files, folders = {}, set()
    root_b = os.fsencode(root)
    for folder, dirs, names in os.walk(root_b):
        relative = os.path.relpath(folder, root_b)
        for name in dirs:
            folders.add(os.path.normpath(os.path.join(relative, name)))
        for name in names:
            if name == os.fsencode(LOCK_FILE):
                continue
            with open(os.path.join(folder, name), "rb") as f:
                files[os.path.normpath(os.path.join(relative, name))] = f.read()
    return files, folders


def temporaries_of(files, folders, ref_files, ref_folders):
    """Paths with a part named like a temporary that the reference does not have."""
    found = []
    for key in list(files) + sorted(folders):
        if key in ref_files or key in ref_folders:
            continue
        if any(is_temporary(p) for p in key.split(b"/")):
            found.append(key)
    # A temporary folder's content is the folder's own finding.
    return [k for k in found if not any(k.startswith(o + b"/") for o in found if o != k)]


def compare(reference, crashed):
    ref_files, ref_folders = tree(reference)
    got_files, got_folders = tree(crashed)
    temporaries = temporaries_of(got_files, got_folders, ref_files, ref_folders)
    counts = {kind: [] for kind in KINDS}
    counts["temporaries"] = temporaries
    for key, content in ref_files.items():
        got = got_files.get(key)
        if got is None:
            counts["missing"].append(key)
        elif got != content:
            short = len(got) < len(content) and content.startswith(got)
            counts["truncated" if short else "wrong"].append(key)
    counts["extra"] = [key for key in got_files if key not in ref_files and
                       not any(key.startswith(t + b"/") or key == t for t in temporaries)]
    # A folder there that holds some, not all, of the reference's files under it: an archive
    # left part-unpacked under its own name.
    missing = set(counts["missing"])
    for folder in sorted(ref_folders & got_folders):
        under = [k for k in ref_files if k.startswith(folder + b"/")]
        lost = [k for k in under if k in missing]
        if lost and len(lost) < len(under) and os.path.dirname(folder) not in counts[
                "part-unpacked"]:
            counts["part-unpacked"].append(folder)
    counts["part-unpacked"] = [f for f in counts["part-unpacked"] if not any(
        f.startswith(o + b"/") for o in counts["part-unpacked"] if o != f)]
    return counts


COPY_WORDS = ("] Copiat: ", "] Extras: ")


def logged_copies(logs):
    """The "Copiat"/"Extras" entries of every log in `logs` (rotated ones too), time stamps
    aside, each with how often."""
    counts = {}
    for name in sorted(os.listdir(logs)):
        with open(os.path.join(logs, name), "rb") as f:
            text = f.read().decode("utf-8", "replace")
        for line in text.split("\r\n"):
            entry = line[22:] if line.startswith("[") else line
            if any(word in entry for word in COPY_WORDS):
                counts[entry] = counts.get(entry, 0) + 1
    return counts


def stats_totals(cli, appdata):
    """The totals of `stats`: over all, per module and per company (its latest entries, stamped,
    left aside)."""
    env = dict(os.environ, APPDATA=appdata)
    output = subprocess.run([cli, "stats", "--period", "Toate", "--json"], env=env,
                            capture_output=True, check=False).stdout
    if not output:
        return None
    totals = json.loads(output.decode("utf-8"))
    return {key: value for key, value in totals.items() if key != "recent"}


def single_kills(cli, work, office, pristine, rng, trials):
    """For each worker count, first syncs killed once and then run to the end: their logs
    against an uninterrupted run's. Answers whether any failed."""
    failed = False
    for workers in (1, 8, 64):
        drive, (appdata,) = fresh_drive(work, office, pristine, "logref-%d" % workers, ("a",))
        logs = os.path.join(work, "logs-logref-%d-a" % workers)
        _, length = run_to_end(cli, appdata, workers)
        reference, reference_stats = logged_copies(logs), stats_totals(cli, appdata)
        shutil.rmtree(drive)
        figures = []
        for trial in range(trials):
            name = "single-%d-%d" % (workers, trial)
            drive, (appdata,) = fresh_drive(work, office, pristine, name, ("a",))
            logs = os.path.join(work, "logs-%s-a" % name)
            process = start(cli, appdata, workers)
            try:
                process.wait(timeout=rng.uniform(0, length))
            except subprocess.TimeoutExpired:
                process.send_signal(signal.SIGKILL)
                process.wait()
            run_to_end(cli, appdata, workers)
            got = logged_copies(logs)
            unlogged = sum(max(n - got.get(e, 0), 0) for e, n in reference.items())
            twice = sum(max(n - reference.get(e, 0), 0) for e, n in got.items())
            stats_differ = int(stats_totals(cli, appdata) != reference_stats)
            figures.append((unlogged, twice, stats_differ))
            if unlogged or twice or stats_differ:
                failed = True
                print("      %s: unlogged %d, twice %d, stats %s" % (name, unlogged, twice,
                                                                    "differ" if stats_differ
                                                                    else "equal"))
            else:
                shutil.rmtree(drive)
        print("crash_campaign: logs at %d workers: %d entries, %d kills; unlogged %d, twice %d, "
              "stats differ %d" % (workers, sum(reference.values()), trials,
                                   sum(f[0] for f in figures), sum(f[1] for f in figures),
                                   sum(f[2] for f in figures)), flush=True)
    return failed


def killed_then_other(cli, work, office, pristine, rng, trials):
    """Two computers on one drive: the first killed at a seeded moment, the second synced to
    the end, then the first again, whose replay must not log the second's copies as its own.
    Answers whether any failed."""
    drive, (appdata,) = fresh_drive(work, office, pristine, "pcref", ("a",))
    _, length = run_to_end(cli, appdata, None)
    reference = logged_copies(os.path.join(work, "logs-pcref-a"))
    shutil.rmtree(drive)
    both, unlogged = 0, 0
    for trial in range(trials):
        name = "pc-%d" % trial
        drive, (first, second) = fresh_drive(work, office, pristine, name, ("a", "b"))
        process = start(cli, first, None)
        try:
            process.wait(timeout=rng.uniform(0, length / 2))
        except subprocess.TimeoutExpired:
            process.send_signal(signal.SIGKILL)
            process.wait()
        run_to_end(cli, second, None)
        run_to_end(cli, first, None)
        got = [logged_copies(os.path.join(work, "logs-%s-%s" % (name, data))) for data in "ab"]
        both += sum(max(got[0].get(e, 0) + got[1].get(e, 0) - n, 0) for e, n in reference.items())
        unlogged += sum(max(n - got[0].get(e, 0) - got[1].get(e, 0), 0)
                        for e, n in reference.items())
        shutil.rmtree(drive)
    print("crash_campaign: two computers, the first killed: %d entries, %d kills; logged by both "
          "%d, by neither %d" % (sum(reference.values()), trials, both, unlogged), flush=True)
    return both > 0 or unlogged > 0


def report(name, counts):
    """Prints the counts; answers whether any is not 0."""
    failed = False
    print("crash_campaign: %s" % name)
    for kind in KINDS:
        found = counts[kind]
        print("  %-14s %d" % (kind, len(found)))
        for key in sorted(found)[:10]:
            print("      " + os.fsdecode(key))
        failed = failed or bool(found)
    return failed


def fresh_drive(work, office, pristine, name, data_folders):
    """A copy of the pristine client drive with one data folder for each name given."""
    drive = os.path.join(work, name)
    shutil.copytree(pristine, drive, symlinks=True)
    appdatas = []
    for data in data_folders:
        appdata = os.path.join(work, "appdata-%s-%s" % (name, data))
        write_settings(office, appdata, drive, os.path.join(work, "logs-%s-%s" % (name, data)))
        appdatas.append(appdata)
    return drive, appdatas


def two_runs_together(cli, work, office, pristine, reference, workers):
    """Two runs started at once on one drive, then one alone; answers whether it failed."""
    drive, (first, second) = fresh_drive(work, office, pristine, "together", ("a", "b"))
    runs = [start(cli, appdata, workers, subprocess.PIPE) for appdata in (first, second)]
    outputs = [run.communicate()[0].decode("utf-8", "replace") for run in runs]
    codes = [run.returncode for run in runs]
    refused = [LOCK_BUSY in text for text in outputs]
    alone_code, _ = run_to_end(cli, first, workers)
    print("crash_campaign: together: exits %d and %d, %d of them reported the lock; "
          "the run alone exit %d" % (codes[0], codes[1], sum(refused), alone_code))
    failed = report("together", compare(reference, drive))
    # The one refused exits 1; the other, like the run alone, 0.
    if sorted(zip(refused, codes)) != [(False, 0), (True, 1)]:
        print("crash_campaign: together: one run must report the lock and exit 1, the other 0")
        failed = True
    return failed or alone_code != 0


def killed_holder(cli, work, office, pristine, reference, workers, rng, first_length):
    """A holder killed with SIGKILL, then one run that takes over; answers whether it failed."""
    drive, (appdata,) = fresh_drive(work, office, pristine, "holder", ("a",))
    lock = os.path.join(drive, LOCK_FILE)
    holder = start(cli, appdata, workers)
    began = time.monotonic()
    while not os.path.exists(lock) and holder.poll() is None and time.monotonic() - began < 60:
        time.sleep(0.001)
    time.sleep(rng.uniform(0, first_length / 4))
    held = os.path.exists(lock) and holder.poll() is None
    holder.send_signal(signal.SIGKILL)
    holder.wait()
    left = os.path.exists(lock)
    began = time.monotonic()
    taker = start(cli, appdata, workers, subprocess.PIPE)
    output = taker.communicate()[0].decode("utf-8", "replace")
    length = time.monotonic() - began
    print("crash_campaign: holder: killed while holding the lock: %s, its lock left: %s; the "
          "next run exit %d after %.2f s (bound %.0f s)%s"
          % (held, left, taker.returncode, length, TAKEOVER_BOUND,
             ", reported the lock" if LOCK_BUSY in output else ""))
    failed = report("holder", compare(reference, drive))
    return (failed or not held or LOCK_BUSY in output or taker.returncode != 0 or
            length > TAKEOVER_BOUND)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--kills", type=int, default=100, help="runs killed (default 100)")
    ap.add_argument("--seed", type=int, default=None, help="seed of the kill delays (default: random)")
    ap.add_argument("--work", default=None, help="working folder (default: a fresh one in /tmp)")
    ap.add_argument("--companies", type=int, default=20, help="companies of the office (default 20)")
    ap.add_argument("--months", type=int, default=4, help="months per company (default 4)")
    ap.add_argument("--workers", type=int, default=None,
                    help="companies worked on at once (default: the automatic count)")
    ap.add_argument("--single-kills", type=int, default=5,
                    help="first syncs killed once, per worker count, for the logs (default 5)")
    ap.add_argument("--pc-kills", type=int, default=3,
                    help="first syncs killed before another computer syncs (default 3)")
    args = ap.parse_args()

    build = os.environ.get("ARVESTO_BUILD", os.path.join(REPO, "build"))
    cli = os.path.join(build, "bin", "arvesto-sync")
    make_office = os.environ.get("MAKE_OFFICE",
                                 os.path.join(REPO, "tests", "office", "make_test_office.py"))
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

    print("crash_campaign: reference run %.2f s (exit %d), %d runs killed, %d ended before their "
          "kill, final run exit %d" % (first_length, ref_code, kills, ended, final_code))
    failed = report("killed runs", compare(reference, crashed)) or final_code != ref_code
    failed = two_runs_together(cli, work, office, pristine, reference, args.workers) or failed
    failed = killed_holder(cli, work, office, pristine, reference, args.workers, rng,
                           first_length) or failed
    failed = single_kills(cli, work, office, pristine, rng, args.single_kills) or failed
    failed = killed_then_other(cli, work, office, pristine, rng, args.pc_kills) or failed
    if failed:
        print("crash_campaign: FAILED (seed %d; the drives stay in %s)" % (seed, work))
        return 1
    shutil.rmtree(work)
    print("crash_campaign: nothing lost")
    return 0


if __name__ == "__main__":
    sys.exit(main())
