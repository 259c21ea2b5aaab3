/*
 * The about dialog: it shows the title and the version from the build info, and closes through OK,
 * which is also the cancel button. Its other button starts the first system-information program
 * found on the PATH, or tells the user that none is available.
 */
#include "app/frm_about.h"

#include "buildinfo.h"
#include "ui/prompt.h"
#include "ui_frm_about.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

const QStringList frm_About::SystemInfoPrograms = {
    QStringLiteral("hardinfo2"), QStringLiteral("hardinfo"), QStringLiteral("kinfocenter"),
    QStringLiteral("lshw-gtk"), QStringLiteral("gnome-system-monitor"),
};

frm_About::frm_About(QWidget *parent) : ui::Screen(parent), m_ui(std::make_unique<Ui::frm_About>())
{
    m_ui->setupUi(this);
    ui::applyStandardFonts(this);
    m_ui->lblTitle->setFont(ui::songFont(16, true));
    setWindowTitle(QStringLiteral("关于 ") + ui::AppTitle);
    m_ui->lblVersion->setText(QStringLiteral("版本 %1.%2.%3").arg(buildinfo::VersionMajor)
                                      .arg(buildinfo::VersionMinor)
                                      .arg(buildinfo::VersionPatch));
    m_ui->lblTitle->setText(ui::AppTitle);
    connect(m_ui->cmdOK, &QPushButton::clicked, this, &QDialog::close);
    connect(m_ui->cmdSysInfo, &QPushButton::clicked, this, &frm_About::startSystemInfo);
    setCancelButton(m_ui->cmdOK);
    finishSetup(5730, 3555);
    m_ui->cmdOK->setFocus();
}

frm_About::~frm_About() = default;

void frm_About::startSystemInfo()
{
    for (const QString &name : SystemInfoPrograms) {
        // Programs are tried in list order; one that is missing or fails to start passes the turn
        // to the next.
        const QString path = QStandardPaths::findExecutable(name);
        // Started detached, so the dialog neither waits for the program nor ends it on closing.
        if (!path.isEmpty() && QProcess::startDetached(path, {}))
            return;
    }
    // Reached only when no program on the list could be started.
    ui::tell(QStringLiteral("此时系统信息不可用"));
}
