#include "app/startup.h"

#include "app/frm_createadmin.h"
#include "records/accounts.h"
#include "engine/database.h"
#include "engine/dberror.h"
#include "records/witness.h"
#include "ui/prompt.h"
#include "ui/screen.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QTimer>
#include <QTranslator>
#include <QtMath>

#include <fontconfig/fontconfig.h>

#include <utility>

namespace app {

namespace {

const QString ErrorTitle = QStringLiteral("错误");
const QString ServerTitle = QStringLiteral("数据库服务器");

// The width of the '&' marks in a caption's mnemonics ("(&W)") in `font`.
qreal mnemonicMarksWidth(const QString &caption, const QFont &font)
{
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == QLatin1Char('&') && i + 1 < caption.size())
            ++i; // "&W" shows "W", "&&" shows "&"
        shown += caption.at(i);
    }
    const QFontMetricsF metrics(font);
    return metrics.horizontalAdvance(caption) - metrics.horizontalAdvance(shown);
}

// Password boxes show every character as "*"; menu captions are never cut short.
class ProgramStyle : public QProxyStyle
{
public:
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override
    {
        QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
        // A menu sizes an entry by its caption without the '&' of the mnemonic, but the style
        // elides the caption when it does not fit with the '&' counted: "增加班级(&W)" would
        // show as "增加班…W)". Leave room for the marks.
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        if (type == CT_MenuItem && item && item->menuItemType != QStyleOptionMenuItem::Separator) {
            const QString caption = item->text.left(item->text.indexOf(QLatin1Char('\t')));
            result.rwidth() += qCeil(mnemonicMarksWidth(caption, item->font));
        }
        return result;
    }

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Qt 6 asks for the file dialog's kinds of entry ("Folder", "Drive", "Shortcut"...) under a
// context that the Chinese catalogue does not have yet; it has them under the one Qt 5 used.
class RenamedContexts : public QTranslator
{
public:
    RenamedContexts(const QTranslator *catalogue, QObject *parent) : QTranslator(parent), m_catalogue(catalogue) {}

    QString translate(const char *context, const char *sourceText, const char *disambiguation, int n) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        const QString found = m_catalogue->translate("QFileDialog", sourceText, disambiguation, n);
        return found.isEmpty() ? m_catalogue->translate("QFileDialog", sourceText, nullptr, n) : found;
    }
    bool isEmpty() const override { return false; }

private:
    const QTranslator *m_catalogue;
};

} // namespace

std::jthread readFontConfiguration()
{
    return std::jthread([] { FcInit(); });
}

void installLanguage(QApplication &application)
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    auto *translator = new QTranslator(&application);
    if (translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(translator);
        QApplication::installTranslator(new RenamedContexts(translator, &application));
    }
    // 宋体 is a Song (serif) face; Noto Serif CJK SC is the one Debian ships.
    QFont::insertSubstitutions(QStringLiteral("宋体"), {QStringLiteral("Noto Serif CJK SC"), QStringLiteral("AR PL UMing CN"),
                                                       QStringLiteral("Noto Sans CJK SC")});
    QApplication::setFont(ui::songFont(10.5));
    QApplication::setStyle(new ProgramStyle);
}

bool openDatabase(const QString &path)
{
    try {
        db::open(path);
        return true;
    } catch (const DbError &error) {
        ui::reportDbError(error);
        return false;
    }
}

DbChoice chosenDatabase(const std::optional<QString> &databaseOption, const std::optional<QString> &serverOption)
{
    if (databaseOption && serverOption)
        throw DbError(QStringLiteral("--database 和 --server 不能同时使用。"));
    DbChoice choice = savedChoice();
    if (databaseOption) {
        choice.engine = db::Engine::File;
        choice.file = *databaseOption;
    } else if (serverOption) {
        choice.engine = db::Engine::Server;
        choice.address = server::parse(*serverOption);
    }
    return choice;
}

