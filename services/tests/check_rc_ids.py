#!/usr/bin/env python3
"""Checks the services' dialog templates against the controls their code and users rely on.

usage: check_rc_ids.py SERVICES_RC DLGS_H [--self-check]

Each dialog below lists its caption and its controls: id, kind, text (None: not checked) and the
style words the control must carry (a leading '!' means the word must be absent). Every listed
control must be in the template with that kind, text and styles; a control the list does not name
is reported too. --self-check also makes sure a template with a wrong id is caught.
"""
import re
import sys

STATIC, EDIT, LISTBOX, COMBO, BUTTON, CHECK, RADIO = "static", "edit", "list box", "combo box", "button", "check box", "radio"

DIALOGS = {
    "DLG_PROJECTEDIT": {
        "caption": "Edit Project",
        "size": (288, 242),
        "font": (8, "Helv"),
        "controls": [
            (1090, STATIC, "File &Name:", []),
            (1152, EDIT, None, []),
            (1120, LISTBOX, None, ["LBS_MULTIPLESEL", "LBS_SORT"]),
            (1089, STATIC, "List Files of &Type:", []),
            (1136, COMBO, None, []),
            (-1, STATIC, "&Directories:", []),
            (1088, STATIC, None, []),
            (1121, LISTBOX, None, []),
            (1091, STATIC, "Dri&ves:", []),
            (1137, COMBO, None, []),
            (-1, STATIC, "Project Files:", []),
            (2001, LISTBOX, None, ["LBS_EXTENDEDSEL", "WS_HSCROLL", "WS_VSCROLL", "!LBS_SORT"]),
            (2002, BUTTON, "&Add", []),
            (2003, BUTTON, "&Remove", []),
            (2005, BUTTON, "&Select All", []),
            (2004, BUTTON, "&Unselect All", []),
            (1, BUTTON, "OK", ["NOT WS_VISIBLE"]),
            (1038, BUTTON, "&Help", ["NOT WS_VISIBLE"]),
            (1040, CHECK, "&Read Only", ["NOT WS_VISIBLE"]),
            (6667, BUTTON, "OK", ["DEFPUSHBUTTON", "!NOT WS_VISIBLE"]),
            (2, BUTTON, "Cancel", []),
        ],
    },
    "DLG_RUNARGUMENTS": {
        "caption": "Run Arguments",
        "controls": [(-1, STATIC, "&Arguments", []), (401, EDIT, None, []), (1, BUTTON, "OK", []), (2, BUTTON, "Cancel", [])],
    },
    "DLG_DBARGUMENTS": {
        "caption": "Debugger Arguments",
        "controls": [(-1, STATIC, "Arguments", []), (501, EDIT, None, []), (1, BUTTON, "OK", []), (2, BUTTON, "Cancel", [])],
    },
    "7137": {
        "caption": "Import MAK File Options",
        "controls": [
            (-1, STATIC, "&Name New Project:", []),
            (1004, EDIT, None, []),
            (1006, RADIO, "&Full Import", []),
            (1007, RADIO, "Use File &List Only", []),
            (1005, BUTTON, "&Browse...", []),
            (1008, BUTTON, "New &Directory...", []),
            (1009, STATIC, "Directory:", []),
            (1, BUTTON, "OK", []),
            (2, BUTTON, "Cancel", []),
        ],
    },
    "DLG_PROJECTSETTINGS": {
        "caption": "Project Settings",
        "size": (357, 256),
        "font": (8, "MS Sans Serif"),
        "controls": [(1234, STATIC, "", []), (1, BUTTON, "OK", ["DEFPUSHBUTTON"]), (2, BUTTON, "Cancel", [])],
    },
    "DLG_TOOLSOPTIONS": {
        "caption": None,
        "size": (340, 215),
        "font": (8, "Helv"),
        "controls": [
            (1235, LISTBOX, None, ["LBS_NOTIFY", "WS_BORDER", "WS_TABSTOP"]),
            (1030, BUTTON, "Inherit from Project", ["WS_DISABLED", "WS_TABSTOP"]),
            (-1, STATIC, "Current Option Set:", []),
            (1020, STATIC, None, []),
        ],
    },
    "DLG_COMPSRCOPTIONS": {
        "caption": None,
        "controls": [
            (601, CHECK, "&Enforce ANSI Compatibility", []),
            (602, CHECK, "Treat S&ource as C++", []),
            (603, CHECK, "&Relax Type Checking", []),
            (604, CHECK, "Suppress &Predefined Macros", []),
            (626, CHECK, "E&xception handling", []),
            (627, CHECK, "Run time t&ype information", []),
            (628, CHECK, "Ena&ble new[], delete[] overloading", []),
            (615, RADIO, "&signed", []),
            (616, RADIO, "unsi&gned", []),
            (617, RADIO, "&char==unsigned char", []),
            (610, RADIO, "S&tandard", []),
            (611, RADIO, "&Autoprototype", []),
            (613, RADIO, "Str&ict", []),
            (620, RADIO, "&None", []),
            (621, RADIO, "&Japanese", []),
            (622, RADIO, "Tai&wanese/Chinese", []),
            (623, RADIO, "&Korean", []),
            (-1, STATIC, "&Defines", []),
            (625, EDIT, None, []),
            (-1, STATIC, "Include &Filename", []),
            (106, EDIT, None, []),
            (-1, STATIC, "Instantiate Te&mplate", []),
            (108, EDIT, None, []),
        ],
    },
    "DLG_RCOPTIONS": {
        "caption": None,
        "controls": [
            (107, CHECK, "Error &Maximum", []),
            (102, CHECK, "Use &Predefined Macros", []),
            (103, CHECK, "Generate &Warnings", []),
            (104, CHECK, "&Verbose", []),
            (123, CHECK, "&32 Bit Resources", []),
            (108, RADIO, "&None", ["WS_GROUP"]),
            (109, RADIO, "&Japanese", []),
            (110, RADIO, "&Taiwanese/Chinese", []),
            (111, RADIO, "&Korean", []),
            (-1, STATIC, "&Define Macros:", []),
            (106, EDIT, None, []),
            (-1, STATIC, "&Source File Listing:", []),
            (114, EDIT, None, []),
            (124, STATIC, "Default Hex &Language:", []),
            (125, EDIT, None, []),
            (126, STATIC, "&Code Page:", []),
            (127, EDIT, None, []),
        ],
    },
    "NEWTARGETSUBDIALOG": {
        "caption": None,
        "controls": [
            (-1, STATIC, "P&latform", []),
            (185, COMBO, None, ["CBS_DROPDOWNLIST"]),
            (-1, STATIC, "&Target Type", []),
            (120, COMBO, None, ["CBS_DROPDOWNLIST"]),
            (108, RADIO, "Deb&ug", ["WS_GROUP"]),
            (109, RADIO, "&Release", []),
            (102, CHECK, "M&FC", []),
            (103, RADIO, "MFC (.LIB)", ["WS_GROUP"]),
            (104, RADIO, "MFC (.DLL)", []),
            (105, CHECK, "&OLE", ["WS_GROUP"]),
            (107, CHECK, None, []),
            (119, CHECK, "OD&BC", []),
            (122, RADIO, "&Single Byte", ["WS_GROUP"]),
            (124, RADIO, "&Multi Byte", []),
            (125, RADIO, "U&nicode", []),
            (137, STATIC, "Ma&in Class", []),
            (106, EDIT, None, []),
            (110, CHECK, "&Allow Project to be Built", ["WS_GROUP"]),
            (111, CHECK, "Automatically &Parse", []),
            (277, CHECK, "Parse S&ystem Files", []),
        ],
    },
    "DLG_COMPOPTIMIZATION": {
        "caption": None,
        "controls": [
            (821, RADIO, "&Speed", []),
            (820, RADIO, "Sp&ace", []),
            (823, RADIO, "C&ustom", []),
            (822, RADIO, "&None", []),
            (800, CHECK, "&Constant Propagation", []),
            (801, CHECK, "Copy &Propagation", []),
            (802, CHECK, "&Dead Assignment Elimination", []),
            (803, CHECK, "Dead Code Eli&mination", []),
            (804, CHECK, "Dead &Variable Elimination", []),
            (805, CHECK, "&Global Common Subexpression", []),
            (806, CHECK, "Loop Invariant &Removal", []),
            (807, CHECK, "&Loop Induction Variable", []),
            (808, CHECK, "I&terate Until No More Optimizations", []),
            (809, CHECK, "&Our Own Register Assignments", []),
            (810, CHECK, "Very &Busy Expressions", []),
            (825, CHECK, "C++ &Inlining", []),
        ],
    },
    "DLG_COMPCODEGENOPTIONS": {
        "caption": None,
        "controls": [
            (558, CHECK, "Po&inter Validation", []),
            (774, CHECK, "&Generate Stack Frame", []),
            (775, CHECK, "Check Stack &Overflow", []),
            (784, CHECK, "Enable Function-&Level Link", []),
            (785, CHECK, "No Defa&ult Library", []),
            (107, CHECK, "Use DLL run time library", []),
            (103, CHECK, "Embed Library Named:", []),
            (104, EDIT, None, []),
            (773, CHECK, "Use Pa&scal Calling Convention", []),
            (786, CHECK, "Us&e Stdcall Calling Convention", []),
            (771, CHECK, "Gen In-Line 808&7 Code", []),
            (770, CHECK, "&Fast Floating Point", []),
            (772, CHECK, "&Virt. Func. Tables in Far Data", []),
            (782, CHECK, "Set Data Thres&hold:", []),
            (783, EDIT, None, []),
            (-1, STATIC, "Target CPU", []),
            (105, COMBO, None, ["CBS_OWNERDRAWFIXED", "CBS_DROPDOWNLIST", "!CBS_SORT"]),
            (-1, STATIC, "Struct Alignment", []),
            (106, COMBO, None, ["CBS_OWNERDRAWFIXED", "CBS_DROPDOWNLIST", "!CBS_SORT"]),
            (776, CHECK, "Generate &New Segment for Each Function", []),
            (777, CHECK, "Ove&rride Default N&ame", []),
            (778, EDIT, None, []),
            (779, CHECK, "Put Switch &Tables in Code Segment", []),
            (781, CHECK, "Put E&xpression Strings in Code Segment", []),
        ],
    },
    "DLG_COMPINCLUDEOPTIONS": {
        "caption": None,
        "controls": [
            (101, RADIO, "&No Headers", ["RADIOBUTTON", "WS_GROUP"]),
            (102, RADIO, "&All Headers", []),
            (103, RADIO, "&Specific Header:", []),
            (104, EDIT, None, []),
            (106, CHECK, "&Use Precompiled Header From Directory:", []),
            (107, EDIT, None, []),
            (105, CHECK, "Include Headers &Once", ["!AUTOCHECKBOX"]),
        ],
    },
    "DLG_COMPMMODELOPTIONS": {
        "caption": None,
        "controls": [
            (700, RADIO, "&Tiny", ["AUTORADIOBUTTON", "WS_GROUP"]),
            (701, RADIO, "&Small", []),
            (702, RADIO, "&Medium", []),
            (703, RADIO, "&Compact", []),
            (704, RADIO, "&Large", []),
            (705, RADIO, "&Flat", []),
            (720, CHECK, "Ass&ume SS == DS", []),
            (721, CHECK, "Always &Reload DS", []),
        ],
    },
    "DLG_COMPOUTPUTOPTIONS": {
        "caption": None,
        "controls": [
            (680, CHECK, "Source Listing &Files", []),
            (678, CHECK, "&Verbose", []),
            (650, CHECK, "Macro E&xpansions", []),
            (653, CHECK, "Assembly &Listing  (.COD) ", []),
        ],
    },
    "DLG_COMPWARNINGSOPTIONS": {
        "caption": None,
        "controls": [
            (672, RADIO, "&All", ["AUTORADIOBUTTON", "WS_GROUP"]),
            (671, RADIO, "&Selected", []),
            (670, RADIO, "&None", []),
            (656, CHECK, "Treat Warnings as &Errors", []),
            (651, CHECK, "Turn off Error &Maximum", []),
            (690, STATIC, "Selected &Warnings:", []),
            (691, LISTBOX, None, ["LBS_OWNERDRAWFIXED", "LBS_MULTIPLESEL", "LBS_HASSTRINGS", "!LBS_SORT"]),
        ],
    },
    "DLG_COMPDEBINFO": {
        "caption": None,
        "controls": [
            (600, RADIO, "Full", ["!AUTORADIOBUTTON"]),
            (552, RADIO, "Standard", ["!AUTORADIOBUTTON"]),
            (601, RADIO, "Reduced", ["!AUTORADIOBUTTON"]),
            (555, RADIO, "Only line numbers", ["!AUTORADIOBUTTON"]),
            (602, RADIO, "&None", ["!AUTORADIOBUTTON"]),
            (557, CHECK, "&Trace Prolog/Epilog", []),
            (556, CHECK, "&Make Static Functions Global", []),
            (558, STATIC, "", []),
        ],
    },
    "DLG_COMPJAVAOPTIONS": {
        "caption": None,
        "controls": [
            (106, RADIO, "&Use the Vantorix Java Compiler", ["AUTORADIOBUTTON", "WS_GROUP"]),
            (105, RADIO, "Use the &Sun Javac Compiler", []),
            (101, CHECK, "&Debug Information", []),
            (102, CHECK, "Disable &Warnings", []),
            (103, CHECK, "Enable &Optimizations", []),
            (104, CHECK, "&Verbose Output", []),
        ],
    },
    "DLG_INTPOPTIONS": {
        "caption": None,
        "controls": [
            (3000, CHECK, "Disable As&ynchronous", ["WS_DISABLED"]),
            (3002, CHECK, "Ve&rbose", ["WS_DISABLED"]),
            (3015, STATIC, "&C Stack Size:", ["WS_DISABLED"]),
            (3011, EDIT, None, ["WS_DISABLED"]),
            (3016, STATIC, "Java &Stack Size:", ["WS_DISABLED"]),
            (3012, EDIT, None, ["WS_DISABLED"]),
            (3017, STATIC, "Initial Java &Heap:", ["WS_DISABLED"]),
            (3013, EDIT, None, ["WS_DISABLED"]),
            (3018, STATIC, "&Maximum Java Heap:", ["WS_DISABLED"]),
            (3014, EDIT, None, ["WS_DISABLED"]),
            (3027, CHECK, "Generate &Profile Information", ["WS_DISABLED"]),
            (3026, CHECK, "&Verbose Interpreter Output", ["WS_DISABLED"]),
            (3020, RADIO, "All Code &Loaded via Classloader", ["AUTORADIOBUTTON", "WS_DISABLED", "WS_GROUP"]),
            (3021, RADIO, "&All Code", ["WS_DISABLED"]),
            (3022, RADIO, "&Disable", ["WS_DISABLED"]),
        ],
    },
}

