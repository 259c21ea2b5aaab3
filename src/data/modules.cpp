#include "data/modules.h"

#include "buildinfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>

#include <optional>

namespace modules {

namespace {

struct Loaded
{
    QMutex lock;
    std::optional<QString> folder; // set by useFolder()
    QHash<QByteArray, const void *> modules; // by file name
};

Loaded &loaded()
{
    static Loaded instance;
    return instance;
}

// The places `file` may be, most likely first: the install layout's folder `relative` to the
// program's own, then the program's own folder (the build tree).
QStringList candidates(const QString &file, const char *relative)
{
    Loaded &state = loaded();
    if (state.folder)
        return {QDir(*state.folder).filePath(file)};
    const QDir program(QCoreApplication::applicationDirPath());
    return {QDir::cleanPath(program.filePath(QString::fromLatin1(relative) + QLatin1Char('/') + file)),
            program.filePath(file)};
}

// The first candidate that exists; empty, with `*error` naming where it was expected, when none.
QString find(const QStringList &places, const QString &purpose, QString *error)
{
    for (const QString &place : places) {
        if (QFileInfo(place).isFile())
            return place;
    }
    *error = QStringLiteral("找不到%1所需的文件 %2，请重新安装 Morvane。").arg(purpose, QDir::toNativeSeparators(places.value(0)));
    return {};
}

} // namespace

const void *loadModule(const char *file, int version, const QString &purpose, QString *error)
{
    Loaded &state = loaded();
    const QMutexLocker locker(&state.lock);
    const QByteArray name(file);
    if (const void *module = state.modules.value(name))
        return module;
    const QString path = find(candidates(QString::fromLatin1(file), buildinfo::ModuleDir), purpose, error);
    if (path.isEmpty())
        return nullptr;
    // Never unloaded: what the module made (a workbook being written, a connection) may
    // live until the program ends.
    QLibrary library(path);
    if (!library.load()) {
        *error = QStringLiteral("无法载入%1所需的文件 %2（%3），请重新安装 Morvane。")
                     .arg(purpose, QDir::toNativeSeparators(path), library.errorString());
        return nullptr;
    }
    using Entry = const void *(*)(int);
    const auto entry = reinterpret_cast<Entry>(library.resolve("morvane_module"));
    const void *module = entry ? entry(version) : nullptr;
    if (!module) {
        *error = QStringLiteral("%1所需的文件 %2 与本程序的版本不符，请重新安装 Morvane。")
                     .arg(purpose, QDir::toNativeSeparators(path));
        return nullptr;
    }
    state.modules.insert(name, module);
    return module;
}

QString helper(const QString &name, const QString &purpose, QString *error)
{
    Loaded &state = loaded();
    const QMutexLocker locker(&state.lock);
    return find(candidates(name, buildinfo::HelperDir), purpose, error);
}

void useFolder(const QString &folder)
{
    Loaded &state = loaded();
    const QMutexLocker locker(&state.lock);
    state.folder = folder;
    state.modules.clear();
}

} // namespace modules
