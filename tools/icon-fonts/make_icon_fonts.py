#!/usr/bin/env python3
"""Makes the two bundled icon fonts and the icon-name table from the npm package
`material-symbols` (its variable `material-symbols-rounded.woff2`); with --text, cuts the
bundled text fonts down to the characters the app draws in them.

    npm pack material-symbols@0.50.0 && tar xzf material-symbols-0.50.0.tgz
    python3 tools/icon-fonts/make_icon_fonts.py package/material-symbols-rounded.woff2

Needs Debian's python3-fonttools and python3-brotli. Writes:
  app/assets/fonts/material_symbols/material_symbols_rounded.ttf         FILL 0
  app/assets/fonts/material_symbols/material_symbols_rounded_filled.ttf  FILL 1, family renamed
  app/theme/material_symbols_table.inc                                   name -> code point

The fonts are plain TrueType (no WOFF2), so the app maps them straight from its resources with no
decompression. In the filled instance the required alternates ("rclt": home -> home.fill) are
folded into the character map and the ligatures, so a code point names the filled glyph directly.
The table lists every ligature name of the fonts, sorted, with the code point of its glyph (the
lowest one when a glyph has several).

The app finds glyphs through the table and the character map only, so the fonts keep just that:
the glyphs no code point reaches (each instance holds both forms of every icon, and reaches one)
and the ligatures and glyph names are dropped. Every code point keeps its outline and advance;
the files are half the size. The glyphs of the icons the app's sources name come first, so the
few the app draws share pages instead of touching the whole file.
"""

import sys
import re
from pathlib import Path

from fontTools import subset
from fontTools.ttLib import TTFont
from fontTools.varLib import instancer

ROOT = Path(__file__).resolve().parents[2]
FONTS = ROOT / "app/assets/fonts/material_symbols"
TABLE = ROOT / "app/theme/material_symbols_table.inc"
FILLED = "Material Symbols Rounded Filled"


def instance(source, fill):
    font = TTFont(source, recalcTimestamp=False)
    font = instancer.instantiateVariableFont(font, {"FILL": fill, "GRAD": 0, "opsz": 24, "wght": 400})
    font.flavor = None
    return font


def rename(font, family):
    """Renames the family (name IDs 1, 3, 4, 6, 16) so both instances install side by side."""
    name = font["name"]
    base = name.getDebugName(1)
    for record in list(name.names):
        if record.nameID in (1, 3, 4, 6, 16):
            text = record.toUnicode()
            text = text.replace(base, family).replace(base.replace(" ", ""), family.replace(" ", ""))
            name.setName(text, record.nameID, record.platformID, record.platEncID, record.langID)


def ligature_subtables(font):
    for lookup in font["GSUB"].table.LookupList.Lookup:
        for sub in lookup.SubTable:
            sub = getattr(sub, "ExtSubTable", sub)
            if hasattr(sub, "ligatures"):
                yield sub


def fold_required_alternates(font):
    gsub = font["GSUB"].table
    lookups = set()
    for record in gsub.FeatureList.FeatureRecord:
        if record.FeatureTag == "rclt":
            lookups.update(record.Feature.LookupListIndex)
    mapping = {}
    for index in lookups:
        for sub in gsub.LookupList.Lookup[index].SubTable:
            sub = getattr(sub, "ExtSubTable", sub)
            mapping.update(getattr(sub, "mapping", {}))
    for table in font["cmap"].tables:
        table.cmap = {cp: mapping.get(glyph, glyph) for cp, glyph in table.cmap.items()}
    for sub in ligature_subtables(font):
        for ligatures in sub.ligatures.values():
            for lig in ligatures:
                lig.LigGlyph = mapping.get(lig.LigGlyph, lig.LigGlyph)
    return len(mapping)


