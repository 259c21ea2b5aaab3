#include "engine/modules.h"

#include "buildinfo.h"
#include "engine/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cstring>
#include <optional>

#include <elf.h>
#include <link.h>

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

// Reads `count` records of type T at `offset` of `file`; false when the file holds fewer.
template<typename T>
bool readRecords(QFile &file, quint64 offset, quint16 count, QList<T> *records)
{
    records->resize(count);
    const qint64 bytes = qint64(sizeof(T)) * count;
    return file.seek(qint64(offset)) && file.read(reinterpret_cast<char *>(records->data()), bytes) == bytes;
}

// Why the shared library or program `path` cannot be mapped whole; empty when it can. A file
// cut short (a failed copy, a full disk) is mapped all the same and its first use of a page
// beyond its end kills the program (SIGBUS): what its ELF headers say must lie in the file.
QString damageOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return files::failureOf(file);
    const quint64 size = quint64(file.size());
    const QString notOurs = QStringLiteral("不是本机可以使用的程序文件");
    ElfW(Ehdr) header;
    if (file.read(reinterpret_cast<char *>(&header), sizeof header) != qint64(sizeof header)
        || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        return notOurs;
    const unsigned char ownClass = sizeof(void *) == 8 ? ELFCLASS64 : ELFCLASS32;
    const unsigned char ownOrder = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? ELFDATA2LSB : ELFDATA2MSB;
    if (header.e_ident[EI_CLASS] != ownClass || header.e_ident[EI_DATA] != ownOrder)
        return notOurs;

    if ((header.e_phnum > 0 && header.e_phentsize != sizeof(ElfW(Phdr)))
        || (header.e_shnum > 0 && header.e_shentsize != sizeof(ElfW(Shdr))))
        return notOurs;

    // The end of everything the headers place in the file; a table or part whose end
    // overflows counts as beyond any file.
    quint64 needed = sizeof header;
    const auto reaches = [&needed](quint64 offset, quint64 length) {
        needed = std::max(needed, offset + length < offset ? ~quint64(0) : offset + length);
    };
    const QString incomplete = QStringLiteral("文件不完整：只有 %1 字节，至少应有 %2 字节");
    reaches(header.e_phoff, quint64(header.e_phnum) * sizeof(ElfW(Phdr)));
    reaches(header.e_shoff, quint64(header.e_shnum) * sizeof(ElfW(Shdr)));
    if (needed > size)
        return incomplete.arg(size).arg(needed);
    QList<ElfW(Phdr)> segments;
    QList<ElfW(Shdr)> sections;
    if (!readRecords(file, header.e_phoff, header.e_phnum, &segments)
        || !readRecords(file, header.e_shoff, header.e_shnum, &sections))
        return files::failureOf(file);
    for (const ElfW(Phdr) &segment : std::as_const(segments)) {
        if (segment.p_type == PT_LOAD)
            reaches(segment.p_offset, segment.p_filesz);
    }
    for (const ElfW(Shdr) &section : std::as_const(sections)) {
        if (section.sh_type != SHT_NOBITS)
            reaches(section.sh_offset, section.sh_size);
    }
    return needed > size ? incomplete.arg(size).arg(needed) : QString();
}

// `*error` for the file `path` that is there but cannot be used.
QString unusable(const QString &purpose, const QString &path, const QString &reason)
{
    return QStringLiteral("无法载入%1所需的文件 %2（%3），请重新安装 Morvane。")
        .arg(purpose, QDir::toNativeSeparators(path), reason);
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
    if (const QString damage = damageOf(path); !damage.isEmpty()) {
        *error = unusable(purpose, path, damage);
        return nullptr;
    }
    // Never unloaded: what the module made (a workbook being written, a connection) may
    // live until the program ends.
    QLibrary library(path);
    if (!library.load()) {
        *error = unusable(purpose, path, library.errorString());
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
    const QString path = find(candidates(name, buildinfo::HelperDir), purpose, error);
    if (path.isEmpty())
        return {};
    // A helper cut short would die on start, and its death be taken for the damage of what
    // it was given to read.
    if (const QString damage = damageOf(path); !damage.isEmpty()) {
        *error = unusable(purpose, path, damage);
        return {};
    }
    return path;
}

void useFolder(const QString &folder)
{
    Loaded &state = loaded();
    const QMutexLocker locker(&state.lock);
    state.folder = folder;
    state.modules.clear();
}

} // namespace modules
