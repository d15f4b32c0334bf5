#!/usr/bin/env python3
"""Writes a folder to run xmltr in: a translation table tr.csv and *.xml
user-interface files, the same bytes for the same options and seed.

The files are form descriptions: elements with attributes, tr('...') calls in
attributes and in script blocks, quoted literals outside tr() calls, element
text with apostrophes, comments, some CR LF files. Sentences are Latin words,
their "ru" translations Cyrillic ones, and every sentence and translation
differs from all others, so a quoted translation stands for one sentence.

Only the first --used table rows appear in the files; the other rows are
generated after the files, so corpora that differ only in --sentences have
the same *.xml files.

--mode collect: tr() calls hold table sentences, a --new-fraction of them
sentences the table lacks; a --cyrillic-fraction of the other literals hold
Cyrillic text, which collect mode reports.
--mode rewrite: tr() calls, and most Cyrillic literals, hold the "ru"
translations of table sentences; --expect DIR writes the files as a rewrite
run should leave them.

A summary of key=value lines goes to standard output; expect_total and
expect_added are what a correct run prints in its last line.
"""

import argparse
import os
import random
import sys

LATIN = ("ba be bi bo ca co da de di do fa fe fi ga go ha he ka ke ki ko la le "
         "li lo ma me mi mo na ne ni no pa pe pi po ra re ri ro sa se si so ta "
         "te ti to va ve vi wa we").split()
CYRILLIC = ("ба бе би бо ва ве ви во га ге го да де ди до жа за зе зи ка ке ки ко "
            "ла ле ли ло ма ме ми мо на не ни но па пе пи по ра ре ри ро са се си "
            "со та те ти то фа ха ча ша").split()
GERMAN = ("ä ö ü ß a e i o u n r s t l ch sch").split()
# Common pairs, used often, among them those the sed reference replaces.
COMMON = [("Open", "Открыть"), ("Save", "Сохранить"), ("Close", "Закрыть"),
          ("Find", "Найти"), ("Cancel", "Отмена"), ("Delete", "Удалить")]
ENDINGS = ("", "", "", "", "...", "?", " %1", ": %1", " (%1 of %2)", "!")
MODULES = "sales stock finance crm admin reports service delivery".split()


def word(rng, syllables):
    return "".join(syllables[int(rng.random() * len(syllables))]
                   for _ in range(1 + int(rng.random() * 3)))


def phrase(rng, syllables, capital=True):
    text = " ".join(word(rng, syllables) for _ in range(1 + int(rng.random() * 6)))
    text += ENDINGS[int(rng.random() * len(ENDINGS))]
    return text[:1].upper() + text[1:] if capital else text