def name_table(font):
    cmap = font.getBestCmap()
    # Letters map to one glyph in both cases: name icons in lower case.
    char_of = {}
    for cp, glyph in cmap.items():
        c = chr(cp)
        if c.isascii() and (c.islower() or c.isdigit() or c == "_"):
            char_of[glyph] = c
    code_of = {}
    for cp, glyph in sorted(cmap.items(), reverse=True):
        code_of[glyph] = cp  # the lowest wins
    names = {}
    for sub in ligature_subtables(font):
        for first, ligatures in sub.ligatures.items():
            for lig in ligatures:
                text = "".join(char_of[g] for g in [first] + list(lig.Component))
                names[text] = code_of[lig.LigGlyph]
    return dict(sorted(names.items()))


def slim(font):
    """Keeps the glyphs the character map reaches, without ligatures or glyph names."""
    options = subset.Options()
    options.layout_features = []
    options.drop_tables += ["GSUB", "GPOS", "GDEF"]
    options.glyph_names = False
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.name_legacy = True
    options.notdef_outline = True
    options.recalc_bounds = False
    options.recalc_timestamp = False
    subsetter = subset.Subsetter(options=options)
    subsetter.populate(unicodes=font.getBestCmap().keys())
    subsetter.subset(font)


def named_in_sources(names):
    """The icon names quoted in the app's sources (a quoted word that is no icon is harmless)."""
    found = set()
    for path in sorted((ROOT / "app").rglob("*")):
        if path.suffix in (".cpp", ".h"):
            found.update(w for w in re.findall(r'"([a-z0-9_]+)"', path.read_text(errors="replace")) if w in names)
    return sorted(found)


def table_codes():
    """The icon-name table already written: name -> code point."""
    text = TABLE.read_text()
    names = re.findall(r'"([a-z0-9_]+)\\0"', text)
    codes = [int(c, 16) for c in re.findall(r"\{\d+, 0x([0-9A-F]+)\}", text)]
    return dict(zip(names, codes))


def cluster(font, codes):
    """Puts the glyphs of these code points first, in their order."""
    for tag in font.keys():
        font[tag]  # every table read under the old glyph order
    cmap = font.getBestCmap()
    order = font.getGlyphOrder()
    first = [order[0]]
    for code in codes:
        glyph = cmap.get(code)
        if glyph and glyph not in first:
            first.append(glyph)
    chosen = set(first)
    order = first + [g for g in order if g not in chosen]
    font.setGlyphOrder(order)
    font["glyf"].glyphOrder = order


def slim_and_order(fonts, names):
    """Slims each font and puts first the glyphs of the icons the app's sources name."""
    app_codes = [names[name] for name in named_in_sources(names)]
    for font in fonts:
        slim(font)
        cluster(font, app_codes)


def write_table(names):
    """One string of the names (each ended by a zero) and their offsets and code points, in
    name order: read-only data with no relocations."""
    lines = [
        "// Generated by tools/icon-fonts/make_icon_fonts.py from the npm package material-symbols:",
        "// every icon name of the bundled Material Symbols fonts, sorted, with its code point.",
        "// Do not edit by hand.",
        "",
        "inline constexpr char kIconNames[] =",
    ]
    offsets = []
    at = 0
    for name in names:
        lines.append(f'    "{name}\\0"')
        offsets.append(at)
        at += len(name) + 1
    lines[-1] += ";"
    lines.append("")
    lines.append("inline constexpr IconCode kIconCodes[] = {")
    lines += [f"    {{{offset}, 0x{cp:X}}}," for offset, cp in zip(offsets, names.values())]
    lines.append("};")
    TABLE.write_text("\n".join(lines) + "\n")


TEXT_FONTS = ROOT / "app/assets/fonts"
TEXT_FONT_DIRS = ("poppins", "inter", "roboto_mono")
# Latin-1, Latin Extended-A, the general punctuation and the currency signs; Qt's password bullet
# (U+25CF, else U+2022) and replacement character.
TEXT_RANGES = ((0x20, 0x7E), (0xA0, 0x17F), (0x2000, 0x206F), (0x20A0, 0x20CF), (0x25CF, 0x25CF), (0xFFFD, 0xFFFD))


