#!/usr/bin/env python3
"""Measures the packers of the article "Tömörítők tesztje" on the sample issue's own files and
prints the article's tables (Hungarian number format, box characters as the article uses them).

Run by hand, after building the issue (a release build: the programs are measured stripped):
    issue/tomori/measure.py build/release/issue06 [RUNS]

The packers come from Debian's archive and are not needed by the build:
    apt-get install zip unzip arj jlha-utils lhasa ncompress gzip
(jlha-utils packs LHA archives, lhasa unpacks them.) They write the formats of the DOS packers
the article names. A packer that is missing is left out of the tables and named on standard
error.

Every archive is unpacked again and compared with the original byte for byte. Sizes are the
archive files' sizes, headers included. Speeds are ratios against PKZIP's normal setting in the
same run: the smallest of RUNS timings of packing the whole material at once, less the packer's
own start-up (the smallest time of packing a one-byte file). LHA's packing time is not printed:
our LHA runs on a Java machine, and its time swings by a factor of two between runs.

The article store km06.tad holds this article too, so its packed sizes move a little with
every rewrite of the article.

    issue/tomori/measure.py --check ISSUE_DIR ARTICLE
checks, without any packer, that the article's table of the material ("A tesztanyag") still
gives the sizes of the issue's data files, that its total is the sum of its rows, and that
the raw size in the floppy table is that total (make test runs it). The programs are checked
too when the issue is a build without sanitizers (a release build); make test's own build has
other programs, so there only their count is checked.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

ISSUE = "build/release/issue06"
RUNS = 9

PICTURES = ["alap2.mek", "napos.mek", "ejjel.mek", "kmlogo.mek", "garfield.mek", "tudhat.tad",
            "totalagr.pcx", "eyeunivr.pcx", "metal.pcx", "evildick.pcx", "naga.pcx",
            "painupgr.pcx", "smok.pcx", "riptide.pcx", "Dryp256.pic", "Cicl256.pic"]
STORE = ["km06.tad"]
PROGRAMS = ["kolibrimag", "krg.prg", "durudare.v6"]


def kinds(names):
    """The rows of the material's table: label, kind, the files."""
    return [("*.mek", "kép", [n for n in names if n.endswith(".mek")]),
            ("tudhat.tad", "kép", [n for n in names if n == "tudhat.tad"]),
            ("*.pcx", "kép", [n for n in names if n.endswith(".pcx")]),
            ("*.pic", "kép", [n for n in names if n.endswith(".pic")]),
            ("km06.tad", "cikk", [n for n in names if n == "km06.tad"]),
            ("programok", "program", [n for n in names if n in PROGRAMS])]


def stripped(path, into):
    """The program as it goes on the disk, without the build's debugging notes."""
    copy = os.path.join(into, os.path.basename(path))
    shutil.copy(path, copy)
    if shutil.which("strip"):
        subprocess.run(["strip", "--strip-all", copy], stderr=subprocess.DEVNULL)
    return copy


def program_bytes(issue):
    """The programs' size as measured, or None for a build with sanitizers (make test's), whose
    programs are not those the article measured."""
    total = 0
    with tempfile.TemporaryDirectory(prefix="packers-prg-") as tmp:
        for n in PROGRAMS:
            path = os.path.join(issue, n)
            with open(path, "rb") as f:
                if b"__asan_init" in f.read():
                    return None
            total += os.path.getsize(stripped(path, tmp))
    return total


