#!/usr/bin/env python3
"""The client's own Han font: the glyphs its own texts use, cut out of the system's Noto Sans CJK SC.

  ui_font_subset.py chars <out.txt> <source>|@<list file>...
      Every character from U+2E80 up that the sources contain, sorted; the file is rewritten
      only when that set changed, so the font is cut again only then.
  ui_font_subset.py cut <font.ttc> <source family> <family> <chars.txt> <out.otf>
      The face of the collection in <source family>, cut to those characters and the layout
      features that use them, renamed <family> (the style stays).
"""
import os
import sys


def chars(out, args):
    sources = []
    for arg in args:
        if arg.startswith("@"):
            with open(arg[1:], encoding="utf-8") as f:
                sources += [line for line in f.read().splitlines() if line]
        else:
            sources.append(arg)
    found = set()
    for path in sources:
        with open(path, encoding="utf-8", errors="ignore") as f:
            found.update(c for c in f.read() if ord(c) >= 0x2E80)
    text = "".join(sorted(found)) + "\n"
    try:
        with open(out, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    tmp = out + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, out)


def cut(collection, source_family, family, chars_file, out):
    from fontTools import subset
    from fontTools.ttLib import TTCollection

    fonts = TTCollection(collection).fonts
    matches = [f for f in fonts if f["name"].getDebugName(1) == source_family]
    if not matches:
        sys.exit(f"{collection} has no face in {source_family!r}")
    font = matches[0]
    with open(chars_file, encoding="utf-8") as f:
        text = f.read().strip()
    options = subset.Options()
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.notdef_outline = True
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=text)
    subsetter.subset(font)
    style = font["name"].getDebugName(2) or "Regular"
    ps = (family + "-" + style).replace(" ", "")
    names = {1: family, 2: style, 3: ps, 4: f"{family} {style}", 6: ps, 16: family, 17: style}
    table = font["name"]
    table.names = [n for n in table.names if n.nameID not in names]
    for name_id, value in names.items():
        table.setName(value, name_id, 3, 1, 0x409)
    if "CFF " in font:
        font["CFF "].cff.fontNames = [ps]
    tmp = out + ".tmp"
    font.save(tmp)
    os.replace(tmp, out)


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "chars":
        chars(sys.argv[2], sys.argv[3:])
    elif len(sys.argv) == 7 and sys.argv[1] == "cut":
        cut(*sys.argv[2:])
    else:
        sys.exit(__doc__)
