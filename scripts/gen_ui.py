#!/usr/bin/env python3
"""Writes the dialog templates of the application shell and the panel pages as Qt Designer .ui files.

Every control is one row of a table below: kind, ID, text, and its rectangle in dialog units, as the
templates were laid out. Pixels follow the 8-point dialog font's base units (x * 6 / 4, y * 13 / 8,
rounded like MulDiv), corner by corner, so neighbouring controls keep their exact gaps.

    scripts/gen_ui.py            # rewrites src/resources/ui/<Name>.ui
    scripts/gen_ui.py --check    # exits 1 when a file differs from what the tables give
"""
import sys
from pathlib import Path
from xml.sax.saxutils import escape

OUT_DIR = Path(__file__).resolve().parent.parent / "src" / "resources" / "ui"


def px_x(units):
    return (units * 6 + 2) // 4


def px_y(units):
    return (units * 13 + 4) // 8


def pixel_rect(x, y, w, h):
    left, top = px_x(x), px_y(y)
    return left, top, px_x(x + w) - left, px_y(y + h) - top


# Control kinds: Qt class and the extra properties that give the Windows control's look.
KINDS = {
    "static": ("QLabel", [("textFormat", "enum", "Qt::PlainText")]),
    "swatch": ("QLabel", [("frameShape", "enum", "QFrame::WinPanel"),
                          ("frameShadow", "enum", "QFrame::Sunken"),
                          ("textFormat", "enum", "Qt::PlainText")]),
    "icon": ("QLabel", [("alignment", "set", "Qt::AlignLeft|Qt::AlignTop")]),
    "button": ("QPushButton", [("autoDefault", "bool", "false")]),
    "default": ("QPushButton", [("autoDefault", "bool", "false"), ("default", "bool", "true")]),
    "edit": ("QLineEdit", []),
    "check": ("QCheckBox", []),
    "list": ("QTreeWidget", [("rootIsDecorated", "bool", "false"),
                             ("uniformRowHeights", "bool", "true"),
                             ("allColumnsShowFocus", "bool", "true"),
                             ("itemsExpandable", "bool", "false"),
                             ("selectionMode", "enum", "QAbstractItemView::ExtendedSelection"),
                             ("horizontalScrollBarPolicy", "enum", "Qt::ScrollBarAsNeeded")]),
    "tab": ("QTabWidget", []),
    "hscroll": ("QScrollBar", [("orientation", "enum", "Qt::Horizontal")]),
    "note": ("QLabel", [("textFormat", "enum", "Qt::PlainText"), ("wordWrap", "bool", "true"),
                        ("alignment", "set", "Qt::AlignLeft|Qt::AlignTop")]),
}

STATIC = -1  # controls without an ID of their own


def c(kind, cid, text, x, y, w, h, name, disabled=False, placeholder=None):
    return dict(kind=kind, id=cid, text=text, rect=(x, y, w, h), name=name, disabled=disabled,
                placeholder=placeholder)


# Readout values reach to the next column's label (the classic 31 units cut off "-81.000000").
VALUE_WIDTH = 39


