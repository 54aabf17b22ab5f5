#include "platform/ui/DialogTemplate.h"

#include <QFont>
#include <QTreeWidget>
#include <QVariant>

namespace ui {

// The templates name the classic dialog font; where it is missing, a sans serif of the same
// widths takes its place. Liberation Sans and Nimbus Sans (metric twins of Arial) come first: they
// keep every caption and readout inside its control. DejaVu Sans, the last resort, is wider.
void PrepareTemplates()
{
    static const bool added = [] {
        QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
            { QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"), QStringLiteral("Arial"),
              QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Helvetica"), QStringLiteral("DejaVu Sans") });
        return true;
    }();
    (void)added;
}

QRect DialogUnitsToPixels(int x, int y, int width, int height)
{
    const int left = DialogUnitsToPixelsX(x);
    const int top = DialogUnitsToPixelsY(y);
    return QRect(left, top, DialogUnitsToPixelsX(x + width) - left, DialogUnitsToPixelsY(y + height) - top);
}

int TemplateId(const QWidget* widget)
{
    if (!widget)
        return -1;
    bool ok = false;
    const int id = widget->property(kTemplateIdProperty).toInt(&ok);
    return ok ? id : -1;
}

void FinishTemplate(QWidget* widget)
{
    // A report list gets its columns from its owner; uic leaves Qt's default column "1".
    const auto lists = widget->findChildren<QTreeWidget*>();
    for (QTreeWidget* list : lists) {
        if (list->topLevelItemCount() == 0)
            list->setColumnCount(0);
    }
}

} // namespace ui
