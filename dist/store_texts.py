#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Writes the metainfo or the desktop entry with its Chinese translations.

    store_texts.py TEMPLATE LANG_DIR OUTPUT

The English texts of TEMPLATE are keys of the game's language files, so the
software centre, the menu and the game say the same things and a translation
is made once. A text of TEMPLATE missing from a language file is an error.
"""
import os
import sys
from xml.sax.saxutils import escape

LANGUAGES = [("zh_CN", "zh-CHS"), ("zh_TW", "zh-CHT")]
TRANSLATED_TAGS = ("name", "summary", "p")
DESKTOP_KEYS = ("Name", "GenericName", "Comment", "Keywords")


def read_language(path):
    texts = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#") or "\t" not in line:
                continue
            key, text = line.split("\t", 1)
            texts[key] = text
    return texts


def translations(tables, text, where):
    missing = [code for code, table in tables if text not in table]
    if missing:
        sys.exit(f"{where}: {text!r} is not in the language files {', '.join(missing)}")
    return [(locale, table[text]) for (locale, _), (_, table) in zip(LANGUAGES, tables)]


def metainfo(lines, tables, where):
    out = []
    in_developer = False  # the makers' name stays as it is
    for line in lines:
        if line.strip().startswith("<developer"):
            in_developer = True
        elif line.strip() == "</developer>":
            in_developer = False
        indent = line[: len(line) - len(line.lstrip())]
        body = line.strip()
        if body.startswith("<keywords>") and body.endswith("</keywords>"):
            english = body[len("<keywords>") : -len("</keywords>")]
            out.append(f"{indent}<keywords>\n")
            for lang, words in [(None, english)] + translations(tables, english, where):
                attr = f' xml:lang="{lang}"' if lang else ""
                for word in filter(None, words.split(";")):
                    out.append(f"{indent}  <keyword{attr}>{escape(word)}</keyword>\n")
            out.append(f"{indent}</keywords>\n")
            continue
        out.append(line)
        for tag in () if in_developer else TRANSLATED_TAGS:
            if body.startswith(f"<{tag}>") and body.endswith(f"</{tag}>"):
                english = body[len(tag) + 2 : -len(tag) - 3]
                for lang, text in translations(tables, english, where):
                    out.append(f'{indent}<{tag} xml:lang="{lang}">{escape(text)}</{tag}>\n')
    return out


def desktop(lines, tables, where):
    out = []
    for line in lines:
        out.append(line)
        key, sep, value = line.rstrip("\n").partition("=")
        if sep and key in DESKTOP_KEYS:
            for lang, text in translations(tables, value, where):
                out.append(f"{key}[{lang}]={text}\n")
    return out


def main():
    template, lang_dir, output = sys.argv[1:4]
    tables = [(code, read_language(f"{lang_dir}/{code}.tsv")) for _, code in LANGUAGES]
    with open(template, encoding="utf-8") as f:
        lines = f.readlines()
    write = metainfo if ".metainfo." in template else desktop
    result = write(lines, tables, template)
    with open(output + ".new", "w", encoding="utf-8") as f:
        f.writelines(result)
    os.replace(output + ".new", output)


if __name__ == "__main__":
    main()