KINDS = {"LTEXT": STATIC, "RTEXT": STATIC, "CTEXT": STATIC, "EDITTEXT": EDIT, "LISTBOX": LISTBOX, "COMBOBOX": COMBO,
         "PUSHBUTTON": BUTTON, "DEFPUSHBUTTON": BUTTON, "AUTOCHECKBOX": CHECK, "CHECKBOX": CHECK,
         "AUTORADIOBUTTON": RADIO, "RADIOBUTTON": RADIO}
TEXTLESS = {"EDITTEXT", "LISTBOX", "COMBOBOX"}


def defines(dlgs_h):
    names = {"IDOK": 1, "IDCANCEL": 2}
    aliases = []
    for m in re.finditer(r"^#define\s+(\w+)\s+(\w+)\s*$", open(dlgs_h).read(), re.M):
        if re.match(r"^(0x[0-9a-fA-F]+|\d+)$", m.group(2)):
            names[m.group(1)] = int(m.group(2), 0)
        else:
            aliases.append((m.group(1), m.group(2)))
    for name, other in aliases:  # a name defined as another name (pshHelp as psh15)
        if other in names:
            names[name] = names[other]
    return names


def split_args(text):
    """The comma-separated arguments of a statement, quoted texts kept whole."""
    args, cur, quoted = [], "", False
    for ch in text:
        if ch == '"':
            quoted = not quoted
        if ch == "," and not quoted:
            args.append(cur.strip())
            cur = ""
        else:
            cur += ch
    args.append(cur.strip())
    return args


