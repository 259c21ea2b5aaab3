#include "app/frm_main.h"

#include "app/artwork.h"
#include "app/datacommands.h"
#include "engine/database.h"
#include "ui/placement.h"
#include "ui/prompt.h"
#include "ui/screen.h"

#include <QAction>
#include <QDateTime>
#include <QEvent>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QtMath>

const QStringList Frm_Main::AdminCommands = {
    "Mun_LiulanUser", "Mun_DelUser", "Mun_AddUser", "Mun_AddClass", "Mun_AddDangA",
    "Mun_ShezGrean", "Mun_AddChengJ", "Mun_ChengJWeiG", "Mun_AddJiaoF", "Mun_ClassCount",
    "Mun_DandACount", "Mun_GreanCount", "Mun_ChengJCount", "Mun_JiaoFCount",
    "Mun_ImportDangA", "Mun_ImportChengJ", "Mun_BackUp", "Mun_Restore", "Mun_ImportOld",
    "Mun_DbSettings", "Mun_XueXiaoMC", "Mun_QianFeiMD", "Mun_ShouJuDJ", "Mun_AuditLog",
};

namespace {

// One menu entry: a top-level menu, a submenu, a command or a separator ("-").
struct MenuEntry
{
    int level;           // 0 top-level, 1 inside it, 2 inside a submenu
    const char *name;    // object name
    const char *caption; // "-" for a separator
    const char *shortcut = nullptr;
    bool submenu = false;
};

const MenuEntry MenuTable[] = {
    {0, "Mun_System", "系统设置(&Y)"},
    {1, "Mun_User", "用户管理(&U)", nullptr, true},
    {2, "Mun_AddUser", "增加用户(&A)", "Ctrl+A"},
    {2, "Mun_Possword", "修改密码(&P)", "Ctrl+P"},
    {2, "Mun_DelUser", "删除用户(&D)", "Ctrl+D"},
    {2, "Mun_LiulanUser", "浏览用户(&L)"},
    {1, "Mun_fenData", "-"},
    {1, "Mun_BackUp", "数据备份(&B)…"},
    {1, "Mun_Restore", "数据恢复(&R)…"},
    {1, "Mun_ImportOld", "导入旧数据(&I)…"},
    {1, "Mun_DbSettings", "数据库设置(&J)…"},
    {1, "Mun_XueXiaoMC", "学校名称(&N)…"},
    {1, "Mun_AuditLog", "操作记录(&O)…"},
    {1, "Mun_fenLogin", "-"},
    {1, "Mun_UpLogin", "重新登录(&L)", "Ctrl+L"},
    {1, "Mun_fen", "-"},
    {1, "Mun_Exit", "退出系统(&X)", "Ctrl+Q"},
    {0, "Mun_Class", "班级管理(&P)"},
    {1, "Mun_AddClass", "增加班级(&W)"},
    {1, "Mun_FindClass", "班级查询(&Y)"},
    {0, "Mun_DangA", "档案管理(&Q)"},
    {1, "Mun_AddDangA", "档案增加(&W)"},
    {1, "Mun_FindDangA", "档案查询(&Z)"},
    {1, "Mun_ImportDangA", "从表格导入档案(&I)…"},
    {0, "Mun_Grean", "课程管理(&S)"},
    {1, "Mun_ShezGrean", "课程设置(&W)"},
    {1, "Mun_FindGrean", "课程查询(&X)"},
    {0, "Mun_ChengJ", "成绩管理(&T)"},
    {1, "Mun_AddChengJ", "成绩增加(&W)"},
    {1, "Mun_FindChengJ", "成绩查询(&Y)"},
    {1, "Mun_ChengJWeiG", "学生考试违规管理(&Z)"},
    {1, "Mun_ImportChengJ", "从表格导入成绩(&I)…"},
    {0, "Mun_JiaoF", "交费管理(&R)"},
    {1, "Mun_AddJiaoF", "学生交费增加(&W)"},
    {1, "Mun_FindJiaoF", "学生交费查询(&Y)"},
    {1, "Mun_QianFeiMD", "欠费名单(&Q)…"},
    {1, "Mun_ShouJuDJ", "收据登记(&R)…"},
    {0, "Mun_Count", "打印统计(&X)"},
    {1, "Mun_ClassCount", "班级统计打印(&R)"},
    {1, "Mun_DandACount", "档案统计打印(&S)"},
    {1, "Mun_GreanCount", "课程统计打印(&U)"},
    {1, "Mun_ChengJCount", "成绩统计打印(&V)"},
    {1, "Mun_JiaoFCount", "交费统计打印(&T)"},
    {0, "Mun_Hlep", "帮助(&H)"},
    {1, "Mun_Czsm", "操作说明"},
    {1, "Mun_fenggf", "-"},
    {1, "Mun_About", "关于(&A)"},
};

// A status bar panel of a given width that gives way on a narrow screen: its text is then cut
// short, whole in the tooltip. It asks for no more than its text needs, so that the bar shows
// every panel before one reaches its given width.
class StatusPanel : public QLabel
{
public:
    StatusPanel(const QString &text, int width, Qt::TextElideMode elide, QWidget *parent)
        : QLabel(parent), m_text(text), m_width(width), m_elide(elide)
    {
        setMaximumWidth(width);
        setToolTip(text);
        measure();
    }