class Corpus:
    def __init__(self, opt):
        self.opt = opt
        self.rewrite = opt.mode == "rewrite"
        self.seen = set()
        self.sentences = []  # (sentence, ru translation or "", de or None)
        self.rows_without_cells = set()
        self.new_sentences = []
        self.new_emitted = set()
        self.stats = dict(xml_bytes=0, tr_calls=0, tr_calls_new=0,
                          cyrillic_literals=0, ru_literals=0, crlf_files=0)

    def unique(self, rng, syllables):
        for _ in range(1000):
            text = phrase(rng, syllables)
            if text not in self.seen:
                self.seen.add(text)
                return text
        sys.exit("gen_corpus: out of distinct phrases")

    def add_row(self, rng, common=None):
        if common is not None:
            sentence, ru = common
            self.seen.update(common)
        else:
            sentence = self.unique(rng, LATIN)
            ru = self.unique(rng, CYRILLIC) if rng.random() < 0.93 else ""
        de = phrase(rng, GERMAN) if rng.random() < 0.85 else ""
        if common is None and rng.random() < 0.02:
            self.rows_without_cells.add(len(self.sentences))
        self.sentences.append((sentence, ru, de))

    def build_used_rows(self):
        rng = random.Random(self.opt.seed * 1000003 + 1)
        for index in range(self.opt.used):
            self.add_row(rng, COMMON[index] if index < len(COMMON) else None)
        self.with_ru = [i for i in range(self.opt.used)
                        if self.sentences[i][1] and i not in self.rows_without_cells]
        pool = random.Random(self.opt.seed * 1000003 + 2)
        self.free_cyrillic = [self.unique(pool, CYRILLIC) for _ in range(500)]
        self.free_latin = [phrase(pool, LATIN) for _ in range(500)]
        self.prose = [phrase(pool, LATIN) + " Don't close it, it's " + word(pool, LATIN) + "."
                      for _ in range(100)] + [phrase(pool, CYRILLIC) + "." for _ in range(100)]
        self.new_rng = random.Random(self.opt.seed * 1000003 + 3)

    def build_other_rows(self):
        rng = random.Random(self.opt.seed * 1000003 + 4)
        for _ in range(self.opt.sentences - self.opt.used):
            self.add_row(rng)

    def write_table(self, path):
        lines = ["origin,en,ru,de", ",English,Русский,Deutsch"]
        order = list(range(len(self.sentences)))
        random.Random(self.opt.seed * 1000003 + 5).shuffle(order)
        for i in order:
            sentence, ru, de = self.sentences[i]
            if i in self.rows_without_cells:
                lines.append('"%s"' % sentence)
            else:
                lines.append('"%s","","%s","%s"' % (sentence, ru, de))
        data = "\n".join(lines).encode("utf-8")
        with open(path, "wb") as f:
            f.write(data)
        return len(data)

    # What goes between the quotes: (as written, as a rewrite leaves it).
    def tr_argument(self, rng):
        self.stats["tr_calls"] += 1
        used = self.opt.used
        if not self.rewrite and (used == 0 or rng.random() < self.opt.new_fraction):
            self.stats["tr_calls_new"] += 1
            if self.new_sentences and rng.random() < 0.5:
                k = int(rng.random() * len(self.new_sentences))
            else:
                k = len(self.new_sentences)
                self.new_sentences.append(self.unique(self.new_rng, LATIN))
            self.new_emitted.add(k)
            text = self.new_sentences[k]
            return text, text
        if used == 0:
            return "Ok", "Ok"
        x = rng.random()
        index = int(x * x * used) if x < 0.5 else int(rng.random() * used)
        sentence, ru, _ = self.sentences[index]
        if self.rewrite and ru and index not in self.rows_without_cells:
            self.stats["ru_literals"] += 1
            return ru, sentence
        return sentence, sentence

    def text_literal(self, rng):
        if rng.random() < self.opt.cyrillic_fraction:
            self.stats["cyrillic_literals"] += 1
            if self.rewrite and self.with_ru and rng.random() < 0.7:
                sentence, ru, _ = self.sentences[self.with_ru[int(rng.random() * len(self.with_ru))]]
                self.stats["ru_literals"] += 1
                return ru, sentence
            text = self.free_cyrillic[int(rng.random() * len(self.free_cyrillic))]
        else:
            text = self.free_latin[int(rng.random() * len(self.free_latin))]
        return text, text

    def element(self, rng, n, indent):
        """One line: (as written, as a rewrite leaves it)."""
        kind = int(rng.random() * 10)
        where = ' left="%d" top="%d" width="%d"' % (rng.random() * 600, rng.random() * 400,
                                                   40 + rng.random() * 300)
        if kind <= 2:
            a, b = self.tr_argument(rng)
            line = ('<label name="l%d" caption="tr(\'' % n, a, b, "')\"" + where + "/>")
        elif kind == 3:
            a1, b1 = self.tr_argument(rng)
            a2, b2 = self.tr_argument(rng)
            return (indent + '<button name="b%d" caption="tr(\'%s\')" onClick="showMessage(tr(\'%s\'))"%s/>'
                    % (n, a1, a2, where),
                    indent + '<button name="b%d" caption="tr(\'%s\')" onClick="showMessage(tr(\'%s\'))"%s/>'
                    % (n, b1, b2, where))
        elif kind == 4:
            quote = "'" if rng.random() < 0.5 else '"'
            a, b = self.text_literal(rng)
            line = ('<edit name="e%d" field="f%d" hint=%s' % (n, rng.random() * 90, quote), a, b,
                    quote + ' maxLength="%d"%s/>' % (8 + rng.random() * 200, where))
        elif kind == 5:
            a, b = self.tr_argument(rng)
            quote = '"' if rng.random() < 0.5 else "'"
            t, u = self.text_literal(rng)
            return ("%s<script><![CDATA[ function on%d(sender) { if (!confirm(tr(%s%s%s))) return; "
                    "status.text = '%s'; } ]]></script>" % (indent, n, quote, a, quote, t),
                    "%s<script><![CDATA[ function on%d(sender) { if (!confirm(tr(%s%s%s))) return; "
                    "status.text = '%s'; } ]]></script>" % (indent, n, quote, b, quote, u))
        elif kind == 6:
            text = self.prose[int(rng.random() * len(self.prose))]
            return (indent + "<text>" + text + "</text>",) * 2
        elif kind == 7:
            text = self.free_latin[int(rng.random() * len(self.free_latin))]
            return (indent + "<!-- " + text + " -->",) * 2
        else:
            line = ('<binding source="s%d" target="t%d" mode="twoWay"/>' % (n, rng.random() * 99),
                    "", "", "")
        return indent + line[0] + line[1] + line[3], indent + line[0] + line[2] + line[3]

    def write_files(self, out, expect):
        opt = self.opt
        for index in range(opt.files):
            rng = random.Random((opt.seed * 1000003 + 6) * 1009 + index)
            target = int(opt.avg_size * (0.25 + 1.5 * rng.random()))
            eol = "\r\n" if rng.random() < opt.crlf_fraction else "\n"
            self.stats["crlf_files"] += eol == "\r\n"
            name = "%s_%s_%04d.xml" % (MODULES[int(rng.random() * len(MODULES))],
                                       word(rng, LATIN), index)
            a, b = self.tr_argument(rng)
            written = ['<?xml version="1.0" encoding="UTF-8"?>',
                       "<form name=\"f%d\" caption=\"tr('%s')\">" % (index, a)]
            expected = [written[0], "<form name=\"f%d\" caption=\"tr('%s')\">" % (index, b)]
            size = 0
            n = 0
            while size < target:
                n += 1
                line, after = self.element(rng, n, "  " * (1 + n % 3))
                written.append(line)
                expected.append(after)
                size += len(line) + 1
            written.append("</form>")
            expected.append("</form>")
            data = (eol.join(written) + eol).encode("utf-8")
            self.stats["xml_bytes"] += len(data)
            with open(os.path.join(out, name), "wb") as f:
                f.write(data)
            if expect is not None:
                with open(os.path.join(expect, name), "wb") as f:
                    f.write((eol.join(expected) + eol).encode("utf-8"))


