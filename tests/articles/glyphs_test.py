#!/usr/bin/env python3
"""Every character of the articles is drawn by the magazine's font as itself.

The store keeps code page 852, but the font is code page 437 with the Hungarian letters at
their 852 places: a character whose 852 code holds another glyph (the multiplication sign at
9Eh is the peseta sign there) would show on screen as that glyph. The font file names every
glyph; a character passes when its Unicode name, said the font's way, is the name of the glyph
at its code.

    glyphs_test.py ARTICLES_DIR FONT.glyphs
"""
import os
import re
import sys
import unicodedata

# Unicode names that the font file says otherwise.
ALIASES = {
    "HYPHEN-MINUS": "hyphen",
    "SOLIDUS": "slash",
    "REVERSE SOLIDUS": "backslash",
    "LEFT SQUARE BRACKET": "left bracket",
    "RIGHT SQUARE BRACKET": "right bracket",
    "LEFT CURLY BRACKET": "left brace",
    "RIGHT CURLY BRACKET": "right brace",
    "CIRCUMFLEX ACCENT": "circumflex",
    "LOW LINE": "underscore",
    "VERTICAL LINE": "vertical bar",
    "NO-BREAK SPACE": "blank",
    "LATIN SMALL LETTER SHARP S": "sharp s",
    "LEFT-POINTING DOUBLE ANGLE QUOTATION MARK": "left guillemet",
    "RIGHT-POINTING DOUBLE ANGLE QUOTATION MARK": "right guillemet",
}


def font_names(path):
    """Glyph name by code, from the '@XX name' lines of the font file."""
    names = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = re.match(r"@([0-9A-Fa-f]{2}) (.+)", line.rstrip("\n"))
            if m:
                names[int(m.group(1), 16)] = m.group(2).strip()
    return names


def font_way(ch):
    """The name the font file would give the character's glyph."""
    name = unicodedata.name(ch, "")
    if name in ALIASES:
        return ALIASES[name]
    m = re.fullmatch(r"LATIN (CAPITAL|SMALL) LETTER ([A-Z])( WITH (.+))?", name)
    if m:
        letter = m.group(2) if m.group(1) == "CAPITAL" else m.group(2).lower()
        if m.group(4):
            return f"{letter} {m.group(4).lower()}"
        # The font's lower-case letters are small capitals.
        return letter if m.group(1) == "CAPITAL" else f"small capital {m.group(2)}"
    m = re.fullmatch(r"DIGIT (\w+)", name)
    if m:
        return f"digit {unicodedata.digit(ch)}"
    if name.startswith("BOX DRAWINGS "):
        return "box " + name[len("BOX DRAWINGS "):].lower().replace("light ", "")
    return name.lower()


def problem(ch, names):
    """None when the font draws ch as itself, else what the reader would see."""
    try:
        code = ch.encode("cp852")[0]
    except UnicodeEncodeError:
        return "has no code page 852 code"
    glyph = names.get(code, "no glyph")
    if glyph.lower() != font_way(ch).lower():
        return f"is drawn as the font's {glyph} ({code:02X}h)"
    return None


def text_of(line):
    """A source line without its colour markup (» « {N}), {{ standing for {."""
    line = re.sub(r"\{\d+\}", "", line).replace("{{", "{")
    return line.replace("»", "").replace("«", "")


def self_check(names):
    cases = [("×", False), ("¨", False), ("˙", False), ("ő", True), ("Ű", True), ("w", True),
             ("W", True), ("7", True), ("°", True), ("─", True), ("┼", True), ("═", True),
             ("█", True), ("■", True), ("-", True), ("/", True), ("ß", True), ("€", False)]
    wrong = [ch for ch, ok in cases if (problem(ch, names) is None) != ok]
    if wrong:
        sys.exit("glyphs_test: the check itself judges wrongly: " + " ".join(wrong))


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: glyphs_test.py ARTICLES_DIR FONT.glyphs")
    articles, font = sys.argv[1], sys.argv[2]
    names = font_names(font)
    if len(names) != 256:
        sys.exit(f"glyphs_test: {font} names {len(names)} glyphs, not 256")
    self_check(names)
    found = []
    sources = sorted(f for f in os.listdir(articles) if f.endswith(".txt"))
    for source in sources:
        with open(os.path.join(articles, source), encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                for ch in sorted(set(text_of(line.rstrip("\n")))):
                    why = problem(ch, names)
                    if why:
                        found.append(f"{source}:{number}: '{ch}' (U+{ord(ch):04X}) {why}")
    for line in found:
        print(line)
    if found:
        sys.exit(1)
    print(f"glyphs_test: ok, {len(sources)} articles")


if __name__ == "__main__":
    main()