def check(issue, article):
    """The article's uncompressed sizes against the issue's files; returns the faults."""
    with open(article, encoding="utf-8") as f:
        lines = f.read().split("\n")
    cells = {}
    raw = None
    for line in lines:
        parts = [p.strip() for p in line.split("│")[1:-1]]
        if len(parts) == 4 and re.fullmatch(r"\d+", parts[1]) and re.fullmatch(r"[\d ]+", parts[2]):
            cells[parts[0]] = (int(parts[1]), int(parts[2].replace(" ", "")))
        if len(parts) == 7 and parts[0] == "nyers":
            raw = int(parts[1].replace(" ", ""))
    faults = []
    names = PICTURES + STORE + PROGRAMS
    missing = [n for n in names if not os.path.exists(os.path.join(issue, n))]
    if missing:
        return [f"{issue}: no {' '.join(missing)}"]
    total = 0
    for label, _, files in kinds(names):
        if label not in cells:
            faults.append(f"the material's table has no row {label}")
            continue
        count, size = cells[label]
        total += size
        if count != len(files):
            faults.append(f"{label}: the article counts {count} files, the issue has {len(files)}")
        if label == "programok":
            actual = program_bytes(issue)
            if actual is None:
                continue
        else:
            actual = sum(os.path.getsize(os.path.join(issue, n)) for n in files)
        if size != actual:
            faults.append(f"{label}: the article says {num(size)} bytes, the files are {num(actual)}")
    if "Összesen" not in cells:
        faults.append("the material's table has no total")
    else:
        count, size = cells["Összesen"]
        if size != total or count != len(names):
            faults.append(f"Összesen: {count} files, {num(size)} bytes, the rows add up to "
                          f"{len(names)} and {num(total)}")
        if raw != size:
            faults.append(f"the floppy table's raw size {raw} is not the total {num(size)}")
    return faults


def run(cmd, cwd, stdout=subprocess.DEVNULL):
    subprocess.run(cmd, cwd=cwd, stdout=stdout, stderr=subprocess.DEVNULL, check=True,
                   shell=isinstance(cmd, str))


def stream(tool, level):
    """A packer of one stream (compress, gzip, bzip2): the material as one tar file."""
    def pack(files, out, cwd):
        names = " ".join(files)
        if len(files) == 1:
            run(f"{tool} {level} -c {names} > {out}", cwd)
        else:
            run(f"tar --mtime=@0 --owner=0 --group=0 --numeric-owner -cf - {names}"
                f" | {tool} {level} -c > {out}", cwd)

    def unpack(archive, files, cwd):
        if len(files) == 1:
            run(f"{tool} -dc {archive} > {files[0]}", cwd)
        else:
            run(f"{tool} -dc {archive} | tar -xf -", cwd)
    return pack, unpack


def zip_(level):
    return (lambda files, out, cwd: run(["zip", "-q", "-X", level, out] + files, cwd),
            lambda archive, files, cwd: run(["unzip", "-q", "-o", archive], cwd))


def arj(method):
    return (lambda files, out, cwd: run(["arj", "a", method, "-y", out] + files, cwd),
            lambda archive, files, cwd: run(["arj", "e", "-y", archive], cwd))


def lha(method):
    return (lambda files, out, cwd: run(["jlha", "aq" + method, out] + files, cwd),
            lambda archive, files, cwd: run(["lhasa", "-xq", archive], cwd))


# Name in the tables (the DOS program's own switches), archive suffix, the program that must be
# there, pack and unpack. The formats are those of the DOS packers of 1997: PKZIP 2.04g, ARJ
# 2.50a, LHA 2.13 (lh5), compress and gzip 1.2.4; the tools here write the same formats.
PACKERS = [
    ("PKZIP -ex", "zip", "zip", *zip_("-9")),
    ("PKZIP", "zip", "zip", *zip_("-6")),
    ("PKZIP -es", "zip", "zip", *zip_("-1")),
    ("ARJ -m1", "arj", "arj", *arj("-m1")),
    ("ARJ -m3", "arj", "arj", *arj("-m3")),
    ("ARJ -m4", "arj", "arj", *arj("-m4")),
    ("LHA", "lzh", "jlha", *lha("o5")),
    ("compress", "Z", "compress", *stream("compress", "-b16")),
    ("compr.-b12", "Z", "compress", *stream("compress", "-b12")),
    ("gzip -9", "gz", "gzip", *stream("gzip", "-9 -n")),
    ("gzip -1", "gz", "gzip", *stream("gzip", "-1 -n")),
]
# The one setting of each family in the per-file table.
MAIN = ["PKZIP -ex", "ARJ -m1", "LHA", "compress", "gzip -9"]
# The reference of every time.
REFERENCE = "PKZIP"


def num(n):
    """1234567 -> '1 234 567'."""
    s = str(n)
    groups = []
    while s:
        groups.insert(0, s[-3:])
        s = s[:-3]
    return " ".join(groups)


def dec(x, places=1):
    return f"{x:.{places}f}".replace(".", ",")


