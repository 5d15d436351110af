#!/usr/bin/env python3
"""Reads an .xlsx workbook the way a spreadsheet program does, with nothing
but the standard library, and prints what it holds as JSON:

  {"sheets": [{"name": "Jobs", "rows": [[cell, ...], ...]}, ...],
   "formulas": 0}

Each cell is {"ref": "A1", "type": "n" | "str" | "b" | "date" | "datetime",
"value": ...}: numbers as numbers, texts as texts (inline or shared
strings), booleans as true/false, and a number in a date format as
"date"/"datetime" with its serial number. "formulas" counts every cell that
holds a formula (there must be none).
"""
import json
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

NS = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
      "r": "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
      "rel": "http://schemas.openxmlformats.org/package/2006/relationships"}

# The built-in number formats that are dates or times.
BUILTIN_DATE_FORMATS = set(range(14, 23)) | {45, 46, 47}


def text_of(element):
    return "".join(t.text or "" for t in element.iter("{%s}t" % NS["m"]))


def date_styles(book):
    """Style index -> "date" or "datetime" for the styles that show dates."""
    styles = ET.fromstring(book.read("xl/styles.xml"))
    custom = {}
    for fmt in styles.iterfind("m:numFmts/m:numFmt", NS):
        custom[int(fmt.get("numFmtId"))] = fmt.get("formatCode")
    kinds = {}
    for index, xf in enumerate(styles.iterfind("m:cellXfs/m:xf", NS)):
        fid = int(xf.get("numFmtId", "0"))
        code = custom.get(fid, "")
        if fid in BUILTIN_DATE_FORMATS or re.search(r"[ymd]", re.sub(r'"[^"]*"', "", code)):
            kinds[index] = "datetime" if re.search(r"[hs]", code) else "date"
    return kinds


def main(path):
    book = zipfile.ZipFile(path)
    workbook = ET.fromstring(book.read("xl/workbook.xml"))
    rels = ET.fromstring(book.read("xl/_rels/workbook.xml.rels"))
    targets = {rel.get("Id"): rel.get("Target") for rel in rels.iterfind("rel:Relationship", NS)}
    shared = []
    if "xl/sharedStrings.xml" in book.namelist():
        sst = ET.fromstring(book.read("xl/sharedStrings.xml"))
        shared = [text_of(si) for si in sst.iterfind("m:si", NS)]
    kinds = date_styles(book)
    result = {"sheets": [], "formulas": 0}
    for sheet in workbook.iterfind("m:sheets/m:sheet", NS):
        target = targets[sheet.get("{%s}id" % NS["r"])]
        data = ET.fromstring(book.read("xl/" + target.lstrip("/").replace("xl/", "", 1)))
        rows = []
        for row in data.iterfind("m:sheetData/m:row", NS):
            cells = []
            for c in row.iterfind("m:c", NS):
                if c.find("m:f", NS) is not None:
                    result["formulas"] += 1
                kind = c.get("t", "n")
                v = c.find("m:v", NS)
                if kind == "inlineStr":
                    cell = {"type": "str", "value": text_of(c.find("m:is", NS))}
                elif kind == "s":
                    cell = {"type": "str", "value": shared[int(v.text)]}
                elif kind == "str":
                    cell = {"type": "str", "value": v.text or ""}
                elif kind == "b":
                    cell = {"type": "b", "value": v.text == "1"}
                else:
                    number = float(v.text) if v is not None else None
                    style = int(c.get("s", "0"))
                    cell = {"type": kinds.get(style, "n"), "value": number}
                cell["ref"] = c.get("r")
                cells.append(cell)
            rows.append(cells)
        result["sheets"].append({"name": sheet.get("name"), "rows": rows})
    json.dump(result, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
