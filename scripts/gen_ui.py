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
    "radio": ("QRadioButton", []),
    "list": ("QTreeWidget", [("rootIsDecorated", "bool", "false"),
                             ("uniformRowHeights", "bool", "true"),
                             ("allColumnsShowFocus", "bool", "true"),
                             ("itemsExpandable", "bool", "false"),
                             ("selectionMode", "enum", "QAbstractItemView::ExtendedSelection"),
                             ("horizontalScrollBarPolicy", "enum", "Qt::ScrollBarAsNeeded")]),
    "tab": ("QTabWidget", []),
    "hscroll": ("QScrollBar", [("orientation", "enum", "Qt::Horizontal")]),
    # Material editor (template 136).
    "vscroll": ("QScrollBar", [("orientation", "enum", "Qt::Vertical")]),
    "listbox": ("QListWidget", []),
    "picture": ("QLabel", [("textFormat", "enum", "Qt::PlainText")]),
    "frame": ("QFrame", [("frameShape", "enum", "QFrame::Box"), ("frameShadow", "enum", "QFrame::Sunken")]),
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


# --- Material editor (template 136): palette and material list on the left, the colour area and
# the 3D preview on the right.
MATERIAL_PROPERTY_LABELS = ["Name", "Alpha", "Power", "Spec Red", "Spec Green", "Spec Blue", "Emm Red",
                            "Emm Green", "Emm Blue", "Amb Red", "Amb Green", "Amb Blue", "FileName"]


def material_dlg_controls():
    controls = [
        c("static", STATIC, "Palette File Name", 7, 7, 80, 8, "paletteLabel"),
        c("edit", 1093, "", 7, 17, 136, 12, "paletteEdit"),
        c("button", 1086, "Create Palette", 7, 32, 44, 14, "createPaletteButton"),
        c("button", 1041, "Open Palette", 53, 32, 44, 14, "openPaletteButton"),
        c("button", 1042, "Save Palette", 99, 32, 44, 14, "savePaletteButton"),
        c("button", 1090, "Add Material", 7, 50, 44, 14, "addMaterialButton"),
        c("button", 1091, "Set Material", 53, 50, 44, 14, "setMaterialButton"),
        c("button", 1087, "Delete Material", 99, 50, 44, 14, "deleteMaterialButton"),
        c("static", STATIC, "Number of Materials", 7, 68, 70, 8, "countLabel"),
        c("edit", 1081, "", 80, 66, 30, 12, "countEdit"),
        c("static", STATIC, "Curent Material", 7, 82, 70, 8, "currentLabel"),
        c("edit", 1089, "", 80, 80, 30, 12, "currentEdit"),
        c("hscroll", 1092, "", 7, 96, 136, 10, "currentBar"),
        c("static", STATIC, "Red", 7, 111, 22, 8, "redLabel"),
        c("hscroll", 1083, "", 30, 110, 113, 10, "redBar"),
        c("static", STATIC, "Green", 7, 123, 22, 8, "greenLabel"),
        c("hscroll", 1084, "", 30, 122, 113, 10, "greenBar"),
        c("static", STATIC, "Blue", 7, 135, 22, 8, "blueLabel"),
        c("hscroll", 1085, "", 30, 134, 113, 10, "blueBar"),
        c("vscroll", 1044, "", 7, 150, 10, 104, "powerBar"),
        c("vscroll", 1055, "", 20, 150, 10, 104, "othersBar"),
    ]
    for i, label in enumerate(MATERIAL_PROPERTY_LABELS):
        controls.append(c("static", STATIC, label, 33, 151 + 8 * i, 40, 8, "property%dLabel" % i))
    controls += [
        c("listbox", 1036, "", 74, 150, 69, 106, "propertyList"),
        c("button", 1037, "<< name", 7, 260, 40, 14, "nameButton"),
        c("edit", 1039, "", 50, 261, 93, 12, "nameEdit"),
        c("button", 1047, "Tex ...", 7, 276, 40, 14, "textureButton"),
        c("button", 1048, "Clear", 50, 276, 40, 14, "clearTextureButton"),
        c("picture", 1033, "", 150, 10, 125, 120, "spectrum"),
        c("picture", 1034, "", 281, 10, 7, 120, "luminanceBar"),
        c("static", STATIC, "Color", 150, 136, 20, 8, "colorLabel"),
        c("static", STATIC, "|S&olid", 172, 136, 24, 8, "solidLabel"),
        c("swatch", 709, "", 150, 146, 44, 28, "pickedSwatch"),
    ]
    for row, (label, cid, name) in enumerate([("Hu&e:", 703, "hue"), ("&Sat:", 704, "sat"), ("&Lum:", 705, "lum")]):
        controls.append(c("static", STATIC, label, 200, 140 + 14 * row, 22, 8, name + "Label"))
        controls.append(c("edit", cid, "", 222, 138 + 14 * row, 22, 12, name + "Edit"))
    for row, (label, cid, name) in enumerate([("&Red:", 706, "red"), ("&Green:", 707, "green"),
                                              ("Bl&ue:", 708, "blue"), ("Al&pha:", 714, "alpha")]):
        controls.append(c("static", STATIC, label, 248, 140 + 14 * row, 22, 8, name + "ReadoutLabel"))
        controls.append(c("edit", cid, "", 270, 138 + 14 * row, 22, 12, name + "Readout"))
    controls += [
        c("button", 1024, "&Add to Custom Colors", 150, 196, 94, 14, "customColorsButton"),
        c("frame", 1040, "", 296, 10, 140, 140, "previewFrame"),
        c("default", 1, "OK", 296, 260, 44, 14, "okButton"),
        c("button", 2, "Cancel", 344, 260, 44, 14, "cancelButton"),
        c("button", 1038, "&Help", 392, 260, 44, 14, "helpButton"),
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
    ("MaterialDlg", 136, "QDialog", "Choose Object Color", (443, 296), material_dlg_controls()),
    ("ObjectCtrl", 149, "QWidget", "", (230, 157), [
        c("list", 1099, "", 4, 4, 222, 110, "list"),
        c("button", 1098, "Add", 4, 118, 40, 14, "addButton"),
        c("button", 1097, "Delete", 48, 118, 40, 14, "deleteButton"),
    ]),
]

