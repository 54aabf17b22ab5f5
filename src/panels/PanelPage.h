// Base of the pages of the panel host: a child dialog made from a template, hidden until the host
// shows it. A page changes the model only through the edit controller its host hands it.
#pragma once

#include "platform/ui/DialogTemplate.h"
#include "platform/ui/ReportList.h"

#include <QWidget>

class CEditController;

class CPanelPage : public QWidget {
    Q_OBJECT

public:
    explicit CPanelPage(QWidget* host);

    // The edit controller of the host this page lies in, or nullptr while it has none.
    CEditController* Editor() const;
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

    ui::ReportList* m_list = nullptr;

protected:
    Form m_form;
};