    QSize sizeHint() const override { return {std::min(m_width, textWidth(m_text)), QLabel::sizeHint().height()}; }
    QSize minimumSizeHint() const override
    {
        return {std::min(sizeHint().width(), textWidth(QStringLiteral("……"))), QLabel::minimumSizeHint().height()};
    }

protected:
    void changeEvent(QEvent *event) override
    {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange)
            measure();
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        showText();
    }

private:
    // A text's width, not rounded down (or it would be cut short), with room for the panel's
    // frame and indent.
    int textWidth(const QString &text) const
    {
        return qCeil(QFontMetricsF(font()).horizontalAdvance(text)) + 2 * fontMetrics().averageCharWidth();
    }
    void measure()
    {
        resize(sizeHint().width(), height());
        showText();
    }
    void showText() { setText(fontMetrics().elidedText(m_text, m_elide, width() - textWidth(QString()))); }

    QString m_text;
    int m_width;
    Qt::TextElideMode m_elide;
};

} // namespace

Frm_Main::Frm_Main(app::LoggedIn &loggedIn, QWidget *parent)
    : QMainWindow(parent), m_loggedIn(loggedIn), m_area(new BackgroundArea(this))
{
    setObjectName(QStringLiteral("Frm_Main"));
    setWindowTitle(QStringLiteral("Morvane"));
    setWindowIcon(artwork::icon());
    setAttribute(Qt::WA_DeleteOnClose);

    setCentralWidget(m_area);

    auto *toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("Toolbar1"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setFixedHeight(twips(630));
    toolbar->toggleViewAction()->setVisible(false);
    addToolBar(Qt::TopToolBarArea, toolbar);

    buildMenus();
    buildStatusBar();
    // Wide enough for the status bar's panels at their given widths, the database's name
    // included: the window's layout does not ask for that width by itself. Where the screen is
    // smaller, the window is as large as it has room for, the status bar in sight.
    const int statusWidth = statusBar()->sizeHint().width() - m_welcome->sizeHint().width() + m_welcome->maximumWidth();
    const QSize wanted(std::max(twips(10545), statusWidth),
                       twips(8325) + menuBar()->sizeHint().height() + twips(630) + statusBar()->sizeHint().height());
    const QSize fitted = ui::fittedSize(this, wanted);
    resize(fitted);
    if (fitted != wanted)
        ui::centreOnScreen(this);
}

void Frm_Main::buildMenus()
{
    QMenu *menus[3] = {nullptr, nullptr, nullptr};
    for (const MenuEntry &entry : MenuTable) {
        const QString name = QString::fromLatin1(entry.name);
        const QString caption = QString::fromUtf8(entry.caption);
        if (entry.level == 0 || entry.submenu) {
            QMenu *menu = entry.level == 0 ? menuBar()->addMenu(caption) : menus[entry.level - 1]->addMenu(caption);
            menu->setObjectName(name);
            menu->menuAction()->setObjectName(name + QStringLiteral("_menu"));
            menus[entry.level] = menu;
            continue;
        }
        QMenu *parentMenu = menus[entry.level - 1];
        QAction *action = caption == QLatin1String("-") ? parentMenu->addSeparator() : parentMenu->addAction(caption);
        action->setObjectName(name);
        if (entry.shortcut)
            action->setShortcut(QKeySequence(QString::fromLatin1(entry.shortcut)));
        if (action->isSeparator())
            continue;
        if (name == QLatin1String("Mun_Exit"))
            connect(action, &QAction::triggered, this, &Frm_Main::exitSystem);
        else if (name == QLatin1String("Mun_UpLogin"))
            connect(action, &QAction::triggered, this, &Frm_Main::logInAgain);
        else if (name == QLatin1String("Mun_Restore"))
            connect(action, &QAction::triggered, this, &Frm_Main::restoreData);
        else
            connect(action, &QAction::triggered, this, [this, name] { openScreen(name); });
    }
}

void Frm_Main::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(true);
    bar->setFont(ui::songFont(9.75, true));
    const auto add = [bar](QLabel *panel, const char *name, int stretch = 0) {
        panel->setObjectName(QString::fromLatin1(name));
        panel->setFont(ui::songFont(9.75, true));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        bar->addWidget(panel, stretch);
    };
    // The welcome text takes its given width once the other panels have theirs.
    m_welcome = new StatusPanel(QStringLiteral("欢迎使用Morvane"), twips(7335), Qt::ElideRight, this);
    add(m_welcome, "Panel1", 1);
    m_date = new QLabel(this);
    m_time = new QLabel(this);
    for (QLabel *clock : {m_date, m_time}) {
        add(clock, clock == m_date ? "Panel2" : "Panel3");
        clock->setFixedWidth(twips(1440));
        clock->setAlignment(Qt::AlignCenter);
    }
    // Which database is in use: as wide as its name, up to 2.75 inches so the window still
    // fits a 1024-pixel screen; a longer name loses its middle.
    add(new StatusPanel(db::description(), twips(3960), Qt::ElideMiddle, this), "PanelDb");
    updateClock();
    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &Frm_Main::updateClock);
    timer->start(1000);
}

void Frm_Main::updateClock()
{
    const QDateTime now = QDateTime::currentDateTime();
    m_date->setText(QLocale().toString(now.date(), QLocale::ShortFormat));
    m_time->setText(now.time().toString(QStringLiteral("HH:mm")));
}

QAction *Frm_Main::command(const QString &name) const
{
    return findChild<QAction *>(name);
}

void Frm_Main::setCommandEnabled(const QString &name, bool enabled)
{
    if (QAction *action = command(name))
        action->setEnabled(enabled);
}

void Frm_Main::openScreen(const QString &command)
{
    if (const app::CommandAction action = app::commandAction(command))
        action(m_loggedIn);
}

void Frm_Main::exitSystem()
{
    if (ui::askYesNo(QStringLiteral("确定要退出系统吗？"), QStringLiteral("提示！")))
        close();
}

void Frm_Main::restoreData()
{
    if (app::restoreDatabase()) {
        emit reloginRequested();
        close();
    }
}

void Frm_Main::logInAgain()
{
    if (ui::askYesNo(QStringLiteral("若重新登录，所有窗体都将关闭！是否重新登录？"), QStringLiteral("重新登录"),
                     ui::Icon::Question, ui::Answer::No)) {
        emit reloginRequested();
        close();
    }
}
