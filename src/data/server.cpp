/*
 * Converts between libpq's key=value connection text and an Address, opens libpq connections from
 * an Address, and keeps the user's password file up to date. parse reads the text through libpq's
 * own parser (settingsOf), takes host, port, dbname and user into their fields and keeps every
 * other setting as re-quoted text in options. conninfo and connect rebuild settings from those
 * fields; connect also adds the password and a default timeout before calling PQconnectdbParams.
 * probe makes one connection through connect and sorts the result into an Outcome, and
 * savePassword rewrites the line that passKey derives from an Address.
 */
#include "data/server.h"

#include "data/dberror.h"
#include "data/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <libpq-fe.h>

#include <memory>
#include <vector>

namespace server {

namespace {

using Settings = QList<QPair<QString, QString>>;

// libpq's own reading of the key=value form, quoting and escapes included.
Settings settingsOf(const QString &conninfo)
{
    char *error = nullptr;
    // The UTF-8 temporary lives until the end of this statement, so its bytes stay valid for the
    // call; on failure libpq allocates the message in error, and it is released with PQfreemem.
    PQconninfoOption *options = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    if (!options) {
        const QString reason = error ? QString::fromUtf8(error).trimmed() : QString();
        PQfreemem(error);
        throw DbError(QStringLiteral("无法读取数据库服务器的设置“%1”：%2").arg(conninfo, reason));
    }
    Settings settings;
    // The array holds every keyword libpq knows and ends at a null keyword; only keywords the text
    // set carry a value, so only those are kept.
    for (const PQconninfoOption *option = options; option->keyword; ++option) {
        if (option->val)
            settings.append({QString::fromUtf8(option->keyword), QString::fromUtf8(option->val)});
    }
    PQconninfoFree(options);
    return settings;
}

// Backslashes are escaped before quotes, or the backslash added before a quote would be doubled:
// O'Brien becomes 'O\'Brien'. The value is always wrapped, so an empty one becomes ''.
QString quoted(const QString &value)
{
    QString text = value;
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// One field of a ~/.pgpass line.
QString passField(const QString &value)
{
    // Backslash first, then the colon that separates fields: a:b becomes a\:b.
    QString text = value;
    return text.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char(':'), QStringLiteral("\\:"));
}

// An empty host becomes localhost and an empty port the unescaped wildcard *, so host "", port "",
// name shop, user li gives localhost:*:shop:li.
QString passKey(const Address &address)
{
    return QStringList{passField(address.host.isEmpty() ? QStringLiteral("localhost") : address.host),
                       address.port.isEmpty() ? QStringLiteral("*") : passField(address.port), passField(address.name),
                       passField(address.user)}
        .join(QLatin1Char(':'));
}

} // namespace

Address parse(const QString &conninfo)
{
    Address address;
    QStringList others;
    for (const auto &[key, value] : settingsOf(conninfo)) {
        // The password check comes before anything is stored, so such text never yields an
        // Address.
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
    // An empty value such as dbname='' is refused as well.
    if (address.name.isEmpty())
        throw DbError(QStringLiteral("数据库服务器的设置“%1”中没有数据库名（dbname=…）。").arg(conninfo));
    // Options keep their order, each re-quoted: sslmode=require becomes sslmode='require', which
    // settingsOf reads back in connect.
    address.options = others.join(QLatin1Char(' '));
    return address;
}

// Empty fields are left out so libpq's own defaults apply; options come last, already in key=value
// form.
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

// Host "", port 5433, name shop and no user read as 服务器 localhost:5433 上的数据库 shop.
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

pg_conn *connect(const Address &address, const QString &password)
{
    Settings settings = settingsOf(address.options);
    const QList<QPair<QString, QString>> fields = {{QStringLiteral("host"), address.host},
                                                   {QStringLiteral("port"), address.port},
                                                   {QStringLiteral("dbname"), address.name},
                                                   {QStringLiteral("user"), address.user},
                                                   {QStringLiteral("password"), password}};
    for (const auto &[key, value] : fields) {
        if (!value.isEmpty())
            settings.append({key, value});
    }
    // Any connect_timeout among the settings, including one in options, keeps the 5-second default
    // out.
    bool timeoutSet = false;
    for (const auto &setting : settings)
        timeoutSet = timeoutSet || setting.first == QLatin1String("connect_timeout");
    // A server that does not answer is told within seconds, not after the system's TCP wait.
    if (!timeoutSet)
        settings.append({QStringLiteral("connect_timeout"), QStringLiteral("5")});

    // Key and value bytes alternate, key at even indices; all are built before any pointer is
    // taken, and they outlive the call that reads them.
    std::vector<QByteArray> texts;
    for (const auto &[key, value] : settings)
        texts.insert(texts.end(), {key.toUtf8(), value.toUtf8()});
    std::vector<const char *> keys;
    std::vector<const char *> values;
    for (size_t i = 0; i < texts.size(); i += 2) {
        keys.push_back(texts[i].constData());
        values.push_back(texts[i + 1].constData());
    }
    // The null entries end both arrays; expand_dbname 0 takes dbname as a plain name, not as
    // connection text.
    keys.push_back(nullptr);
    values.push_back(nullptr);
    return PQconnectdbParams(keys.data(), values.data(), 0);
}

Probe probe(const Address &address, const QString &password)
{
    // PQfinish closes the connection on every return path.
    const std::unique_ptr<PGconn, decltype(&PQfinish)> connection(connect(address, password), &PQfinish);
    if (!connection)
        return {Outcome::Failed, QStringLiteral("无法连接数据库服务器：内存不足。")};
    if (PQstatus(connection.get()) == CONNECTION_OK)
        return {Outcome::Connected, {}};
    const QString said = QString::fromUtf8(PQerrorMessage(connection.get())).trimmed();
    // A password the server wanted and did not get is told apart from one it refused, which
    // PQconnectionUsedPassword reports.
    if (PQconnectionNeedsPassword(connection.get()))
        return {Outcome::NeedsPassword, QStringLiteral("数据库服务器要求输入密码。（%1）").arg(said)};
    if (PQconnectionUsedPassword(connection.get()))
        return {Outcome::Failed, QStringLiteral("数据库服务器没有接受用户名或密码。（%1）").arg(said)};
    return {Outcome::Failed, QStringLiteral("无法连接数据库服务器 %1。（%2）").arg(describe(address), said)};
}

QString passwordFile()
{
    // An empty PGPASSFILE counts as unset.
    const QString chosen = qEnvironmentVariable("PGPASSFILE");
    return chosen.isEmpty() ? QDir::home().filePath(QStringLiteral(".pgpass")) : chosen;
}

void savePassword(const Address &address, const QString &password)
{
    const QString path = passwordFile();
    // The trailing colon makes the prefix match exactly these four fields: localhost:*:shop:li:
    // does not match a line for user lin.
    const QString key = passKey(address) + QLatin1Char(':');
    QStringList lines;
    QFile existing(path);
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly))
            throw DbError(QStringLiteral("无法读取 %1：%2").arg(QDir::toNativeSeparators(path), existing.errorString()));
        // Blank lines are dropped; other lines keep their order, and the new line goes at the end.
        for (const QString &line : QString::fromUtf8(existing.readAll()).split(QLatin1Char('\n'))) {
            if (!line.startsWith(key) && !line.isEmpty())
                lines << line;
        }
    }
    lines << key + passField(password);
    // QSaveFile writes aside and replaces the file only on commit, so a failed write leaves the
    // old file; the owner-only mode is set before any content is written.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw DbError(QStringLiteral("无法写入 %1：%2").arg(QDir::toNativeSeparators(path), file.errorString()));
    // libpq ignores a password file that others could read.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    if (!file.commit())
        throw DbError(QStringLiteral("无法写入 %1：%2").arg(QDir::toNativeSeparators(path), file.errorString()));
    files::makePrivate(path);
}

} // namespace server
