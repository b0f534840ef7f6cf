#!/usr/bin/env python3
# Writes libreoffice_date_texts.h: the texts LibreOffice stores in an XLSX file for date-times typed
# into it. Run by hand where LibreOffice is installed (soffice), never by the tests:
#   python3 tests/tables/make_libreoffice_date_texts.py tests/tables/libreoffice_date_texts.h
# A flat ODS holds, for each span, every second of it as an office:date-value (a time of day alone
# as an office:time-value), then each second again with a millisecond; LibreOffice converts it.
import os
import random
import re
import subprocess
import sys
import tempfile
import zipfile

SECONDS = 1200
# name, the date typed (none: a time of day alone), the serial's days, the span's first second
SPANS = [("2024_03_01", "2024-03-01", 45352, 17 * 3600 + 25 * 60),
         ("1999_12_31", "1999-12-31", 36525, 17 * 3600 + 25 * 60),
         ("2099_12_29", "2099-12-29", 73048, 22 * 3600 + 40 * 60),
         ("TIME_OF_DAY", None, 0, 0)]

STYLES = '''<office:automatic-styles>
<number:date-style style:name="N1"><number:year number:style="long"/><number:text>-</number:text><number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/><number:text> </number:text><number:hours number:style="long"/><number:text>:</number:text><number:minutes number:style="long"/><number:text>:</number:text><number:seconds number:style="long" number:decimal-places="3"/></number:date-style>
<number:time-style style:name="N2"><number:hours number:style="long"/><number:text>:</number:text><number:minutes number:style="long"/><number:text>:</number:text><number:seconds number:style="long" number:decimal-places="3"/></number:time-style>
<style:style style:name="ce1" style:family="table-cell" style:data-style-name="N1"/>
<style:style style:name="ce2" style:family="table-cell" style:data-style-name="N2"/>
</office:automatic-styles>
'''


def typed_rows(first):
    tails = random.Random(107)
    rows = []
    for tail in (False, True):
        for s in range(first, first + SECONDS):
            ms = tails.randint(1, 999) if tail else 0
            rows.append((s // 3600, s // 60 % 60, s % 60, ms))
    return rows


def cell(date, h, m, s, ms):
    frac = ".%03d" % ms if ms else ""
    if date:
        return ('<table:table-cell table:style-name="ce1" office:value-type="date" '
                'office:date-value="%sT%02d:%02d:%02d%s"/>' % (date, h, m, s, frac))
    return ('<table:table-cell table:style-name="ce2" office:value-type="time" '
            'office:time-value="PT%02dH%02dM%02d%sS"/>' % (h, m, s, frac))


def fods(date, rows):
    out = ['<?xml version="1.0" encoding="UTF-8"?>\n<office:document '
           'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
           'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
           'xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" '
           'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" office:version="1.3" '
           'office:mimetype="application/vnd.oasis.opendocument.spreadsheet">\n', STYLES,
           '<office:body><office:spreadsheet><table:table table:name="t">\n']
    for r in rows:
        out.append('<table:table-row>%s</table:table-row>\n' % cell(date, *r))
    out.append('</table:table></office:spreadsheet></office:body></office:document>\n')
    return "".join(out)


def stored_texts(xlsx, count):
    sheet = zipfile.ZipFile(xlsx).read("xl/worksheets/sheet1.xml").decode()
    texts = re.findall(r'<c r="A\d+"[^>]*><v>([^<]*)</v></c>', sheet)
    assert len(texts) == count, (xlsx, len(texts))
    return texts


def main(target):
    work = tempfile.mkdtemp()
    env = dict(os.environ, HOME=work)   # a profile of its own
    spans = []
    for name, date, day, first in SPANS:
        rows = typed_rows(first)
        path = os.path.join(work, name + ".fods")
        with open(path, "w") as f:
            f.write(fods(date, rows))
        subprocess.run(["soffice", "--headless", "--convert-to", "xlsx", "--outdir", work, path],
                       env=env, check=True, stdout=subprocess.DEVNULL)
        spans.append((name, date, day, rows, stored_texts(os.path.join(work, name + ".xlsx"), len(rows))))
    version = subprocess.run(["soffice", "--version"], env=env, capture_output=True, text=True).stdout.split()[:2]
    out = ["// Made by make_libreoffice_date_texts.py with %s: the texts LibreOffice stored\n" % " ".join(version),
           "// in an XLSX file for date-times typed into it (a flat ODS's date values; a time of day alone as\n",
           "// a time value), each with the time typed: every second of %d minutes, then each with a\n" % (SECONDS // 60),
           "// millisecond.\n",
           "#pragma once\n\nnamespace kolmo::test {\n\n",
           "struct LibreOfficeDateText {\n    const char* typed;    // the time of day typed\n",
           "    const char* stored;   // the cell's stored number\n};\n"]
    for name, date, day, rows, texts in spans:
        out.append("\n// %s, serial days %d.\ninline constexpr LibreOfficeDateText LIBREOFFICE_%s[] = {\n" % (date or "A time of day alone", day, name))
        for (h, m, s, ms), text in zip(rows, texts):
            typed = "%02d:%02d:%02d" % (h, m, s) + (".%03d" % ms if ms else "")
            out.append('    {"%s", "%s"},\n' % (typed, text))
        out.append("};\n")
    out.append("\n} // namespace kolmo::test\n")
    with open(target, "w") as f:
        f.write("".join(out))


if __name__ == "__main__":
    main(sys.argv[1])