def count(text):
    value = int(text)
    if value < 0:
        raise argparse.ArgumentTypeError("must not be negative")
    return value


def fraction(text):
    value = float(text)
    if not 0.0 <= value <= 1.0:
        raise argparse.ArgumentTypeError("must lie between 0 and 1")
    return value


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("-o", "--out", required=True, help="folder to create (must not exist)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--files", type=count, default=200)
    parser.add_argument("--avg-size", type=count, default=20000,
                        help="average file size in bytes; sizes spread from 0.25 to 1.75 times it")
    parser.add_argument("--sentences", type=count, default=2000, help="table rows")
    parser.add_argument("--used", type=count, help="rows the files refer to (default: all)")
    parser.add_argument("--mode", choices=("collect", "rewrite"), default="collect")
    parser.add_argument("--expect", metavar="DIR",
                        help="rewrite mode: also write the files as a rewrite should leave them")
    parser.add_argument("--new-fraction", type=fraction, default=0.05)
    parser.add_argument("--cyrillic-fraction", type=fraction, default=0.1)
    parser.add_argument("--crlf-fraction", type=fraction, default=0.2)
    opt = parser.parse_args()
    if opt.used is None:
        opt.used = opt.sentences
    if opt.used > opt.sentences:
        parser.error("--used must not exceed --sentences")
    if opt.expect is not None and opt.mode != "rewrite":
        parser.error("--expect needs --mode rewrite")
    os.makedirs(opt.out)
    if opt.expect is not None:
        os.makedirs(opt.expect)

    corpus = Corpus(opt)
    corpus.build_used_rows()
    corpus.write_files(opt.out, opt.expect)
    corpus.build_other_rows()
    table_bytes = corpus.write_table(os.path.join(opt.out, "tr.csv"))
    added = 0 if corpus.rewrite else len(corpus.new_emitted)
    summary = dict(folder=opt.out, seed=opt.seed, mode=opt.mode, files=opt.files,
                   table_bytes=table_bytes, table_sentences=len(corpus.sentences),
                   new_sentences=len(corpus.new_emitted),
                   expect_total=len(corpus.sentences) + added, expect_added=added)
    summary.update(corpus.stats)
    for key, value in summary.items():
        print("%s=%s" % (key, value))


if __name__ == "__main__":
    main()