def table(header, rows, widths, align):
    """A box table; header cells are coloured with » «, which take no room on the screen."""
    def line(left, mid, right):
        return left + mid.join("─" * (w + 2) for w in widths) + right

    def cells(values, colour):
        out = []
        for v, w, a in zip(values, widths, align):
            text = f"»{v}«" if colour and v else v
            pad = w - len(v)
            if a == "r":
                out.append(" " + " " * pad + text + " ")
            elif a == "c":
                out.append(" " + " " * (pad // 2) + text + " " * (pad - pad // 2) + " ")
            else:
                out.append(" " + text + " " * pad + " ")
        return "│" + "│".join(out) + "│"
    lines = [line("┌", "┬", "┐"), cells(header, True), line("├", "┼", "┤")]
    for r in rows:
        lines.append(line("├", "┼", "┤") if r is None else cells(r, False))
    lines.append(line("└", "┴", "┘"))
    return "\n".join(lines)


class Bench:
    def __init__(self, material):
        self.material = material  # name -> path
        self.tmp = tempfile.mkdtemp(prefix="packers-")
        self.work = os.path.join(self.tmp, "w")

    def fresh(self, files):
        shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(self.work)
        for f in files:
            shutil.copy(self.material[f], os.path.join(self.work, f))

    def measure(self, packer, files, timed=False):
        """Packs files into one archive; returns its size (and the best pack time)."""
        name, suffix, _, pack, unpack = packer
        out = os.path.join(self.tmp, "out." + suffix)
        best = None
        for _ in range(RUNS if timed else 1):
            self.fresh(files)
            if os.path.exists(out):
                os.remove(out)
            start = time.perf_counter()
            pack(files, out, self.work)
            spent = time.perf_counter() - start
            best = spent if best is None else min(best, spent)
        size = os.path.getsize(out)
        # Back again: every byte must come out as it went in.
        shutil.rmtree(self.work)
        os.makedirs(self.work)
        unpack_best = None
        for _ in range(RUNS if timed else 1):
            for f in os.listdir(self.work):
                os.remove(os.path.join(self.work, f))
            start = time.perf_counter()
            unpack(out, files, self.work)
            spent = time.perf_counter() - start
            unpack_best = spent if unpack_best is None else min(unpack_best, spent)
        for f in files:
            with open(os.path.join(self.work, f), "rb") as a, open(self.material[f], "rb") as b:
                if a.read() != b.read():
                    sys.exit(f"{name}: {f} came back changed")
        return size, best, unpack_best


def main():
    missing = sorted({p[2] for p in PACKERS if not shutil.which(p[2])})
    for tool in ("unzip", "lhasa", "tar"):
        if not shutil.which(tool):
            missing.append(tool)
    packers = [p for p in PACKERS if shutil.which(p[2])]
    if missing:
        print("missing, left out: " + " ".join(missing), file=sys.stderr)

    material = {}
    groups = []
    tmp_program = tempfile.mkdtemp(prefix="packers-prg-")
    for group, names in (("kép", PICTURES), ("cikk", STORE), ("program", PROGRAMS)):
        for n in names:
            path = os.path.join(ISSUE, n)
            if not os.path.exists(path):
                continue
            if group == "program":
                path = stripped(path, tmp_program)
            material[n] = path
            groups.append((n, group))
    if not material:
        sys.exit(f"no issue files in {ISSUE}")
    bench = Bench(material)
    names = [n for n, _ in groups]
    total = sum(os.path.getsize(material[n]) for n in names)

    print("A tesztanyag")
    rows = [[k, str(len(fs)), num(sum(os.path.getsize(material[f]) for f in fs)), g]
            for k, g, fs in kinds(names) if fs]
    rows += [None, ["Összesen", str(len(names)), num(total), ""]]
    print(table(["Fájl", "Db", "Bájt", "Fajta"], rows, [10, 2, 9, 7], "lrrl"))

    main_packers = [p for p in packers if p[0] in MAIN]
    single = {}
    for p in main_packers:
        for n in names:
            single[(p[0], n)] = bench.measure(p, [n])[0]
    labels = {"PKZIP -ex": "PKZIP", "ARJ -m1": "ARJ", "LHA": "LHA", "compress": "compr.",
              "gzip -9": "gzip"}
    kind = dict(groups)
    for title, part in (("Fájlonként I.", [n for n in names
                                            if kind[n] == "kép" and not n.endswith(".pcx")]),
                        ("Fájlonként II.", [n for n in names if n.endswith(".pcx")]),
                        ("Fájlonként III.", [n for n in names if kind[n] != "kép"])):
        print(f"\n{title} (a tömörített méret az eredeti %-ában)")
        rows = []
        for n in part:
            size = os.path.getsize(material[n])
            rows.append([n] + [dec(100 * single[(p[0], n)] / size) for p in main_packers])
        print(table(["Fájl"] + [labels[p[0]] for p in main_packers], rows,
                    [12] + [6] * len(main_packers), "l" + "r" * len(main_packers)))

    results = []
    for p in packers:
        size, packed, unpacked = bench.measure(p, names, timed=True)
        # The packer's own start-up, measured on a one-byte file.
        bench.material["egy.bajt"] = os.path.join(bench.tmp, "egy.bajt")
        with open(bench.material["egy.bajt"], "wb") as f:
            f.write(b"x")
        _, start_pack, start_unpack = bench.measure(p, ["egy.bajt"], timed=True)
        results.append((p[0], size, max(packed - start_pack, 1e-4),
                        max(unpacked - start_unpack, 1e-4)))
    ref = next(r for r in results if r[0] == REFERENCE)
    by_name = {r[0]: r for r in results}
    print(f"\nFájlonként vagy egyben (bájt; az egész anyag {num(total)} bájt)")
    rows = []
    for p in main_packers:
        apart = sum(single[(p[0], n)] for n in names)
        whole = by_name[p[0]][1]
        change = dec(100 * (whole - apart) / apart, 2)
        change = "0,00" if change in ("0,00", "-0,00") else change
        rows.append([labels[p[0]], num(apart), num(whole),
                     ("" if change.startswith(("-", "0,00")) else "+") + change + "%"])
    print(table(["Program", "Külön", "Egyben", "Eltérés"], rows, [8, 9, 9, 7], "lrrr"))

    for title, chosen in (("A fő versenyzők", MAIN + [REFERENCE]),
                          ("A többi fokozat", [p[0] for p in packers
                                               if p[0] not in MAIN + [REFERENCE]])):
        print(f"\n{title}, az egész anyag egy archívumban; idő: PKZIP = 1,00")
        rows = []
        for name, size, packed, unpacked in sorted((r for r in results if r[0] in chosen),
                                                   key=lambda r: r[1]):
            # jLHA runs on a Java machine whose start and warm-up swing its packing time by a
            # factor of two from run to run: not a figure to print.
            pack = "-" if name == "LHA" else dec(packed / ref[2], 1)
            rows.append([name, num(size), dec(100 * size / total) + "%", pack,
                         dec(unpacked / ref[3], 1)])
        print(table(["Program", "Bájt", "Arány", "Tömörít", "Kibont"], rows,
                    [10, 9, 6, 7, 6], "lrrrr"))

    print("\nFloppyn és modemen (egész anyag; lemezenként 730 112 ill. 1 457 664 bájt;"
          " 10 bit/bájt)")
    rows = []
    for name, size in [("nyers", total)] + [(r[0], r[1]) for r in sorted(results,
                                                                          key=lambda r: r[1])]:
        if name not in ("nyers",) + tuple(MAIN) + (REFERENCE,):
            continue
        cells = [name, num(size), str(-(-size // 730112)), str(-(-size // 1457664))]
        for bps in (2400, 14400, 28800):
            s = round(size * 10 / bps)
            cells.append(f"{s // 3600}:{s // 60 % 60:02d}:{s % 60:02d}" if s >= 3600
                         else f"{s // 60}:{s % 60:02d}")
        rows.append(cells)
    print(table(["Program", "Bájt", "720K", "1,44M", "2400", "14400", "28800"], rows,
                [9, 9, 4, 5, 7, 5, 5], "lrrrrrr"))
    shutil.rmtree(bench.tmp, ignore_errors=True)
    shutil.rmtree(tmp_program, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "--check":
        if len(sys.argv) != 4:
            sys.exit("usage: measure.py --check ISSUE_DIR ARTICLE")
        found = check(sys.argv[2], sys.argv[3])
        for fault in found:
            print(f"{sys.argv[3]}: {fault}")
        sys.exit(1 if found else 0)
    if len(sys.argv) > 1:
        ISSUE = sys.argv[1]
    if len(sys.argv) > 2:
        RUNS = int(sys.argv[2])
    main()