# The group copy and position panels and the brush creator.
TEMPLATES += [
    ("CopyPosRotScaleCtrl", 139, "QDialog", "Copy Group", (233, 62), [
        c("static", STATIC, "Size", 4, 4, 24, 8, "sizeLabel"),
        c("static", STATIC, "minus", 4, 19, 24, 8, "minusLabel"),
        c("button", 1047, "X", 30, 16, 20, 14, "minusXButton"),
        c("button", 1048, "Y", 52, 16, 20, 14, "minusYButton"),
        c("static", STATIC, "plus", 4, 35, 24, 8, "plusLabel"),
        c("button", 1050, "X", 30, 32, 20, 14, "plusXButton"),
        c("button", 1055, "Y", 52, 32, 20, 14, "plusYButton"),
        c("button", 1083, "Copy Drag On", 84, 16, 60, 14, "dragOnButton"),
        c("button", 1084, "Copy Drag Off", 84, 32, 60, 14, "dragOffButton"),
        c("check", 1085, "Last To First", 4, 49, 70, 10, "lastToFirstCheck"),
        c("default", 1, "Set", 178, 4, 50, 14, "setButton"),
        c("button", 2, "Cancel", 178, 22, 50, 14, "cancelButton"),
    ]),
    ("GroupPositionCtrl", 148, "QDialog", "Group Position", (233, 62), [
        c("radio", 1091, "Move", 4, 4, 40, 10, "moveRadio"),
        c("radio", 1092, "Rotate", 46, 4, 40, 10, "rotateRadio"),
        c("radio", 1093, "Scale", 88, 4, 40, 10, "scaleRadio"),
        c("static", STATIC, "minus", 4, 19, 24, 8, "minusLabel"),
        c("button", 1047, "X", 30, 16, 20, 14, "minusXButton"),
        c("button", 1048, "Y", 52, 16, 20, 14, "minusYButton"),
        c("button", 1049, "Z", 74, 16, 20, 14, "minusZButton"),
        c("static", STATIC, "plus", 4, 35, 24, 8, "plusLabel"),
        c("button", 1050, "X", 30, 32, 20, 14, "plusXButton"),
        c("button", 1055, "Y", 52, 32, 20, 14, "plusYButton"),
        c("button", 1056, "Z", 74, 32, 20, 14, "plusZButton"),
        c("static", 1094, "Movement", 100, 19, 60, 8, "movementLabel"),
        c("hscroll", 1095, "", 100, 32, 72, 11, "movementBar"),
        c("default", 3, "Set", 178, 4, 50, 14, "setButton"),
        c("button", 2, "Cancel", 178, 22, 50, 14, "cancelButton"),
    ]),
    ("BrushCreateCtrl", 144, "QDialog", "Brush Creator", (240, 160), [
        c("swatch", 1080, "", 9, 9, 147, 135, "drawingArea"),
        c("default", 1, "OK", 184, 7, 50, 14, "okButton"),
        c("button", 2, "Cancel", 184, 25, 50, 14, "cancelButton"),
        c("button", 1081, "Refresh", 184, 43, 50, 14, "refreshButton"),
        c("check", 1086, "Set Brush Flat", 164, 64, 72, 10, "flatCheck"),
        c("static", 1082, "y:                   z:", 9, 148, 160, 8, "readout"),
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