bool openStartDatabase(const std::optional<QString> &databaseOption, const std::optional<QString> &serverOption)
{
    DbChoice choice;
    try {
        choice = chosenDatabase(databaseOption, serverOption);
    } catch (const DbError &error) {
        ui::tell(error.text(), ErrorTitle, ui::Icon::Critical);
        return false;
    }
    return choice.engine == db::Engine::Server ? openServerDatabase(choice.address) : openDatabase(choice.file);
}

namespace {

// After a password typed in place of a refused saved one: offers to save it over that one.
void offerToReplaceSavedPassword(const server::Address &address, const QString &password)
{
    if (!ui::askYesNo(QStringLiteral("本机 ~/.pgpass 文件中保存的密码没有被数据库服务器接受。\n"
                                     "是否用刚才输入的密码替换它？"),
                      ServerTitle, ui::Icon::Question))
        return;
    try {
        server::savePassword(address, password);
    } catch (const DbError &error) {
        ui::tell(QStringLiteral("密码没有保存：") + error.text(), ServerTitle, ui::Icon::Critical);
    }
}

} // namespace

bool openServerDatabase(const server::Address &address)
{
    // libpq would take the user's name for a missing database name: never the intended one.
    if (address.name.isEmpty()) {
        ui::tell(QStringLiteral("数据库服务器的设置中没有数据库名，请在“数据库设置”中填写。"), ErrorTitle, ui::Icon::Critical);
        return false;
    }
    try {
        server::Attempt attempt = db::connectServer(address);
        // A saved password the server no longer takes (changed on the server) is asked for as
        // when none is saved.
        const bool savedRefused =
            attempt.state == server::PasswordRefused && server::hasMatchingLine(address);
        if (attempt.outcome == server::Outcome::NeedsPassword || savedRefused) {
            const std::optional<QString> typed = ui::askPassword(
                server::describe(address) + QStringLiteral("\n请输入数据库服务器的密码："), ServerTitle);
            if (!typed)
                return false;
            attempt = db::connectServer(address, *typed);
            if (attempt.outcome == server::Outcome::Connected && savedRefused)
                offerToReplaceSavedPassword(address, *typed);
        }
        if (attempt.outcome != server::Outcome::Connected) {
            ui::tell(attempt.message, ErrorTitle, ui::Icon::Critical);
            return false;
        }
        return true;
    } catch (const DbError &error) {
        ui::reportDbError(error);
        return false;
    }
}

bool ensureAdministrator()
{
    try {
        if (accounts::any())
            return true;
    } catch (const DbError &error) {
        ui::reportDbError(error);
        return false;
    }
    Frm_CreateAdmin dialog;
    return dialog.exec() == QDialog::Accepted;
}

std::optional<int> prepareStartDatabase(const std::optional<QString> &databaseOption,
                                        const std::optional<QString> &serverOption)
{
    if (!openStartDatabase(databaseOption, serverOption))
        return 1;
    // Before anything is appended to the trail: what this PC witnessed must still be there.
    witness::compareAtOpening();
    // Without an administrator nobody could log in: leaving the dialog ends the program.
    if (!ensureAdministrator())
        return 0;
    return std::nullopt;
}

namespace {

// Watches a window for its first paint, then runs the action it carries.
class FirstPaint : public QObject
{
public:
    // A window the window system never shows still gets its action after this long.
    static constexpr int LatestMs = 1000;

    FirstPaint(QWidget *window, std::function<void()> action)
        : QObject(window)
        , m_action(std::move(action))
    {
        window->installEventFilter(this);
        QTimer::singleShot(LatestMs, this, &FirstPaint::run);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // Queued: the painting is sent to the screen before the action runs.
            QMetaObject::invokeMethod(this, &FirstPaint::run, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void run()
    {
        if (!m_action)
            return;
        const std::function<void()> action = std::exchange(m_action, nullptr);
        deleteLater();
        action();
    }

    std::function<void()> m_action;
};

} // namespace

void afterFirstPaint(QWidget *window, std::function<void()> action)
{
    new FirstPaint(window, std::move(action));
}

} // namespace app
