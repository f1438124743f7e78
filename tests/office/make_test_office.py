#!/usr/bin/env python3
"""The tests' own accounting office: the four source archives, the client drive and a settings
file pointing at them, small and the same bytes for the same arguments.

    make_test_office.py --out DIR [--companies N] [--clients M] [--months K] [--seed S]

Creates under DIR:

  archive/declaratii/<company>/<YYYY.MM>/<form>/...   declarations per form, some as ZIP archives
                                                      (a few entries, some in sub-folders)
  archive/facturi/<company>/<YYYY.MM>/{P,T}/...       e-invoices, incoming and outgoing, some as
                                                      ZIP (xml and signature)
  archive/spv/<company>/<YYYY.MM>/[Mesaje/]...        SPV documents, flat or one folder deep
  archive/etransport/<company>/<YYYY.MM>/...          e-Transport documents
  dest/<client>/03. Contabilitate/                    one folder per client
  config.json                                         the settings (UTF-8, CRLF) for this office

Every company carries a tax identifier (CUI) and has one client folder of the same CUI,
written differently; every tenth has none, and extra clients fill the drive up to M folders.
Some documents and archive entries are named like the program's own temporaries (".~arv..."):
they are documents like any other. The months are the K months up to 2025.06. Python 3 standard
library only; the shared benchmarks have their own, larger generator.
"""

import argparse
import io
import json
import os
import random
import sys
import time
import zipfile

MODULES = ("declaratii", "facturi", "spv", "etransport")
WORDS = ("Alfa", "Beta", "Carpați", "Dunărea", "Făgăraș", "Mureș", "Olt", "Prahova", "Siret",
         "Timiș", "Vâlcea", "Bistrița", "Ștefănești", "Țara", "Codru", "Luncă")
FORMS = ("D100", "D112", "D300", "D394", "D406")
TEMPLATES = {
    "dest_declaratii": "03. Contabilitate\\04. Declaratii ANAF\\{AN_LUNA}",
    "dest_facturi_intrare": "03. Contabilitate\\03. Acte primare\\{AN_LUNA}\\1. Intrari\\1. eFacturi",
    "dest_facturi_iesire": "03. Contabilitate\\03. Acte primare\\{AN_LUNA}\\2. Iesiri\\1. eFacturi",
    "dest_spv": "03. Contabilitate\\05. SPV\\{AN_LUNA}",
    "dest_etransport": "03. Contabilitate\\06. eTransport\\{AN_LUNA}",
}
# Every file's modification time: fixed, so that the office is the same at every generation.
STAMP = time.mktime((2025, 6, 30, 12, 0, 0, 0, 0, -1))
ZIP_TIME = (2025, 6, 30, 12, 0, 0)


class Writer:
    def __init__(self, rng):
        self.rng = rng
        self.files = 0

    def body(self, low=200, high=3000):
        return bytes(self.rng.randrange(256) for _ in range(self.rng.randrange(low, high)))

    def file(self, path, data):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        os.utime(path, (STAMP, STAMP))
        self.files += 1

    def archive(self, path, entries):
        buffer = io.BytesIO()
        with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as z:
            for name, data in entries:
                z.writestr(zipfile.ZipInfo(name, ZIP_TIME), data)
        self.file(path, buffer.getvalue())


def months(count):
    year, month, found = 2025, 6, []
    for _ in range(count):
        found.append("%04d.%02d" % (year, month))
        year, month = (year, month - 1) if month > 1 else (year - 1, 12)
    return list(reversed(found))


