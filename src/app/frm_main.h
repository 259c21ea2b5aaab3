#pragma once

#include "app/screens.h"

#include <QMainWindow>
#include <QStringList>

class QAction;
class QLabel;
class BackgroundArea;

// The program's frame window after a login: menus, an empty toolbar strip, a status bar.
class Frm_Main : public QMainWindow
{
    Q_OBJECT
public:
    // The commands a login disables for every role but "管理员", in that order.
    static const QStringList AdminCommands;

    // The window of one login; its commands open their screens under `loggedIn` (kept by
    // the caller while the window is open).
    explicit Frm_Main(app::LoggedIn &loggedIn, QWidget *parent = nullptr);

    // Enables or disables one menu command by its name (Mun_...).
    void setCommandEnabled(const QString &name, bool enabled);
    QAction *command(const QString &name) const;

signals:
    // "重新登录" was confirmed: a fresh login window must replace this one.
    void reloginRequested();

private:
    void buildMenus();
    void buildStatusBar();
    void updateClock();
    void openScreen(const QString &command);
    void exitSystem();
    void logInAgain();
    // "数据恢复": after a restore the accounts may differ, so the login comes again.
    void restoreData();

    app::LoggedIn &m_loggedIn;
    BackgroundArea *m_area;
    QLabel *m_welcome;
    QLabel *m_date;
    QLabel *m_time;
};
