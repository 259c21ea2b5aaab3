#include "engine/server.h"

#include "engine/dberror.h"
#include "engine/files.h"
#include "engine/modules.h"
#include "engine/postgresmodule.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QHash>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>

// The server's usual socket folder, as libpq was built with it.
#include <pg_config_manual.h>

#include <algorithm>
#include <optional>

namespace server {

namespace {

// The module as last loaded: the connections it made are ended and watched through it, even
// when tests have since pointed the program at another folder.
const PostgresModule *loadedModule = nullptr;

const PostgresModule *loadModule(QString *error)
{
    const PostgresModule *module = modules::load<PostgresModule>(error);
    if (module)
        loadedModule = module;
    return module;
}

// libpq's own reading of the key=value form, quoting and escapes included.
Settings settingsOf(const QString &conninfo)
{
    QString reason;
    std::optional<Settings> settings = libpq().parse(conninfo, &reason);
    if (!settings)
        throw DbError(reason.isEmpty() ? QStringLiteral("无法读取数据库服务器的设置“%1”。").arg(conninfo)
                                       : QStringLiteral("无法读取数据库服务器的设置“%1”：%2").arg(conninfo, reason));
    return *settings;
}

QString quoted(const QString &value)
{
    QString text = value;
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// --- connecting ---

// libpq's settings for `address` and `password`.
Settings connectionSettings(const Address &address, const QString &password)
{
    Settings settings = settingsOf(address.options);
    const Settings fields = {{QStringLiteral("host"), address.host},
                             {QStringLiteral("port"), address.port},
                             {QStringLiteral("dbname"), address.name},
                             {QStringLiteral("user"), address.user},
                             {QStringLiteral("password"), password}};
    for (const auto &[key, value] : fields) {
        if (!value.isEmpty())
            settings.append({key, value});
    }
    return settings;
}

// How long a connection may take in seconds, as libpq reads connect_timeout (5 when not
// given); 0: without a limit.
int timeoutSeconds(const Settings &settings)
{
    int seconds = 5;
    for (const auto &[key, value] : settings) {
        if (key == QLatin1String("connect_timeout"))
            seconds = value.toInt();
    }
    return seconds <= 0 ? 0 : qMax(seconds, 2);
}

// libpq's account of a refused connection, asked for verbosely so that it carries the server's
// SQLSTATE: the code goes to `*state` and out of the text, with the server's source position.
QString serverWords(const QString &verbose, QString *state)
{
    static const QRegularExpression code(QStringLiteral(":  ([0-9A-Z]{5}): "));
    static const QRegularExpression position(QStringLiteral("\\n[^\\n]*\\s\\w+, [\\w.]+:\\d+(?=\\n|$)"));
    for (QRegularExpressionMatchIterator found = code.globalMatch(verbose); found.hasNext();)
        *state = found.next().captured(1); // with several hosts tried, the last one's
    QString text = verbose;
    text.replace(code, QStringLiteral(":  ")).remove(position);
    return text.trimmed();
}

// "explanation（words）", or the explanation alone when there are no words.
QString explained(const QString &explanation, const QString &words)
{
    return words.isEmpty() ? explanation : explanation + QStringLiteral("（") + words + QStringLiteral("）");
}

// --- the password file ---

// A password file's size beyond any real one: a larger file is not read.
constexpr qint64 MaxPasswordFileSize = 1 << 20;

// One field of a ~/.pgpass line.
QString passField(const QString &value)
{
    QString text = value;
    return text.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char(':'), QStringLiteral("\\:"));
}

// The host, port, database and user libpq looks a password up by for `address`: what it
// connects to when the address leaves one out.
QStringList passKey(const Address &address)
{
    QString host = address.host;
    QString port = address.port;
    QString user = address.user;
    for (const auto &[key, value] : libpq().defaults()) {
        if (host.isEmpty() && key == QLatin1String("host"))
            host = value;
        else if (port.isEmpty() && key == QLatin1String("port"))
            port = value;
        else if (user.isEmpty() && key == QLatin1String("user"))
            user = value;
    }
    // The server's usual socket folder is looked up as localhost.
    if (host.isEmpty() || host == QLatin1String(DEFAULT_PGSOCKET_DIR))
        host = QStringLiteral("localhost");
    return {host, port.isEmpty() ? QStringLiteral("5432") : port, address.name, user};
}

// The first four fields of a password file's line, unescaped; a field that is "*" alone
// (nullopt) matches anything. Empty for a comment or a line that is not an entry.
QList<std::optional<QString>> keyOf(const QString &line)
{
    if (line.startsWith(QLatin1Char('#')))
        return {};
    QList<std::optional<QString>> fields;
    QString field;
    bool escaped = false;
    bool raw = true; // the field as written is plain text so far
    for (const QChar ch : line) {
        if (fields.size() == 4)
            return fields;
        if (!escaped && ch == QLatin1Char('\\')) {
            escaped = true;
            raw = false;
            continue;
        }
        if (!escaped && ch == QLatin1Char(':')) {
            fields << (raw && field == QLatin1String("*") ? std::nullopt : std::optional<QString>(field));
            field.clear();
            raw = true;
            continue;
        }
        escaped = false;
        field += ch;
    }
    return fields.size() == 4 ? fields : QList<std::optional<QString>>();
}

// True when `line` gives a password for a connection with `key`: exactly (`own`), or at all.
bool lineMatches(const QString &line, const QStringList &key, bool own)
{
    const QList<std::optional<QString>> fields = keyOf(line);
    if (fields.isEmpty())
        return false;
    for (int i = 0; i < 4; ++i) {
        if (fields[i] ? *fields[i] != key[i] : own)
            return false;
    }
    return true;
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The lines of the password file; none when there is no file.
QStringList readPasswordFile()
{
    const QString path = passwordFile();
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("无法读取 %1：%2").arg(shown(path), file.errorString()));
    if (file.size() > MaxPasswordFileSize)
        throw DbError(QStringLiteral("%1 大于 1 MB，不是密码文件，程序没有改动它。").arg(shown(path)));
    QStringList lines = QString::fromUtf8(file.read(MaxPasswordFileSize)).split(QLatin1Char('\n'));
    if (lines.last().isEmpty())
        lines.removeLast(); // after the last line's end
    return lines;
}

void writePasswordFile(const QStringList &lines)
{
    const QString path = passwordFile();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw DbError(QStringLiteral("无法写入 %1：%2").arg(shown(path), file.errorString()));
    // libpq ignores a password file that others could read.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    if (!file.commit())
        throw DbError(QStringLiteral("无法写入 %1：%2").arg(shown(path), file.errorString()));
    files::makePrivate(path);
}

// True when the password file has a line for `address`: exactly (`own`), or at all.
bool hasLineFor(const Address &address, bool own)
{
    const QStringList key = passKey(address);
    const QStringList lines = readPasswordFile();
    return std::any_of(lines.cbegin(), lines.cend(), [&](const QString &line) { return lineMatches(line, key, own); });
}

// The password file without the lines savePassword() writes for `key`.
QStringList withoutOwnLines(const QStringList &lines, const QStringList &key)
{
    QStringList kept;
    for (const QString &line : lines) {
        if (!lineMatches(line, key, true))
            kept << line;
    }
    return kept;
}

} // namespace

Address parse(const QString &conninfo)
{
    Address address;
    QStringList others;
    for (const auto &[key, value] : settingsOf(conninfo)) {
        if (key == QLatin1String("password") || key == QLatin1String("passfile"))
            throw DbError(QStringLiteral("数据库密码不能写在启动参数中：请把它保存在 ~/.pgpass 文件中，或在启动时输入。"));
        if (key == QLatin1String("host"))
            address.host = value;
        else if (key == QLatin1String("port"))
            address.port = value;
        else if (key == QLatin1String("dbname"))
            address.name = value;
        else if (key == QLatin1String("user"))
            address.user = value;
        else
            others << key + QLatin1Char('=') + quoted(value);
    }
    if (address.name.isEmpty())
        throw DbError(QStringLiteral("数据库服务器的设置“%1”中没有数据库名（dbname=…）。").arg(conninfo));
    address.options = others.join(QLatin1Char(' '));
    return address;
}

QString conninfo(const Address &address)
{
    QStringList parts;
    const QList<QPair<QString, QString>> fields = {{QStringLiteral("host"), address.host},
                                                   {QStringLiteral("port"), address.port},
                                                   {QStringLiteral("dbname"), address.name},
                                                   {QStringLiteral("user"), address.user}};
    for (const auto &[key, value] : fields) {
        if (!value.isEmpty())
            parts << key + QLatin1Char('=') + quoted(value);
    }
    if (!address.options.isEmpty())
        parts << address.options;
    return parts.join(QLatin1Char(' '));
}

QString describe(const Address &address)
{
    QString where = address.host.isEmpty() ? QStringLiteral("localhost") : address.host;
    if (!address.port.isEmpty())
        where += QLatin1Char(':') + address.port;
    QString text = QStringLiteral("服务器 %1 上的数据库 %2").arg(where, address.name);
    if (!address.user.isEmpty())
        text += QStringLiteral("（用户 %1）").arg(address.user);
    return text;
}

const PostgresModule &libpq()
{
    QString missing;
    const PostgresModule *module = loadModule(&missing);
    if (!module)
        throw DbError(missing);
    return *module;
}

void ConnectionEnd::operator()(pg_conn *connection) const
{
    // Only the module makes connections.
    if (loadedModule)
        loadedModule->end(connection);
}

Attempt open(const Address &address, const QString &password, Connection *opened)
{
    QString missing;
    const PostgresModule *module = loadModule(&missing);
    if (!module)
        return {Outcome::Refused, {}, missing};
    const Settings settings = connectionSettings(address, password);
    const int seconds = timeoutSeconds(settings);
    const Connecting made = module->connect(settings, seconds == 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                                                                   : QDeadlineTimer(std::chrono::seconds(seconds)));
    switch (made.outcome) {
    case Connecting::Connected: {
        Connection connection(made.connection);
        if (opened)
            *opened = std::move(connection);
        return {Outcome::Connected, {}, {}};
    }
    case Connecting::NoMemory:
        return {Outcome::Refused, {}, QStringLiteral("无法连接数据库服务器：内存不足。")};
    case Connecting::NoUtf8:
        return {Outcome::Refused, {}, explained(QStringLiteral("数据库服务器不接受 UTF-8 编码的文字。"), made.words)};
    case Connecting::TimedOut:
    case Connecting::Failed:
        break;
    }
    const bool inTime = made.outcome == Connecting::Failed;
    QString state;
    const QString words = inTime ? serverWords(made.words, &state) : QStringLiteral("%1 秒内没有回应").arg(seconds);
    if (made.needsPassword)
        return {Outcome::NeedsPassword, {}, explained(QStringLiteral("数据库服务器要求输入密码。"), words)};
    const QString meaning = explanation(state);
    if (!meaning.isEmpty())
        return {Outcome::Refused, state, explained(meaning, words)};
    return {Outcome::Refused, state, explained(QStringLiteral("无法连接数据库服务器 %1。").arg(describe(address)), words)};
}

bool lost(pg_conn *connection)
{
    if (!connection)
        return true;
    // A connection of Qt's driver without the module: as good as lost (connecting again says why).
    QString missing;
    const PostgresModule *module = loadedModule ? loadedModule : loadModule(&missing);
    return !module || module->lost(connection);
}

QString passwordFile()
{
    const QString chosen = qEnvironmentVariable("PGPASSFILE");
    return chosen.isEmpty() ? QDir::home().filePath(QStringLiteral(".pgpass")) : chosen;
}

bool hasOwnLine(const Address &address)
{
    return hasLineFor(address, true);
}

bool hasMatchingLine(const Address &address)
{
    return hasLineFor(address, false);
}

void savePassword(const Address &address, const QString &password)
{
    const QStringList key = passKey(address);
    QStringList lines = withoutOwnLines(readPasswordFile(), key);
    // libpq takes the first line that matches: ours goes before any wider one.
    qsizetype at = 0;
    while (at < lines.size() && !lineMatches(lines.at(at), key, false))
        ++at;
    QStringList fields;
    for (const QString &field : key)
        fields << passField(field);
    lines.insert(at, fields.join(QLatin1Char(':')) + QLatin1Char(':') + passField(password));
    writePasswordFile(lines);
}

void forgetPassword(const Address &address)
{
    const QStringList lines = readPasswordFile();
    const QStringList kept = withoutOwnLines(lines, passKey(address));
    if (kept.size() != lines.size())
        writePasswordFile(kept);
}

QString explanation(const QString &state)
{
    static const QHash<QString, QString> explained = {
        {QStringLiteral("40001"), QStringLiteral("其他用户同时修改了同样的数据，请再试一次。")},
        {QStringLiteral("40P01"), QStringLiteral("其他用户同时修改了同样的数据，请再试一次。")},
        {QStringLiteral("55P03"), QStringLiteral("数据正被其他用户使用，请稍后再试。")},
        {QStringLiteral("57014"), QStringLiteral("数据正被其他用户使用，请稍后再试。")},
        {QStringLiteral("25006"), QStringLiteral("数据库是只读的，不能保存修改。")},
        {QStringLiteral("42501"), QStringLiteral("数据库用户没有这项操作的权限。")},
        {QStringLiteral("53100"), QStringLiteral("数据库服务器的磁盘空间已满，修改没有保存。")},
        {QStringLiteral("53200"), QStringLiteral("数据库服务器内存不足。")},
        {QStringLiteral("53300"), QStringLiteral("数据库服务器的连接数已满，请稍后再试。")},
        {QStringLiteral("57P01"), QStringLiteral("数据库服务器已关闭或正在重新启动。")},
        {QStringLiteral("57P02"), QStringLiteral("数据库服务器已关闭或正在重新启动。")},
        {QStringLiteral("57P03"), QStringLiteral("数据库服务器正在启动，请稍后再试。")},
        {QStringLiteral("3D000"), QStringLiteral("数据库服务器上没有这个数据库。")},
        {QStringLiteral("28000"), QStringLiteral("数据库服务器没有接受这个用户。")},
        {QStringLiteral("28P01"), QStringLiteral("数据库服务器没有接受用户名或密码。")},
    };
    if (explained.contains(state))
        return explained.value(state);
    if (state.startsWith(QLatin1String("08")))
        return QStringLiteral("与数据库服务器的连接中断。");
    if (state.startsWith(QLatin1String("XX")))
        return QStringLiteral("数据库服务器内部出错。");
    return {};
}

} // namespace server
