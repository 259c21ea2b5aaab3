/*
 * Copies a database file into a server database from a terminal, and reads the server's password
 * from the terminal with echo off. copyToServer checks the address and the file, opens the server
 * once to learn whether a password is wanted, asks readPassword only then, and copies only after a
 * connection succeeded. Any DbError along the way becomes one line on err and exit status 1.
 */
#include "app/copytoserver.h"

#include "engine/dberror.h"
#include "engine/server.h"
#include "records/transfer.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <termios.h>
#include <unistd.h>

namespace app {

int copyToServer(const QString &conninfo, const QString &file, QTextStream &out, QTextStream &err,
                 const PasswordReader &readPassword)
{
    try {
        const server::Address address = server::parse(conninfo);
        // Opening a missing file would make an empty database and copy nothing.
        if (!QFileInfo(file).isFile())
            throw DbError(QStringLiteral("找不到数据库文件 %1。").arg(QDir::toNativeSeparators(file)));
        // Whether the server wants a password is learnt before anything is copied.
        server::Attempt attempt = server::open(address);
        QString password;
        if (attempt.outcome == server::Outcome::NeedsPassword) {
            const std::optional<QString> typed = readPassword();
            // When no password can be had, the copy ends with the server's own message about
            // needing one.
            if (!typed)
                throw DbError(attempt.message);
            password = *typed;
            // A second attempt with the typed password; its outcome alone decides whether the copy
            // goes ahead.
            attempt = server::open(address, password);
        }
        if (attempt.outcome != server::Outcome::Connected)
            throw DbError(attempt.message);
        const transfer::Counts counts = transfer::copyFileToServer(file, address, password);
        // One line per table with its row count, then one line naming where the data went.
        for (const auto &[table, rows] : counts)
            out << QStringLiteral("%1：%2 行").arg(table).arg(rows) << Qt::endl;
        out << QStringLiteral("已复制到 %1。").arg(server::describe(address)) << Qt::endl;
        return 0;
    } catch (const DbError &error) {
        err << error.text() << Qt::endl;
        return 1;
    }
}

std::optional<QString> readTerminalPassword()
{
    // Without a terminal nothing is asked, so a piped run ends with the server's message and does
    // not block on input.
    if (!isatty(STDIN_FILENO))
        return std::nullopt;
    std::fputs(QStringLiteral("请输入数据库服务器的密码：").toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    termios shown{};
    // When the terminal settings cannot be read, the line is still read, but echo stays on.
    const bool quiet = tcgetattr(STDIN_FILENO, &shown) == 0;
    if (quiet) {
        termios hidden = shown;
        hidden.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden);
    }
    // C's stdio, not iostreams: whose set-up would cost every start of the program.
    char *line = nullptr;
    size_t size = 0;
    // getline allocates the buffer and reports its capacity in `size`; a result of -1, at end of
    // input or on failure, leaves the password as nullopt.
    ssize_t length = getline(&line, &size, stdin);
    // Echo comes back before anything else is done with the typed line.
    if (quiet)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &shown);
    // Ends the prompt's line, since the Enter the user pressed was not echoed.
    std::fputs("\n", stderr);
    std::optional<QString> typed;
    if (length >= 0) {
        // The trailing newline is dropped; an empty line gives an empty password, not nullopt.
        if (length > 0 && line[length - 1] == '\n')
            --length;
        typed = QString::fromLocal8Bit(line, qsizetype(length));
    }
    // The password leaves no copy behind in the heap.
    if (line)
        explicit_bzero(line, size);
    std::free(line);
    return typed;
}

} // namespace app
