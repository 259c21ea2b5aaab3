#pragma once

#include "ui/screen.h"

#include <QStringList>
#include <memory>

namespace Ui {
class frm_About;
}

// The about box: title, version, and a way to the system-information tool.
class frm_About : public ui::Screen
{
    Q_OBJECT
public:
    // System-information programs tried, in this order, on the PATH.
    static const QStringList SystemInfoPrograms;

    explicit frm_About(QWidget *parent = nullptr);
    ~frm_About() override;

private:
    void startSystemInfo();

    std::unique_ptr<Ui::frm_About> m_ui;
};