def main_window_controls():
    rows = [  # y, row label, label x, value IDs of X, Y and Z
        (217, "Mouse Position", 10, (1001, 1003, 1002), "mouse"),
        (227, "Camera Position", 11, (1004, 1006, 1005), "cameraPos"),
        (237, "Camera Rotation", 11, (1007, 1009, 1008), "cameraRot"),
        (256, "Direction", 10, (1010, 1012, 1011), "direction"),
        (265, "Up", 10, (1013, 1015, 1014), "up"),
        (274, "Grid Center", 10, (1016, 1019, 1017), "gridCenter"),
    ]
    controls = []
    for y, label, label_x, ids, name in rows:
        controls.append(c("static", STATIC, label, label_x, y, 56, 8, name + "Label"))
        for axis, label_at, value_at, cid in zip("XYZ", (68, 120, 176), (80, 132, 188), ids):
            controls.append(c("static", STATIC, axis + ":", label_at, y, 10, 8, name + axis + "Label"))
            controls.append(c("static", cid, "0.000000", value_at, y, VALUE_WIDTH, 8, name + axis))
    controls += [
        c("static", STATIC, "T:", 68, 246, 10, 8, "thetaLabel"),
        c("static", 1018, "0.000000", 80, 246, VALUE_WIDTH, 8, "theta"),
        c("static", STATIC, "Point", 12, 284, 32, 8, "pointSwatchLabel"),
        c("static", STATIC, "Front", 59, 284, 32, 8, "frontSwatchLabel"),
        c("static", STATIC, "Back", 103, 284, 32, 8, "backSwatchLabel"),
        c("swatch", 1000, "", 12, 293, 32, 32, "pointSwatch"),
        c("swatch", 1020, "", 59, 293, 32, 32, "frontSwatch"),
        c("swatch", 1021, "", 103, 293, 32, 32, "backSwatch"),
        c("static", 1058, "Mode - Draw", 155, 285, 50, 8, "modeLabel"),
        c("button", 1059, "Draw", 150, 294, 50, 14, "drawButton"),
        c("button", 1060, "Select", 150, 311, 50, 14, "selectButton"),
        c("button", 1061, "Set Sel Group", 208, 311, 50, 14, "setSelGroupButton"),
        c("button", 1065, "Set Group", 270, 279, 50, 14, "setGroupButton"),
        c("button", 1096, "Sym X", 208, 294, 24, 14, "symXButton"),
        c("button", 1097, "Sym Y", 236, 294, 24, 14, "symYButton"),
        c("static", 1069, "Camera       Rotation:", 272, 295, 148, 8, "rotationStepText"),
        c("static", 1068, "Camera:      Speed: 0.100000", 272, 305, 148, 8, "speedText"),
        # "Point: 9999" needs 38 units; the spacing readout moves right to make room.
        c("static", 1062, "Point:", 272, 315, 38, 8, "pointText"),
        c("static", 1067, "Spacing:", 310, 315, 100, 8, "spacingText"),
        c("default", 1, "OK", 424, 284, 50, 14, "okButton"),
        c("button", 2, "Cancel", 424, 311, 50, 14, "cancelButton"),
    ]
    return controls


