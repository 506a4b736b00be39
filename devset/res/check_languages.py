#!/usr/bin/env python3
"""Checks every language module source of the settings tool against English.

    check_languages.py RES_DIR            check the languages in RES_DIR
    check_languages.py --self-test RES_DIR
        break a copy of RES_DIR in known ways and require the check to
        refuse each one

A language CODE has three files in RES_DIR: strings_CODE.lng (string table),
dialogs_CODE.rc (dialogs, menus, icons) and glossary_CODE.md (its words for
the recurring terms, and the texts that stay as in English). Against
strings_enu.lng and dialogs_enu.rc, each language must have:

- every string id, and no other;
- every dialog, menu and icon, each dialog with the same controls (id and
  kind, in the same order), each menu with the same items;
- in every text the same printf placeholders (%s, %d, ...) in the same order,
  the same accelerators (&), the same line breaks, and in file dialog
  filters the same patterns;
- no text left in English: a text equal to the English one is allowed only
  when it has no letters (numbers such as "+1") or its glossary lists it;
- its glossary's term wherever the English text has the glossary's English
  term;
- the right-to-left layout (WS_EX_LAYOUTRTL) on every dialog exactly when
  its glossary says the language is written right to left.

Prints one line per language with its figures; exit status 1 and one line
per fault when anything is missing or wrong.
"""
import os
import re
import shutil
import sys
import tempfile

PLACEHOLDER = re.compile(r"%(?:%|[-+ #0]*[0-9*]*(?:\.[0-9*]+)?(?:hh|h|ll|l|L|z|j|t|I64)?[diouxXeEfgGcsSp])")
# The file dialog filters: "Name (*.x)|*.x|...||".
FILTER_IDS = {7001, 7002}
CONTROL_KINDS = ("LTEXT", "RTEXT", "CTEXT", "PUSHBUTTON", "DEFPUSHBUTTON", "GROUPBOX", "COMBOBOX", "CONTROL",
                 "EDITTEXT", "LISTBOX", "CHECKBOX", "AUTOCHECKBOX", "RADIOBUTTON", "AUTORADIOBUTTON", "ICON")
# Controls whose first argument is not a text.
NO_TEXT = ("COMBOBOX", "EDITTEXT", "LISTBOX")


