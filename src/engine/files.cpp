#include "engine/files.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

bool makePrivate(const QString &path)
{
    return ::chmod(QFile::encodeName(path).constData(), S_IRUSR | S_IWUSR) == 0;
}

bool makePrivateFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        return false;
    return ::chmod(QFile::encodeName(path).constData(), S_IRWXU) == 0;
}

bool createPrivateFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return errno == EEXIST;
    // The umask may have taken bits away from 0600; the owner needs both.
    const bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    ::close(fd);
    return ok;
}

QString failureOf(const QFileDevice &file)
{
    const QString said = file.errorString().trimmed();
    if (file.error() == QFileDevice::ResourceError)
        return said.isEmpty() ? QStringLiteral("磁盘空间不足") : QStringLiteral("磁盘空间不足（%1）").arg(said);
    // QIODevice's text when nobody said more (a write the disk took only in part): a disk
    // with no room left is the likely cause, and is named when it is the case.
    if (said.isEmpty() || said == QLatin1String("Unknown error") || said == QStringLiteral("未知错误")) {
        if (file.error() == QFileDevice::ReadError)
            return QStringLiteral("读取时出错");
        const QString folder = QFileInfo(file.fileName()).absolutePath();
        const QStorageInfo disk(folder);
        if (!file.fileName().isEmpty() && disk.isValid() && disk.bytesAvailable() < (qint64(1) << 20))
            return QStringLiteral("磁盘空间不足");
        return QStringLiteral("写入时出错");
    }
    return said;
}

bool writeAll(QFileDevice &file, const QByteArray &bytes, QString *reason)
{
    // A write the disk takes only in part is tried again for the rest: that second
    // attempt is the one that says why (a full disk, a size limit).
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) {
            *reason = failureOf(file);
            return false;
        }
        done += written;
    }
    return true;
}

} // namespace files