def written_in_sources():
    """Every character above ASCII written in the app's and the host's sources: literally, as a
    \\u / \\U escape or as QChar(0x...)."""
    found = set()
    for folder in ("app", "host"):
        for path in sorted((ROOT / folder).rglob("*")):
            if path.suffix not in (".cpp", ".h", ".inc"):
                continue
            text = path.read_text(errors="replace")
            found.update(ord(c) for c in text if ord(c) > 0x7E and c != "\ufffd")
            found.update(int(h, 16) for h in re.findall(r"\\u([0-9A-Fa-f]{4})", text))
            found.update(int(h, 16) for h in re.findall(r"\\U([0-9A-Fa-f]{8})", text))
            found.update(int(h, 16) for h in re.findall(r"QChar\(0x([0-9A-Fa-f]{4,5})\)", text))
    return {c for c in found if c > 0x7E}


def subset_text_font(source, target, wanted):
    # The font-wide values (bounding box, widest advance) stay those of the whole font.
    font = TTFont(source, recalcBBoxes=False, recalcTimestamp=False)
    cmap = font.getBestCmap()
    options = subset.Options()  # the default shaping features, hinting kept
    options.glyph_names = False
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.name_legacy = True
    options.notdef_outline = True
    options.recalc_bounds = False
    options.recalc_timestamp = False
    subsetter = subset.Subsetter(options=options)
    subsetter.populate(unicodes=sorted(c for c in wanted if c in cmap))
    subsetter.subset(font)
    font.save(target)
    return len(font.getBestCmap())


def text_fonts(sources):
    wanted = set(written_in_sources())
    for low, high in TEXT_RANGES:
        wanted.update(range(low, high + 1))
    if not sources:
        sources = [p for d in TEXT_FONT_DIRS for p in sorted((TEXT_FONTS / d).glob("*.ttf"))]
    for source in map(Path, sources):
        # "Poppins_800ExtraBold.ttf" (the package's name) or "poppins_extrabold.ttf" (the name here)
        key = re.sub(r"[^a-z]", "", source.stem.lower())
        folder = next((d for d in TEXT_FONT_DIRS if key.startswith(d.replace("_", ""))), None)
        if folder is None:
            sys.exit(f"{source}: not one of the bundled text fonts")
        name = folder + "_" + key[len(folder.replace("_", "")):] + ".ttf"
        if not (TEXT_FONTS / folder / name).exists():
            print(f"{source}: not bundled (only the weights the app uses are), skipped")
            continue
        count = subset_text_font(source, TEXT_FONTS / folder / name, wanted)
        print(f"{folder}/{name}: {count} characters")


def main():
    if "--text" in sys.argv:
        text_fonts([a for a in sys.argv[1:] if not a.startswith("--")])
        return
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    source = args[0] if args else "package/material-symbols-rounded.woff2"
    # Only the fonts already made, slimmed again (no instancing): make_icon_fonts.py --slim-only
    if "--slim-only" in sys.argv:
        paths = (FONTS / "material_symbols_rounded.ttf", FONTS / "material_symbols_rounded_filled.ttf")
        fonts = [TTFont(path, recalcTimestamp=False) for path in paths]  # the same files give the same bytes
        slim_and_order(fonts, table_codes())
        for font, path in zip(fonts, paths):
            font.save(path)
        return
    outlined = instance(source, 0)
    filled = instance(source, 1)
    rename(filled, FILLED)
    folded = fold_required_alternates(filled)
    names = name_table(outlined)
    if name_table(filled).keys() != names.keys():
        sys.exit("the two instances name different icons")
    slim_and_order((outlined, filled), names)
    outlined.save(FONTS / "material_symbols_rounded.ttf")
    filled.save(FONTS / "material_symbols_rounded_filled.ttf")
    write_table(names)
    print(f"{len(names)} names, {folded} filled alternates folded")


if __name__ == "__main__":
    main()
