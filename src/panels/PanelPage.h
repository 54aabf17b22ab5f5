// Base of the pages of the panel host: a child dialog made from a template, hidden until the host
// shows it. A page reaches the main window as the parent of its parent (page -> host -> window).
#pragma once

#include "platform/ui/DialogTemplate.h"

#include <QWidget>

class CVelmoraDlg;
class QTreeWidget;

class CPanelPage : public QWidget {
    Q_OBJECT

public:
    explicit CPanelPage(QWidget* host);

    // The main window this page works for, or nullptr while the page is not inside one.
    CVelmoraDlg* MainWindow() const;
};

// A page built from the form `Form`, whose report list is named "list".
template <typename Form>
class CTemplatePage : public CPanelPage {
public:
    explicit CTemplatePage(QWidget* host)
        : CPanelPage(host)
    {
        ui::SetUpTemplate(m_form, static_cast<QWidget*>(this));
        m_list = m_form.list;
    }

    QTreeWidget* m_list = nullptr;

protected:
    Form m_form;
};
