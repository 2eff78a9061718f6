#!/usr/bin/env python3
"""Writes templates/Balanco.xlsx and templates/Lumet.xlsx, the workbooks the balance sheet
and the income statement are filled into, from the demonstration statement layout.

One row per layout line of the statement's types, with its description. An assignable
line has the cells <CODE_1> and <CODE_2> (period in analysis, previous period); a total
line has formulas built from the layout's `formula` column; the headings are <data_1>
and <data_2>. The net result (the lines of 8181 and the accounts below it, every journal
included) is not in the lines' figures, which leave out the closing journal and those
accounts: the balance sheet adds the helper cell <C111_x> into the net-result line's
shown figure, so that its totals include it once; the income statement shows the
period's income tax of the closing trial balance, <CP20_x>, below its lines, outside its
totals (the tax is already in its own line).

A cell the build leaves with its placeholder (a year not closed has no closing result, a
period without rows no figures) counts as 0 in every formula that uses it, so that no
total shows an error value.

Run from the repository's root: python3 tools/templates/make_statement_templates.py
The output does not change between runs (fixed member dates).
"""
import os
import re
import sys
import zipfile
from xml.sax.saxutils import escape

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools", "demo-data"))
from demo_chart import LAYOUT  # noqa: E402

FIXED_DATE = (2024, 1, 1, 0, 0, 0)

# Styles: 0 normal, 1 bold, 2 amount, 3 bold amount, 4 title, 5 grey helper amount.
STYLES = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<numFmts count="1"><numFmt numFmtId="164" formatCode="#,##0.00;\\-#,##0.00"/></numFmts>
<fonts count="4">
<font><sz val="10"/><name val="Arial"/></font>
<font><b/><sz val="10"/><name val="Arial"/></font>
<font><b/><sz val="14"/><name val="Arial"/></font>
<font><sz val="8"/><color rgb="FF808080"/><name val="Arial"/></font>
</fonts>
<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>
<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>
<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>
<cellXfs count="6">
<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>
<xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/>
<xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>
<xf numFmtId="164" fontId="1" fillId="0" borderId="0" xfId="0" applyNumberFormat="1" applyFont="1"/>
<xf numFmtId="0" fontId="2" fillId="0" borderId="0" xfId="0" applyFont="1"/>
<xf numFmtId="164" fontId="3" fillId="0" borderId="0" xfId="0" applyNumberFormat="1" applyFont="1"/>
</cellXfs>
<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>
</styleSheet>
"""

CONTENT_TYPES = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>
<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>
<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>
<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>
</Types>
"""

ROOT_RELS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>
</Relationships>
"""

WORKBOOK_RELS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>
<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>
</Relationships>
"""


def workbook_xml(sheet_name):
    return ("""<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" """
            """xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<sheets><sheet name="%s" sheetId="1" r:id="rId1"/></sheets>
<calcPr calcId="0"/>
</workbook>
""" % escape(sheet_name))


class Sheet:
    def __init__(self):
        self.strings = []
        self.index = {}
        self.rows = {}

    def text(self, ref, value, style=0):
        if value not in self.index:
            self.index[value] = len(self.strings)
            self.strings.append(value)
        self._put(ref, '<c r="%s" s="%d" t="s"><v>%d</v></c>' % (ref, style, self.index[value]))

    def formula(self, ref, formula, style):
        self._put(ref, '<c r="%s" s="%d"><f>%s</f></c>' % (ref, style, escape(formula)))

    def _put(self, ref, xml):
        row = int(re.sub(r"^[A-Z]+", "", ref))
        self.rows.setdefault(row, []).append((ref, xml))

    def sheet_xml(self):
        out = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
               '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">\n'
               '<cols><col min="1" max="1" width="11" customWidth="1"/>'
               '<col min="2" max="2" width="58" customWidth="1"/>'
               '<col min="3" max="4" width="17" customWidth="1"/>'
               '<col min="5" max="5" width="3" customWidth="1"/>'
               '<col min="6" max="9" width="14" customWidth="1"/></cols>\n<sheetData>\n']
        for row in sorted(self.rows):
            cells = sorted(self.rows[row], key=lambda c: (len(re.sub(r"\d", "", c[0])), c[0]))
            out.append('<row r="%d">%s</row>\n' % (row, "".join(x for _, x in cells)))
        out.append("</sheetData>\n"
                   '<pageSetup paperSize="9" orientation="portrait"/>\n</worksheet>\n')
        return "".join(out)

    def shared_xml(self):
        items = "".join('<si><t xml:space="preserve">%s</t></si>' % escape(s) for s in self.strings)
        return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="%d" '
                'uniqueCount="%d">%s</sst>\n' % (len(self.strings), len(self.strings), items))