# name, template ID, top-level class, caption, size in dialog units, controls
TEMPLATES = [
    ("VelmoraDlg", 102, "QDialog", "Velmora", (481, 332), main_window_controls()),
    ("AboutDlg", 100, "QDialog", "About Velmora", (235, 55), [
        c("icon", STATIC, "", 11, 17, 21, 20, "iconLabel"),
        c("static", STATIC, "Velmora Version 1.0", 40, 10, 119, 8, "versionText"),
        c("static", STATIC, "A 3D object creator", 40, 22, 134, 8, "purposeText"),
        c("static", STATIC, "Copyright (C) 2024 the Velmora authors", 40, 34, 134, 8, "copyrightText"),
        c("default", 1, "OK", 178, 7, 50, 14, "okButton"),
    ]),
    ("FacePtGrpDlg", 129, "QWidget", "", (256, 196), [
        c("tab", 1002, "", 7, 7, 242, 182, "tabs"),
    ]),
    ("PointCtrl", 131, "QWidget", "", (230, 157), [
        c("list", 1003, "", 4, 4, 222, 100, "list"),
        c("button", 1066, "Delete", 4, 108, 40, 14, "deleteButton"),
        c("button", 1087, "Set", 48, 108, 30, 14, "setButton"),
        c("edit", 1088, "", 82, 108, 46, 14, "xEdit", placeholder="X"),
        c("edit", 1089, "", 130, 108, 46, 14, "yEdit", placeholder="Y"),
        c("edit", 1090, "", 178, 108, 46, 14, "zEdit", placeholder="Z"),
        c("button", 1063, "Custom Group", 4, 126, 56, 14, "customGroupButton", disabled=True),
        c("button", 1064, "Add to Group", 64, 126, 56, 14, "addToGroupButton", disabled=True),
        c("button", 1065, "Set Group", 124, 126, 56, 14, "setGroupButton", disabled=True),
    ]),
    ("FacesCtrl", 130, "QWidget", "", (230, 157), [
        c("list", 1003, "", 4, 4, 222, 110, "list"),
        c("button", 1078, "Set Material  Front Face", 4, 118, 100, 14, "frontMaterialButton"),
        c("button", 1079, "Set Material Back Face", 108, 118, 100, 14, "backMaterialButton"),
    ]),
    ("GroupCtrl", 132, "QWidget", "", (230, 157), [
        c("list", 1003, "", 4, 4, 222, 84, "list"),
        c("button", 1030, "Group 1", 4, 92, 40, 14, "group1Button"),
        c("edit", 1032, "", 46, 92, 30, 14, "group1Edit"),
        c("button", 1031, "Group 2", 80, 92, 40, 14, "group2Button"),
        c("edit", 1033, "", 122, 92, 30, 14, "group2Edit"),
        c("check", 1085, "Last To First", 158, 94, 68, 10, "lastToFirstCheck"),
        c("button", 1026, "Auto Face", 4, 110, 50, 14, "autoFaceButton"),
        c("button", 1024, "Set As Face", 58, 110, 50, 14, "setAsFaceButton"),
        c("button", 1025, "Choose Faces", 112, 110, 54, 14, "chooseFacesButton", disabled=True),
        c("button", 1028, "Undo", 170, 110, 40, 14, "undoButton"),
        c("button", 1027, "Copy", 4, 128, 40, 14, "copyButton"),
        c("button", 1034, "Move", 48, 128, 40, 14, "moveButton"),
        c("button", 1029, "Delete", 92, 128, 40, 14, "deleteButton"),
    ]),
    ("MaterialCtrl", 134, "QWidget", "", (230, 157), [
        c("list", 1018, "", 4, 4, 222, 100, "list"),
        c("button", 1028, "Front Face", 4, 108, 50, 14, "frontFaceButton"),
        c("edit", 1042, "", 58, 108, 30, 14, "frontIndexEdit"),
        c("button", 1029, "Back Face", 4, 126, 50, 14, "backFaceButton"),
        c("edit", 1043, "", 58, 126, 30, 14, "backIndexEdit"),
        c("button", 1070, "Clear ^", 92, 126, 40, 14, "clearBackButton"),
    ]),
    ("PointSpaceDlg", 135, "QDialog", "Point Spacing", (186, 62), [
        c("static", STATIC, "Point Separation", 7, 7, 80, 8, "separationLabel"),
        c("hscroll", 1016, "", 7, 18, 172, 11, "separationBar"),
        c("static", 1017, "0.030000", 7, 34, 60, 8, "spacingText"),
        c("default", 1, "OK", 75, 44, 50, 14, "okButton"),
        c("button", 2, "Cancel", 129, 44, 50, 14, "cancelButton"),
    ]),
    ("PointsMoveButtonCtrl", 142, "QWidget", "", (227, 74), [
        c("static", STATIC, "-", 4, 7, 8, 8, "minusLabel"),
        c("button", 1073, "X", 14, 4, 20, 14, "minusXButton"),
        c("button", 1072, "Y", 36, 4, 20, 14, "minusYButton"),
        c("button", 1049, "Z", 58, 4, 20, 14, "minusZButton"),
        c("static", STATIC, "+", 4, 23, 8, 8, "plusLabel"),
        c("button", 1074, "X", 14, 20, 20, 14, "plusXButton"),
        c("button", 1071, "Y", 36, 20, 20, 14, "plusYButton"),
        c("button", 1051, "Z", 58, 20, 20, 14, "plusZButton"),
        c("hscroll", 1076, "", 84, 5, 98, 11, "stepBar"),
        c("static", 1075, "Dist: 1.000000", 84, 22, 98, 8, "stepText"),
        c("note", STATIC, "These buttons move a selected  point.  Only move points you will not need to copy",
          4, 38, 178, 18, "noteText"),
        c("check", 1077, "Multi-point Box", 4, 59, 80, 10, "multiPointCheck"),
        c("button", 2, "Cancel", 188, 4, 35, 14, "cancelButton"),
    ]),
    ("ObjectCtrl", 149, "QWidget", "", (230, 157), [
        c("list", 1099, "", 4, 4, 222, 110, "list"),
        c("button", 1098, "Add", 4, 118, 40, 14, "addButton"),
        c("button", 1097, "Delete", 48, 118, 40, 14, "deleteButton"),
    ]),
]


