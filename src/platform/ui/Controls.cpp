/*
 * Finds a dialog's controls by the ID stored in a widget property, and reads or sets their text or
 * enabled state. FindControl does the search, and each text and enable helper resolves the ID
 * through it, then acts according to the control's widget type.
 */
#include "platform/ui/Controls.h"

#include "platform/ui/DialogTemplate.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVariant>
#include <deque>

namespace ui {

QWidget* FindControl(const QWidget* dialog, int id)
{
    if (!dialog)
        return nullptr;
    // Breadth first, and not into nested dialogs: a page inside a window may reuse the window's
    // IDs, and the window's own control is the one meant.
    std::deque<const QWidget*> pending{ dialog };
    while (!pending.empty()) {
        const QWidget* parent = pending.front();
        pending.pop_front();
        const auto children = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (QWidget* child : children) {
            if (ControlId(child) == id)
                return child;
            // A nested template is still checked for the ID itself, but its children are not
            // queued.
            if (TemplateId(child) < 0)
                pending.push_back(child);
        }
    }
    return nullptr;
}

void SetControlId(QWidget* control, int id)
{
    control->setProperty(kControlIdProperty, id);
}

int ControlId(const QWidget* control)
{
    bool ok = false;
    // toInt fails when the property is missing or not a number, which gives -1.
    const int id = control->property(kControlIdProperty).toInt(&ok);
    return ok ? id : -1;
}

QString ControlText(const QWidget* dialog, int id)
{
    // A missing control gives nullptr, which each qobject_cast below passes on as nullptr, so the
    // result is an empty string.
    QWidget* control = FindControl(dialog, id);
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        return button->text();
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit->text();
    if (auto* box = qobject_cast<QGroupBox*>(control))
        return box->title();
    return {};
}

bool SetControlText(QWidget* dialog, int id, const QString& text)
{
    QWidget* control = FindControl(dialog, id);
    // Tried in the same order as ControlText; a control of any other type, or no control, leaves
    // the text unchanged and returns false.
    if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(text);
    else if (auto* box = qobject_cast<QGroupBox*>(control))
        box->setTitle(text);
    else
        return false;
    return true;
}

bool EnableControl(QWidget* dialog, int id, bool enable)
{
    QWidget* control = FindControl(dialog, id);
    if (!control)
        return false;
    control->setEnabled(enable);
    return true;
}

} // namespace ui