def unescape(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            out.append({"n": "\n", "t": "\t", "\\": "\\", '"': '"'}.get(text[i + 1], "\\" + text[i + 1]))
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def read_strings(path):
    table = {}
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip("\r\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            m = re.fullmatch(r"\s*([0-9]+)\s+\"((?:[^\"\\]|\\.)*)\"\s*", line)
            if not m:
                raise ValueError(f"{path}:{n}: malformed line")
            table[int(m.group(1))] = unescape(m.group(2))
    return table


TOKEN = re.compile(r'"((?:[^"]|"")*)"|([A-Za-z_][A-Za-z0-9_]*)|(-?[0-9][0-9A-Fa-fxXL]*)|(//[^\n]*)|([,|])|(\S)')


def tokens(text):
    for m in TOKEN.finditer(text):
        if m.group(4):
            continue
        if m.group(1) is not None:
            yield ("str", m.group(1).replace('""', '"'))
        elif m.group(2):
            yield ("id", m.group(2))
        elif m.group(3):
            yield ("num", m.group(3))
        else:
            yield ("punct", m.group(5) or m.group(6))


def read_layout(path):
    """Dialogs, menus and icons of a dialogs_CODE.rc: {(kind, name): data}."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    text = "\n".join(line for line in text.split("\n") if not line.lstrip().startswith("#"))
    toks = list(tokens(text))
    res = {}
    i = 0
    while i < len(toks):
        kind, value = toks[i]
        nxt = toks[i + 1] if i + 1 < len(toks) else (None, None)
        if kind == "id" and nxt == ("id", "ICON"):
            res[("ICON", value)] = {}
            i += 3
        elif kind == "id" and nxt[0] == "id" and nxt[1] in ("DIALOGEX", "DIALOG"):
            i, res[("DIALOG", value)] = read_dialog(toks, i + 2)
        elif kind == "id" and nxt == ("id", "MENU"):
            i, res[("MENU", value)] = read_menu(toks, i + 2)
        else:
            i += 1
    return res


def statement_end(toks, i, stops):
    j = i
    while j < len(toks) and not (toks[j][0] == "id" and toks[j][1] in stops):
        j += 1
    return j


def read_dialog(toks, i):
    dialog = {"caption": None, "exstyle": [], "controls": []}
    while toks[i] != ("id", "BEGIN"):
        if toks[i] == ("id", "CAPTION"):
            dialog["caption"] = toks[i + 1][1]
        if toks[i] == ("id", "EXSTYLE"):
            j = statement_end(toks, i + 1, ("CAPTION", "FONT", "MENU", "BEGIN", "STYLE"))
            dialog["exstyle"] = [v for k, v in toks[i + 1:j] if k == "id"]
        i += 1
    i += 1
    while toks[i] != ("id", "END"):
        kind = toks[i][1]
        j = statement_end(toks, i + 1, CONTROL_KINDS + ("END",))
        args = [t for t in toks[i + 1:j] if t != ("punct", ",")]
        text = None
        if kind in NO_TEXT:
            cid = args[0][1]
        else:
            if args[0][0] == "str":
                text = args[0][1]
            cid = args[1][1]
        dialog["controls"].append((kind, cid, text))
        i = j
    return i + 1, dialog


def read_menu(toks, i):
    items = []
    depth = 0
    while True:
        kind, value = toks[i]
        if (kind, value) == ("id", "BEGIN"):
            depth += 1
        elif (kind, value) == ("id", "END"):
            depth -= 1
            if depth == 0:
                return i + 1, {"items": items}
        elif (kind, value) == ("id", "POPUP"):
            items.append(("POPUP", None, toks[i + 1][1]))
        elif (kind, value) == ("id", "MENUITEM"):
            if toks[i + 1] == ("id", "SEPARATOR"):
                items.append(("SEPARATOR", None, None))
            else:
                items.append(("MENUITEM", toks[i + 3][1], toks[i + 1][1]))
        i += 1


def read_glossary(path):
    """Terms (English pattern, term, accepted forms), texts that stay English,
    and whether the language is written right to left."""
    terms, same, rtl = [], set(), False
    section = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("## "):
                section = line[3:].strip().lower()
                continue
            if re.match(r"\s*Direction:\s*right to left", line, re.I):
                rtl = True
            if section == "terms" and line.startswith("|"):
                cells = [c.strip() for c in line.strip().strip("|").split("|")]
                if len(cells) >= 3 and not set(cells[0]) <= set("-: ") and cells[0].lower() != "english":
                    english = cells[0].strip("`")
                    forms = [f.strip().strip("`") for f in cells[2].split(",") if f.strip()]
                    terms.append((english, cells[1].strip("`"), forms))
            if section and section.startswith("same as english") and line.lstrip().startswith("- "):
                m = re.match(r'\s*- "(.*)"\s*$', line)
                if m:
                    same.add(unescape(m.group(1)))
    return terms, same, rtl


def accelerators(text):
    return re.findall(r"&(?!&)", text.replace("&&", ""))


def compare_text(where, english, text, terms, same, faults, filter_text=False):
    if PLACEHOLDER.findall(english) != PLACEHOLDER.findall(text):
        faults.append(f"{where}: placeholders {PLACEHOLDER.findall(text)} where English has "
                      f"{PLACEHOLDER.findall(english)}")
    if len(accelerators(english)) != len(accelerators(text)):
        faults.append(f"{where}: {len(accelerators(text))} accelerators where English has "
                      f"{len(accelerators(english))}")
    if english.count("\n") != text.count("\n"):
        faults.append(f"{where}: {text.count(chr(10))} line breaks where English has {english.count(chr(10))}")
    if filter_text:
        e, t = english.split("|"), text.split("|")
        if len(e) != len(t) or e[1::2] != t[1::2]:
            faults.append(f"{where}: filter patterns {t[1::2]} where English has {e[1::2]}")
    if text == english and re.search(r"[A-Za-z]{2}", english) and english not in same:
        faults.append(f"{where}: left in English: {english!r}")
    for pattern, term, forms in terms:
        if re.search(pattern, english, re.I) and not any(re.search(f, text) for f in forms):
            faults.append(f"{where}: English says {pattern!r}; the text lacks the glossary's {term!r}: {text!r}")


def check_language(res_dir, code, english_strings, english_layout):
    faults = []
    paths = {k: os.path.join(res_dir, f"{k}_{code}.{ext}")
             for k, ext in (("strings", "lng"), ("dialogs", "rc"), ("glossary", "md"))}
    for p in paths.values():
        if not os.path.exists(p):
            faults.append(f"{code}: {os.path.basename(p)} is missing")
    if faults:
        return faults, {}
    terms, same, rtl = read_glossary(paths["glossary"])
    strings = read_strings(paths["strings"])
    layout = read_layout(paths["dialogs"])
    for sid in sorted(set(english_strings) - set(strings)):
        faults.append(f"{code}: string {sid} is missing")
    for sid in sorted(set(strings) - set(english_strings)):
        faults.append(f"{code}: string {sid} is not in English")
    for sid in sorted(set(strings) & set(english_strings)):
        compare_text(f"{code}: string {sid}", english_strings[sid], strings[sid], terms, same, faults,
                     sid in FILTER_IDS)
    texts = 0
    for key in sorted(set(english_layout) - set(layout)):
        faults.append(f"{code}: {key[0].lower()} {key[1]} is missing")
    for key in sorted(set(layout) - set(english_layout)):
        faults.append(f"{code}: {key[0].lower()} {key[1]} is not in English")
    for key in sorted(set(layout) & set(english_layout)):
        kind, name = key
        e, t = english_layout[key], layout[key]
        where = f"{code}: {kind.lower()} {name}"
        if kind == "DIALOG":
            if (e["caption"] is None) != (t["caption"] is None):
                faults.append(f"{where}: caption differs in presence")
            elif e["caption"] is not None:
                compare_text(f"{where} caption", e["caption"], t["caption"], terms, same, faults)
                texts += 1
            if rtl != ("WS_EX_LAYOUTRTL" in t["exstyle"]):
                faults.append(f"{where}: right-to-left layout {'missing' if rtl else 'where the language reads left to right'}")
            items_e, items_t = e["controls"], t["controls"]
        elif kind == "MENU":
            items_e, items_t = e["items"], t["items"]
        else:
            continue
        if [(k, i) for k, i, _ in items_e] != [(k, i) for k, i, _ in items_t]:
            faults.append(f"{where}: controls {[(k, i) for k, i, _ in items_t]} where English has "
                          f"{[(k, i) for k, i, _ in items_e]}")
            continue
        for (k, cid, etext), (_, _, ttext) in zip(items_e, items_t):
            if etext:
                compare_text(f"{where} {k} {cid or ''}".rstrip(), etext, ttext or "", terms, same, faults)
                texts += 1
    figures = {"strings": len(strings), "layout texts": texts,
               "dialogs": sum(1 for k in layout if k[0] == "DIALOG"),
               "menus": sum(1 for k in layout if k[0] == "MENU"), "icons": sum(1 for k in layout if k[0] == "ICON")}
    return faults, figures


def languages(res_dir):
    codes = []
    for name in sorted(os.listdir(res_dir)):
        m = re.fullmatch(r"(strings|dialogs|glossary)_([a-z]{3})\.(lng|rc|md)", name)
        if m and m.group(2) != "enu" and m.group(2) not in codes:
            codes.append(m.group(2))
    return codes


def check(res_dir, out=sys.stdout):
    english_strings = read_strings(os.path.join(res_dir, "strings_enu.lng"))
    english_layout = read_layout(os.path.join(res_dir, "dialogs_enu.rc"))
    all_faults = []
    for code in languages(res_dir):
        faults, figures = check_language(res_dir, code, english_strings, english_layout)
        all_faults += faults
        if figures:
            print(f"{code.upper()}: " + ", ".join(f"{v} {k}" for k, v in figures.items()) +
                  (f", {len(faults)} faults" if faults else ", complete"), file=out)
    for f in all_faults:
        print("FAULT " + f, file=out)
    return 1 if all_faults else 0


def self_test(res_dir):
    """Each known fault, made in a copy of the sources, must be refused with
    its own message; the untouched copy must pass."""
    cases = [
        ("removed string", "strings_deu.lng", r'^5002 .*\n', "", "deu: string 5002 is missing"),
        ("broken placeholder", "strings_jpn.lng", r'^202 "バージョン %s"', '202 "バージョン %d"',
         "jpn: string 202: placeholders ['%d']"),
        ("untranslated string", "strings_fra.lng", r'^6503 ".*"', '6503 "The file was created."',
         "fra: string 6503: left in English"),
        ("lost line break", "strings_kor.lng", r'^(5017 "[^"\\]*)\\n', r"\1 ", "kor: string 5017: 0 line breaks"),
        ("untranslated control", "dialogs_chs.rc", r'"当前设置"', '"Current Settings"',
         "chs: dialog IDD_MAIN PUSHBUTTON IDC_CURRENT: left in English"),
        ("missing control", "dialogs_esn.rc", r'^\s*PUSHBUTTON\s+"Salir".*\n', "", "esn: dialog IDD_MAIN: controls"),
        ("glossary term", "strings_deu.lng", r'^5002 "Der angegebene Drucker', '5002 "Das angegebene Gerät',
         "deu: string 5002: English says 'printer'"),
        ("no mirroring", "dialogs_are.rc", r'EXSTYLE WS_EX_APPWINDOW \| WS_EX_LAYOUTRTL', "EXSTYLE WS_EX_APPWINDOW",
         "are: dialog IDD_MAIN: right-to-left layout missing"),
    ]
    failed = 0
    with tempfile.TemporaryDirectory() as tmp:
        clean = os.path.join(tmp, "clean")
        shutil.copytree(res_dir, clean)
        if check(clean, open(os.devnull, "w")) != 0:
            print("self-test FAIL: the sources themselves do not pass")
            return 1
        for name, file, pattern, replacement, expect in cases:
            work = os.path.join(tmp, re.sub(r"\W", "_", name))
            shutil.copytree(res_dir, work)
            path = os.path.join(work, file)
            with open(path, encoding="utf-8") as f:
                text = f.read()
            broken, n = re.subn(pattern, replacement, text, count=1, flags=re.M)
            if n != 1:
                print(f"self-test FAIL: {name}: the pattern does not occur in {file}")
                failed += 1
                continue
            with open(path, "w", encoding="utf-8") as f:
                f.write(broken)
            log = os.path.join(tmp, "log")
            with open(log, "w", encoding="utf-8") as f:
                status = check(work, f)
            with open(log, encoding="utf-8") as f:
                report = f.read()
            if status == 1 and f"FAULT {expect}" in report:
                print(f"self-test ok: {name} is refused: "
                      + next(l for l in report.splitlines() if l.startswith(f"FAULT {expect}")))
            else:
                print(f"self-test FAIL: {name} was not refused as expected ({expect}):\n{report}")
                failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--self-test":
        sys.exit(self_test(sys.argv[2]))
    if len(sys.argv) != 2:
        print(__doc__.strip().split("\n\n")[0], file=sys.stderr)
        sys.exit(2)
    sys.exit(check(sys.argv[1]))