def declaratii(w, folder, number):
    for form in w.rng.sample(FORMS, 2):
        stem = "%s_%d" % (form, number)
        if w.rng.random() < 0.4:
            entries = [("%s.pdf" % stem, w.body()), ("recipisa_%s.pdf" % stem, w.body())]
            if w.rng.random() < 0.5:
                entries.append(("anexe/anexa_%s.pdf" % stem, w.body()))
            if number % 5 == 0:
                entries.append((".~arv~anexe/%s.pdf" % stem, w.body()))
            w.archive(os.path.join(folder, form, stem + ".zip"), entries)
        else:
            w.file(os.path.join(folder, form, stem + ".pdf"), w.body())
            w.file(os.path.join(folder, form, stem + ".xml"), w.body(100, 600))
    if number % 7 == 0:
        w.file(os.path.join(folder, ".~arvnota_%d.pdf" % number), w.body())


def facturi(w, folder, number):
    for kind in ("P", "T"):
        for i in range(w.rng.randrange(1, 4)):
            stem = "factura_%d_%s%d" % (number, kind, i)
            if w.rng.random() < 0.3:
                w.archive(os.path.join(folder, kind, stem + ".zip"),
                          [(stem + ".xml", w.body(100, 800)),
                           ("semnatura_" + stem + ".xml", w.body(100, 300))])
            else:
                w.file(os.path.join(folder, kind, stem + ".pdf"), w.body())


def flat(w, folder, number, prefix):
    for i in range(w.rng.randrange(1, 4)):
        sub = "Mesaje" if w.rng.random() < 0.3 else ""
        w.file(os.path.join(folder, sub, "%s_%d_%d.pdf" % (prefix, number, i)), w.body())


def settings(out):
    cfg = {"version": "2.1.8", "first_run": False}
    for module in MODULES:
        cfg["folder_" + module] = os.path.join(out, "archive", module)
    cfg["folder_dest"] = os.path.join(out, "dest")
    cfg.update(TEMPLATES)
    for module in MODULES:
        cfg["luna_minima_" + module] = ""
    for module in MODULES:
        cfg["log_" + module] = os.path.join(out, "logs", "log_%s.txt" % module)
    for module in MODULES:
        cfg["sync_" + module] = True
    cfg.update(sync_interval=900, start_with_windows=False, start_delay_minutes=5,
               start_minimized=False)
    return cfg


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--out", required=True)
    ap.add_argument("--companies", type=int, default=20)
    ap.add_argument("--clients", type=int, default=40)
    ap.add_argument("--months", type=int, default=4)
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args(argv)
    rng = random.Random(args.seed)
    w = Writer(rng)
    out = os.path.abspath(args.out)
    os.makedirs(os.path.join(out, "logs"), exist_ok=True)

    clients = []
    for number in range(1, args.companies + 1):
        cui = "%d" % (10000000 + number)
        name = "%s %s" % (WORDS[number % len(WORDS)], WORDS[(number // len(WORDS)) % len(WORDS)])
        company = "%s SRL %s" % (name, cui)
        if number % 10 != 0:
            clients.append("%s S.R.L. %s" % (name.upper(), cui))
        for month in months(args.months):
            declaratii(w, os.path.join(out, "archive", "declaratii", company, month), number)
            facturi(w, os.path.join(out, "archive", "facturi", company, month), number)
            if number % 2 == 0:
                flat(w, os.path.join(out, "archive", "spv", company, month), number, "mesaj")
            if number % 3 == 0:
                flat(w, os.path.join(out, "archive", "etransport", company, month), number, "UIT")
    for extra in range(len(clients), args.clients):
        clients.append("CLIENT FARA SURSA %d SRL %d" % (extra, 20000000 + extra))
    for client in clients:
        os.makedirs(os.path.join(out, "dest", client, "03. Contabilitate"), exist_ok=True)
    for module in MODULES:
        os.makedirs(os.path.join(out, "archive", module), exist_ok=True)

    text = json.dumps(settings(out), indent=4, ensure_ascii=False).replace("\n", "\r\n")
    with open(os.path.join(out, "config.json"), "wb") as f:
        f.write(text.encode("utf-8"))
    print("make_test_office: %d files, %d client folders in %s" % (w.files, len(clients), out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