def templates(rc_text, names):
    """Dialog name -> {caption, size, font, controls: [(id, kind, text, statement, style)]}."""
    out, current = {}, None
    for raw in rc_text.splitlines():
        line = raw.split("//")[0].strip()
        head = re.match(r"^(\w+)\s+DIALOG(?:EX)?\s+(.*)$", line)
        if head:
            nums = split_args(head.group(2))
            current = {"caption": None, "size": (int(nums[2]), int(nums[3])), "font": None, "controls": []}
            out[head.group(1)] = current
            continue
        if current is None:
            continue
        if line == "END":
            current = None
            continue
        m = re.match(r'^CAPTION\s+"(.*)"$', line)
        if m:
            current["caption"] = m.group(1)
            continue
        m = re.match(r'^FONT\s+(\d+)\s*,\s*"(.*)"$', line)
        if m:
            current["font"] = (int(m.group(1)), m.group(2))
            continue
        m = re.match(r"^([A-Z]+)\s+(.*)$", line)
        if not m or m.group(1) not in KINDS:
            continue
        word, args = m.group(1), split_args(m.group(2))
        text = None if word in TEXTLESS else args.pop(0).strip('"')
        ident = args[0]
        value = int(ident) if re.match(r"^-?\d+$", ident) else names.get(ident)
        if value is None:
            raise SystemExit(f"unknown control id {ident} in: {raw.strip()}")
        style = " ".join(args[5:]) if len(args) > 5 else ""
        current["controls"].append((value, KINDS[word], text, word, style))
    return out