def prop(name, kind, value, dynamic=False):
    stdset = ' stdset="0"' if dynamic else ""
    if kind == "string":
        body = "<string>%s</string>" % escape(value)
    elif kind == "rect":
        x, y, w, h = value
        body = "<rect><x>%d</x><y>%d</y><width>%d</width><height>%d</height></rect>" % (x, y, w, h)
    elif kind == "size":
        body = "<size><width>%d</width><height>%d</height></size>" % value
    elif kind == "number":
        body = "<number>%d</number>" % value
    elif kind == "font":
        body = "<font><family>%s</family><pointsize>%d</pointsize></font>" % value
    else:
        body = "<%s>%s</%s>" % (kind, value, kind)
    return '  <property name="%s"%s>%s</property>\n' % (name, stdset, body)


def control_xml(ctl):
    qt_class, extras = KINDS[ctl["kind"]]
    out = ' <widget class="%s" name="%s">\n' % (qt_class, ctl["name"])
    out += prop("geometry", "rect", pixel_rect(*ctl["rect"]))
    if ctl["id"] != STATIC:
        out += prop("controlId", "number", ctl["id"], dynamic=True)
    if ctl["text"]:
        out += prop("text", "string", ctl["text"])
    if ctl["placeholder"]:
        out += prop("placeholderText", "string", ctl["placeholder"])
    if ctl["disabled"]:
        out += prop("enabled", "bool", "false")
    for name, kind, value in extras:
        out += prop(name, kind, value)
    out += " </widget>\n"
    return "\n".join(" " + line if line else line for line in out.split("\n"))


def template_xml(name, template_id, top_class, caption, size, controls):
    w, h = px_x(size[0]), px_y(size[1])
    out = '<?xml version="1.0" encoding="UTF-8"?>\n'
    out += "<!-- Written by scripts/gen_ui.py from its tables; edit the tables, not this file. -->\n"
    out += '<ui version="4.0">\n <class>%s</class>\n' % name
    out += ' <widget class="%s" name="%s">\n' % (top_class, name)
    out += prop("geometry", "rect", (0, 0, w, h))
    if top_class == "QDialog":
        out += prop("minimumSize", "size", (w, h))
        out += prop("maximumSize", "size", (w, h))
    if caption:
        out += prop("windowTitle", "string", caption)
    out += prop("font", "font", ("MS Sans Serif", 8))
    out += prop("templateId", "number", template_id, dynamic=True)
    for ctl in controls:
        out += control_xml(ctl)
    out += " </widget>\n <resources/>\n <connections/>\n</ui>\n"
    return out


def main():
    check = "--check" in sys.argv[1:]
    stale = []
    for name, template_id, top_class, caption, size, controls in TEMPLATES:
        ids = [ctl["id"] for ctl in controls if ctl["id"] != STATIC]
        if len(ids) != len(set(ids)):
            sys.exit("template %d repeats a control ID" % template_id)
        path = OUT_DIR / (name + ".ui")
        text = template_xml(name, template_id, top_class, caption, size, controls)
        if check:
            if not path.exists() or path.read_text() != text:
                stale.append(str(path))
        else:
            path.write_text(text)
    if stale:
        print("out of date: " + ", ".join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