def term(ref):
    """A cell as a term of a sum: N() reads a cell that still holds its placeholder (no
    figures for that line or that period) as 0, and a number as itself."""
    return "N(%s)" % ref


def formula_of(expression, rows, column):
    """'A10101+A10102-A10103' -> 'N(C7)+N(C8)-N(C9)' by the lines' rows."""
    parts = re.findall(r"[+-]|[^+-]+", expression.replace(" ", ""))
    out = []
    for p in parts:
        out.append(p if p in "+-" else term("%s%d" % (column, rows[p])))
    return "".join(out)


def statement(title, types, net_line=None, net_cell=None, tax_cell=None):
    s = Sheet()
    s.text("A1", title, 4)
    s.text("A3", "Código", 1)
    s.text("B3", "Rubrica", 1)
    s.text("C3", "<data_1>", 1)
    s.text("D3", "<data_2>", 1)
    lines = [l for l in LAYOUT if l[2] in types]
    rows = {}
    row = 5
    for code, _, _, _, _ in lines:
        rows[code] = row
        row += 1
    if net_line:
        # The helper cells of the net-result line: its own figures and the net result.
        s.text("F3", "Movimentos", 1)
        s.text("G3", "Resultado apurado", 1)
        s.text("H3", "Movimentos (ant.)", 1)
        s.text("I3", "Resultado apurado (ant.)", 1)
    for code, descrit, tipo, assignable, formula in lines:
        r = rows[code]
        bold = 1 if not assignable else 0
        s.text("A%d" % r, code, bold)
        s.text("B%d" % r, descrit, bold)
        if assignable and code == net_line:
            s.text("F%d" % r, "<%s_1>" % code, 5)
            s.text("G%d" % r, "<%s_1>" % net_cell, 5)
            s.text("H%d" % r, "<%s_2>" % code, 5)
            s.text("I%d" % r, "<%s_2>" % net_cell, 5)
            s.formula("C%d" % r, "%s+%s" % (term("F%d" % r), term("G%d" % r)), 2)
            s.formula("D%d" % r, "%s+%s" % (term("H%d" % r), term("I%d" % r)), 2)
        elif assignable:
            s.text("C%d" % r, "<%s_1>" % code, 2)
            s.text("D%d" % r, "<%s_2>" % code, 2)
        elif formula:
            s.formula("C%d" % r, formula_of(formula, rows, "C"), 3)
            s.formula("D%d" % r, formula_of(formula, rows, "D"), 3)
    if tax_cell:
        r = row + 1
        s.text("B%d" % r, "Imposto estimado para o período (balancete de encerramento)", 0)
        s.text("C%d" % r, "<%s_1>" % tax_cell, 2)
        s.text("D%d" % r, "<%s_2>" % tax_cell, 2)
    assert row + 2 <= 200, "the statement must stay within A1:K200"
    return s


def write(path, sheet_name, sheet):
    members = [
        ("[Content_Types].xml", CONTENT_TYPES),
        ("_rels/.rels", ROOT_RELS),
        ("xl/workbook.xml", workbook_xml(sheet_name)),
        ("xl/_rels/workbook.xml.rels", WORKBOOK_RELS),
        ("xl/styles.xml", STYLES),
        ("xl/sharedStrings.xml", sheet.shared_xml()),
        ("xl/worksheets/sheet1.xml", sheet.sheet_xml()),
    ]
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in members:
            info = zipfile.ZipInfo(name, FIXED_DATE)
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, text.encode("utf-8"))


def main():
    out = os.path.join(ROOT, "templates")
    write(os.path.join(out, "Balanco.xlsx"), "Balanço",
          statement("Balanço", (1, 2), net_line="P10105", net_cell="C111"))
    write(os.path.join(out, "Lumet.xlsx"), "Demonstração de Resultados",
          statement("Demonstração de Resultados", (3, 4), tax_cell="CP20"))


if __name__ == "__main__":
    main()
