// Dialog templates are Qt Designer forms (src/resources/ui, built by uic). The top widget of each
// form carries its template number in the dynamic property "templateId", every control its ID in
// "controlId". Positions were laid out in dialog units of the 8-point dialog font; these helpers
// convert them the same way the forms were written.
#pragma once

#include <QRect>
#include <QWidget>

namespace ui {

inline constexpr char kTemplateIdProperty[] = "templateId";

// Dialog units to pixels with the dialog font's base units (x * 6 / 4, y * 13 / 8), rounded half up.
constexpr int DialogUnitsToPixelsX(int units) { return (units * 6 + 2) / 4; }
constexpr int DialogUnitsToPixelsY(int units) { return (units * 13 + 4) / 8; }

// A rectangle given in dialog units, converted corner by corner as the templates were.
QRect DialogUnitsToPixels(int x, int y, int width, int height);

// The template number of a dialog or page, or -1 for a widget that is no template.
int TemplateId(const QWidget* widget);

// Registers the dialog font's fallbacks once; runs before the first form resolves its font.
void PrepareTemplates();
// Lists start with no columns: their owners make them.
void FinishTemplate(QWidget* widget);

// Runs a form's setupUi on `widget` and finishes what a form cannot say: the dialog font's
// fallbacks on systems without it, and lists that start with no columns.
template <typename Form, typename Widget>
void SetUpTemplate(Form& form, Widget* widget)
{
    PrepareTemplates();
    form.setupUi(widget);
    FinishTemplate(widget);
}

} // namespace ui
