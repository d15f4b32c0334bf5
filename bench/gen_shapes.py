#!/usr/bin/env python3
"""Writes one folder per shape of table and text that rewrite mode must bear
at the cost of the plain algorithm: tr.csv (header "origin,ru") and one or
more *.xml files. The same arguments always give the same bytes.

    gen_shapes.py OUTDIR [SHAPE...]

Shapes (one line each; see bench/README.md):
  quote_run     one translation of 2,000 quotes, 2 MB of runs of 1,999 quotes
  periodic      300 translations (a')^k b, k from 300 to 599, over 1 MB of 'a repeated
  quote_runs    1,000 translations, runs of 1 to 1,000 quotes, over 200 KB of 1,000-quote runs
  dense_long    20,000 pairs, 500 KB of their quoted translations, a 2 KB quoted
                translation holding quotes put back 200 times among them
  long_key      one 1,024-byte translation holding a quote, found 500 times in 1 MB
  alternating   200 translations of alternating quotes, 1 to 200 long, over 150 KB of them
  quoted_table  20,000 rows whose translations hold quotes, a 109-byte file
  quoted_table_big  the same with 200,000 rows
  plain_table_big   200,000 rows whose translations hold no quote, a 109-byte file
"""
import os
import random
import sys


def cyrillic_word(rng):
    return "".join(chr(0x430 + rng.randrange(32)) for _ in range(3 + rng.randrange(8)))


def latin_word(rng):
    return "".join(chr(ord("a") + rng.randrange(26)) for _ in range(3 + rng.randrange(8)))


def sentence(rng, word):
    return " ".join(word(rng) for _ in range(1 + rng.randrange(6)))


def write(folder, pairs, files):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "tr.csv"), "wb") as out:
        out.write(b"origin,ru\norigin,ru\n")
        for s, t in pairs:
            out.write(s.encode() + b"," + t.encode() + b"\n")
    for name, text in files.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(text.encode())


def quote_run(rng):
    return [("S1", "'" * 2000)], {"a.xml": ("'" * 1999 + "x") * 1000}


def periodic(rng):
    pairs = [("P%d" % k, "a'" * k + "b") for k in range(300, 600)]
    return pairs, {"a.xml": "'a" * 500000}


def quote_runs(rng):
    pairs = [("R%d" % k, "'" * k) for k in range(1, 1001)]
    return pairs, {"a.xml": ("'" * 1000 + " ") * 200}


def dense_pairs(rng, count):
    return [(sentence(rng, latin_word), sentence(rng, cyrillic_word)) for _ in range(count)]


def dense_long(rng):
    pairs = dense_pairs(rng, 20000)
    long_t = " ".join(cyrillic_word(rng) + "'" + cyrillic_word(rng) + "'" for _ in range(150))[:2000]
    pairs.append(("LONG", long_t))
    pieces = []
    size = 0
    while size < 500000:
        t = long_t if rng.randrange(100) == 0 else pairs[rng.randrange(20000)][1]
        q = "'" if rng.randrange(2) else '"'
        piece = ' caption=%s%s%s\n' % (q, t, q)
        pieces.append(piece)
        size += len(piece.encode())
    return pairs, {"a.xml": "".join(pieces)}


def long_key(rng):
    pairs = dense_pairs(rng, 1000)
    t = ("x" * 511) + "'" + ("y" * 512)
    pairs.append(("K", t))
    filler = "z" * 1000
    return pairs, {"a.xml": ("'" + t + "' " + filler) * 500}


def alternating(rng):
    pairs = [("A%d" % k, ("'\"" * 100)[:k]) for k in range(1, 201)]
    return pairs, {"a.xml": "'\"" * 75000}


def quoted_table(rng, rows=20000):
    pairs = [(latin_word(rng) + str(i), cyrillic_word(rng) + "'" + cyrillic_word(rng) + "'x")
             for i in range(rows)]
    text = '<item caption="%s" title=\'%s\'/>\n' % (pairs[0][1], pairs[1][1])
    return pairs, {"a.xml": text[:109].ljust(109)}


def plain_table(rng, rows=200000):
    pairs = [(latin_word(rng) + str(i), cyrillic_word(rng) + " " + cyrillic_word(rng) + " x")
             for i in range(rows)]
    text = '<item caption="%s" title=\'%s\'/>\n' % (pairs[0][1], pairs[1][1])
    return pairs, {"a.xml": text[:109].ljust(109)}


SHAPES = {
    "quote_run": quote_run,
    "periodic": periodic,
    "quote_runs": quote_runs,
    "dense_long": dense_long,
    "long_key": long_key,
    "alternating": alternating,
    "quoted_table": quoted_table,
    "quoted_table_big": lambda rng: quoted_table(rng, 200000),
    "plain_table_big": plain_table,
}


def main():
    out = sys.argv[1]
    names = sys.argv[2:] or list(SHAPES)
    for name in names:
        pairs, files = SHAPES[name](random.Random(name))
        write(os.path.join(out, name), pairs, files)


if __name__ == "__main__":
    main()
