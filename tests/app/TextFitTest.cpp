// Every text a control of a template can show fits inside the control in the dialog font: the
// captions the forms carry and the longest texts the program writes into its readouts. A text
// wider than its control is cut off on screen or runs into its neighbour.
#include "WindowDriver.h"

#include "panels/FacePtGrpDlg.h"
#include "platform/ui/DialogTemplate.h"
#include "support/TestLoops.h"
#include "ui_AboutDlg.h"
#include "ui_FacePtGrpDlg.h"
#include "ui_FacesCtrl.h"
#include "ui_GroupCtrl.h"
#include "ui_MaterialCtrl.h"
#include "ui_MaterialDlg.h"
#include "ui_ObjectCtrl.h"
#include "ui_PointCtrl.h"
#include "ui_PointSpaceDlg.h"
#include "ui_PointsMoveButtonCtrl.h"
#include "ui_VelmoraDlg.h"

#include <QCheckBox>
#include <QDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>

using testing_app::RunWithScene;

namespace {

// One template made from its form, as the program makes it.
struct Template {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> make;
};

template <typename Form, typename Widget = QWidget>
Template Make(const char* name)
{
    return { name, [] {
                auto widget = std::make_unique<Widget>();
                Form form;
                ui::SetUpTemplate(form, widget.get());
                return std::unique_ptr<QWidget>(std::move(widget));
            } };
}

// The longest texts the program writes into a control, by the control's name in its form.
using Written = std::map<std::string, QStringList>;

Written MainWindowReadouts()
{
    Written texts;
    // Coordinates: the camera starts 81 units from the origin, and a model reaches 9999.999999
    // (the "%f" readouts keep six decimals).
    for (const char* row : { "mouse", "cameraPos", "gridCenter" })
        for (const char* axis : { "X", "Y", "Z" })
            texts[std::string(row) + axis] = { "-81.000000", "-245.699280", "-9999.999999" };
    for (const char* row : { "cameraRot", "direction", "up" })
        for (const char* axis : { "X", "Y", "Z" })
            texts[std::string(row) + axis] = { "-81.000000", "81.000000" };
    texts["theta"] = { "-6.283185" };
    texts["pointText"] = { "Point: 9999", "Point:  " };
    texts["modeLabel"] = { "Mode - Draw", "Mode - Sel" };
    texts["snapText"] = { "Snap: edge 4294967294-4294967295", "Snap: point 4294967295", "Snap: grid" };
    texts["spacingText"] = { "Spacing: -0.020000", "Spacing: 19.998000" };
    texts["speedText"] = { "Camera:       Speed:   9.980000" };
    texts["rotationStepText"] = { "Camera:       Rotation: 180.000000" };
    return texts;
}

const std::map<std::string, Written>& WrittenTexts()
{
    static const std::map<std::string, Written> texts = {
        { "VelmoraDlg", MainWindowReadouts() },
        { "PointSpaceDlg", { { "spacingText", { "19.998000", "-0.002000" } } } },
        { "PointsMoveButtonCtrl", { { "stepText", { "Dist: 0.100000" } } } },
    };
    return texts;
}

QString Plain(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// Why `text` does not fit in `control`; empty when it fits or the control shows no text.
QString Misfit(const QWidget& control, const QString& text)
{
    const QFontMetrics metrics(control.font());
    const int width = metrics.horizontalAdvance(Plain(text));
    QRect room;
    if (const auto* label = qobject_cast<const QLabel*>(&control)) {
        room = label->contentsRect();
        if (label->wordWrap()) {
            const QRect needed = metrics.boundingRect(room, int(label->alignment()) | Qt::TextWordWrap, text);
            if (needed.height() > room.height())
                return QStringLiteral("needs %1 lines of height, has %2").arg(needed.height()).arg(room.height());
            return {};
        }
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(&control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = text;
        const bool check = qobject_cast<const QCheckBox*>(button) != nullptr;
        room = button->style()->subElementRect(
            check ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents, &option, button);
    } else {
        return {};
    }
    if (width > room.width())
        return QStringLiteral("needs %1 px, has %2").arg(width).arg(room.width());
    return {};
}

TEST(TextFit, TheDialogFontIsANarrowSans)
{
    // DejaVu Sans, the last fallback, is too wide for the layouts; the set-up installs a narrower one.
    QDialog widget;
    Ui::AboutDlg form;
    ui::SetUpTemplate(form, &widget);
    const QString family = QFontInfo(widget.font()).family();
    EXPECT_NE(family, QStringLiteral("DejaVu Sans")) << "scripts/setup.sh installs fonts-liberation2";
}

TEST(TextFit, EveryTextOfEveryTemplateFitsItsControl)
{
    const Template templates[] = {
        Make<Ui::VelmoraDlg, QDialog>("VelmoraDlg"),
        Make<Ui::AboutDlg, QDialog>("AboutDlg"),
        Make<Ui::FacePtGrpDlg>("FacePtGrpDlg"),
        Make<Ui::PointCtrl>("PointCtrl"),
        Make<Ui::FacesCtrl>("FacesCtrl"),
        Make<Ui::GroupCtrl>("GroupCtrl"),
        Make<Ui::MaterialCtrl>("MaterialCtrl"),
        Make<Ui::MaterialDlg, QDialog>("MaterialDlg"),
        Make<Ui::PointSpaceDlg, QDialog>("PointSpaceDlg"),
        Make<Ui::PointsMoveButtonCtrl>("PointsMoveButtonCtrl"),
        Make<Ui::ObjectCtrl>("ObjectCtrl"),
    };
    int controlsChecked = 0;
    for (const Template& t : templates) {
        const std::unique_ptr<QWidget> form = t.make();
        const auto written = WrittenTexts().find(t.name);
        for (QWidget* control : form->findChildren<QWidget*>()) {
            QStringList texts;
            if (const auto* label = qobject_cast<QLabel*>(control))
                texts << label->text();
            else if (const auto* button = qobject_cast<QAbstractButton*>(control))
                texts << button->text();
            else
                continue;
            ++controlsChecked;
            if (written != WrittenTexts().end()) {
                const auto more = written->second.find(control->objectName().toStdString());
                if (more != written->second.end())
                    texts << more->second;
            }
            for (const QString& text : texts) {
                const QString misfit = Misfit(*control, text);
                EXPECT_TRUE(misfit.isEmpty()) << t.name << "." << control->objectName().toStdString() << " \""
                                              << text.toStdString() << "\": " << misfit.toStdString();
            }
        }
    }
    EXPECT_GT(controlsChecked, 50); // the forms were made, with their controls
}

TEST(TextFit, EveryPageTabIsInSightWithoutScrolling)
{
    CVelmoraDlg window{ TestLoops() };
    int tabs = 0, needed = 0, room = 0;
    RunWithScene(window, [&] {
        QTabWidget* tab = window.m_panels->m_tab;
        tabs = tab->count();
        for (int i = 0; i < tabs; ++i)
            needed += tab->tabBar()->tabRect(i).width();
        room = tab->width();
        window.reject();
    });
    EXPECT_GE(tabs, 5);
    EXPECT_LE(needed, room) << "the last tabs would hide behind scroll arrows";
}

} // namespace