def check(rc_text, names):
    errors = []
    found = templates(rc_text, names)
    for name, want in DIALOGS.items():
        have = found.get(name)
        if have is None:
            errors.append(f"{name}: no such dialog")
            continue
        if have["caption"] != want["caption"]:
            errors.append(f"{name}: caption {have['caption']!r}, not {want['caption']!r}")
        for field in ("size", "font"):
            if field in want and have[field] != want[field]:
                errors.append(f"{name}: {field} {have[field]}, not {want[field]}")
        left = list(have["controls"])
        for ident, kind, text, styles in want["controls"]:
            match = [c for c in left if c[0] == ident and c[1] == kind and (text is None or c[2] == text)]
            if not match:
                errors.append(f"{name}: no {kind} {ident}" + (f" {text!r}" if text else ""))
                continue
            control = match[0]
            left.remove(control)
            words = control[3] + " " + control[4]
            for s in styles:
                absent = s.startswith("!")
                present = s.lstrip("!") in words
                if present == absent:
                    errors.append(f"{name}: {kind} {ident} {'has' if absent else 'lacks'} {s.lstrip('!')}")
        for control in left:
            errors.append(f"{name}: {control[1]} {control[0]} {control[2]!r} is not one of the dialog's controls")
    return errors


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    rc_text = open(sys.argv[1]).read()
    names = defines(sys.argv[2])
    errors = check(rc_text, names)
    if "--self-check" in sys.argv[3:]:
        tampered = rc_text.replace('PUSHBUTTON "&Remove", 2003', 'PUSHBUTTON "&Remove", 2013', 1)
        if tampered == rc_text or not any("2003" in e for e in check(tampered, names)):
            errors.append("self-check: a Remove button with a wrong id went unnoticed")
    for e in errors:
        print(e)
    print(f"{len(DIALOGS)} dialogs checked, {len(errors)} problems")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
