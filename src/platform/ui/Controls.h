// Controls of a dialog template are found by their numeric ID, kept in the dynamic property
// "controlId" that every control of a .ui template carries.
#pragma once

#include <QString>
#include <QWidget>

namespace ui {

inline constexpr char kControlIdProperty[] = "controlId";

// The control of `dialog` whose controlId is `id`, or nullptr: the nearest such descendant, not
// looking into nested dialog templates (pages keep their own IDs).
QWidget* FindControl(const QWidget* dialog, int id);

template <typename T>
T* FindControlAs(const QWidget* dialog, int id)
{
    return qobject_cast<T*>(FindControl(dialog, id));
}

// Gives a widget its ID (for controls made in code rather than in a template).
void SetControlId(QWidget* control, int id);
int ControlId(const QWidget* control); // -1 when it has none

// Text of a static, button, edit or group box; empty when there is no such control.
QString ControlText(const QWidget* dialog, int id);
// Sets the text of such a control; false when there is none.
bool SetControlText(QWidget* dialog, int id, const QString& text);
// Enables or disables a control; false when there is none.
bool EnableControl(QWidget* dialog, int id, bool enable);

} // namespace ui
