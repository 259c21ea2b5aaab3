#include "legacy/jetfile.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mdbtools.h>

namespace legacy {

namespace {

// Large enough for the longest memo an office keeps; longer values are cut by libmdb.
constexpr size_t BindSize = 256 * 1024;
constexpr int RowsPerFrame = 512;

bool isNumber(int type)
{
    switch (type) {
    case MDB_BYTE: case MDB_INT: case MDB_LONGINT: case MDB_MONEY:
    case MDB_FLOAT: case MDB_DOUBLE: case MDB_NUMERIC:
        return true;
    default:
        return false;
    }
}

// libmdb prints fixed decimals ("90.000000", "1200.0000"); the number itself is what was
// typed, so trailing zeros go.
QString numberText(QString text)
{
    if (text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

// What the reading child sends, one frame each.
enum Frame : quint8 { Names = 1, Table, Rows, Failed, Done };

// libmdb on an open file, used in the reading child only.
class JetReader
{
public:
    explicit JetReader(MdbHandle *handle) : m_mdb(handle) { mdb_set_bind_size(m_mdb, BindSize); }
    ~JetReader() { mdb_close(m_mdb); }

    QStringList tableNames() const
    {
        QStringList names;
        GPtrArray *catalog = mdb_read_catalog(m_mdb, MDB_TABLE);
        for (guint i = 0; catalog && i < catalog->len; ++i) {
            auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(catalog, i));
            if (entry->object_type == MDB_TABLE && !mdb_is_system_table(entry))
                names << QString::fromUtf8(entry->object_name);
        }
        return names;
    }

    // Calls `columns` once, then `row` for each row. False when the table cannot be read.
    template<typename Columns, typename Row>
    bool read(const QString &name, Columns columns, Row row) const
    {
        QByteArray utf8 = name.toUtf8();
        MdbTableDef *def = mdb_read_table_by_name(m_mdb, utf8.data(), MDB_TABLE);
        if (!def)
            return false;
        const bool ok = readRows(def, columns, row);
        mdb_free_tabledef(def);
        return ok;
    }

private:
    template<typename Columns, typename Row>
    bool readRows(MdbTableDef *def, Columns columnsRead, Row rowRead) const
    {
        if (!mdb_read_columns(def) || mdb_rewind_table(def) != 0)
            return false;
        const int count = int(def->num_cols);
        std::vector<std::vector<char>> buffers(count, std::vector<char>(BindSize + 1));
        std::vector<int> lengths(count, 0);
        std::vector<MdbColumn *> columns(count);
        QStringList names;
        for (int c = 0; c < count; ++c) {
            columns[c] = static_cast<MdbColumn *>(g_ptr_array_index(def->columns, c));
            names << QString::fromUtf8(columns[c]->name);
            mdb_bind_column(def, c + 1, buffers[c].data(), &lengths[c]);
        }
        columnsRead(names);
        while (mdb_fetch_row(def)) {
            QVariantList row;
            row.reserve(count);
            for (int c = 0; c < count; ++c) {
                const MdbColumn *column = columns[c];
                if (column->col_type == MDB_DATETIME) {
                    // The stored day number itself: libmdb's text for it loses years
                    // before 1900 and after 9998.
                    if (column->cur_value_len == 8)
                        row << QVariant(jetDateTime(mdb_pg_get_double(m_mdb, column->cur_value_start)));
                    else
                        row << QVariant();
                    continue;
                }
                const int length = std::clamp(lengths[c], 0, int(BindSize));
                const QString text = QString::fromUtf8(buffers[c].data(), length);
                if (isNumber(column->col_type))
                    row << (length == 0 ? QVariant() : QVariant(numberText(text)));
                else
                    row << QVariant(text);
            }
            rowRead(row);
        }
        return true;
    }

    MdbHandle *m_mdb;
};

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The reading child: sends the file's table names and the wanted tables' rows, then ends
// without returning into the program.
[[noreturn]] void readInChild(int fd, const QByteArray &path, const QStringList &wanted)
{
    auto send = [fd](Frame kind, auto &&...parts) {
        QByteArray payload;
        QDataStream out(&payload, QIODevice::WriteOnly);
        out << quint8(kind);
        ((out << parts), ...);
        QByteArray frame;
        QDataStream framed(&frame, QIODevice::WriteOnly);
        framed << payload;
        if (!writeAll(fd, frame))
            ::_exit(3);
    };
    // Jet 3 files hold texts in the PC's code page; a Chinese office's is GBK.
    ::setenv("MDB_JET3_CHARSET", "GB18030", 0);
    MdbHandle *handle = mdb_open(path.constData(), MDB_NOFLAGS);
    if (!handle) {
        send(Failed, QStringLiteral("不是 Access 数据库文件（.mdb）"));
        ::_exit(0);
    }
    {
        JetReader reader(handle);
        const QStringList names = reader.tableNames();
        send(Names, names);
        for (const QString &name : names) {
            if (!wanted.contains(name))
                continue;
            QList<QVariantList> batch;
            const bool ok = reader.read(
                name, [&](const QStringList &columns) { send(Table, name, columns); },
                [&](const QVariantList &row) {
                    batch << row;
                    if (batch.size() == RowsPerFrame) {
                        send(Rows, batch);
                        batch.clear();
                    }
                });
            if (!ok) {
                send(Failed, QStringLiteral("无法读取表 %1").arg(name));
                ::_exit(0);
            }
            if (!batch.isEmpty())
                send(Rows, batch);
        }
    }
    send(Done);
    ::_exit(0);
}

// Builds the tables from the child's frames as they arrive.
class FrameReader
{
public:
    // False when a frame makes no sense (the child was cut off mid-frame at most).
    bool take(const QByteArray &bytes)
    {
        m_pending += bytes;
        for (;;) {
            if (m_pending.size() < 4)
                return true;
            quint32 size = 0;
            QDataStream(m_pending) >> size;
            if (m_pending.size() - 4 < qsizetype(size))
                return true;
            const QByteArray payload = m_pending.mid(4, qsizetype(size));
            m_pending.remove(0, 4 + qsizetype(size));
            if (!apply(payload))
                return false;
        }
    }

    bool done = false;
    QString failure;
    QStringList names;
    TableSource source;

private:
    bool apply(const QByteArray &payload)
    {
        QDataStream in(payload);
        quint8 kind = 0;
        in >> kind;
        switch (kind) {
        case Names:
            in >> names;
            break;
        case Table: {
            QString name;
            OldTable table;
            in >> name >> table.columns;
            flush();
            m_name = name;
            m_table = std::move(table);
            m_open = true;
            break;
        }
        case Rows: {
            QList<QVariantList> rows;
            in >> rows;
            if (!m_open)
                return false;
            m_table.rows += rows;
            break;
        }
        case Failed:
            in >> failure;
            break;
        case Done:
            flush();
            done = true;
            break;
        default:
            return false;
        }
        return in.status() == QDataStream::Ok;
    }

    void flush()
    {
        if (m_open)
            source.add(m_name, std::move(m_table));
        m_table = {};
        m_open = false;
    }

    QByteArray m_pending;
    QString m_name;
    OldTable m_table;
    bool m_open = false;
};

// The names come from the child's list; the rows only for the tables it read.
class ReadFile : public OldSource
{
public:
    ReadFile(QStringList names, TableSource tables) : m_names(std::move(names)), m_tables(std::move(tables)) {}
    QStringList tableNames() const override { return m_names; }
    std::optional<OldTable> table(const QString &name, QString *error) const override
    {
        return m_tables.table(name, error);
    }

private:
    QStringList m_names;
    TableSource m_tables;
};

} // namespace

QDateTime jetDateTime(double value)
{
    // 0100-01-01 to 9999-12-31 23:59:59, the range Jet itself accepts.
    if (!std::isfinite(value) || value < -657434.0 || value >= 2958466.0)
        return {};
    const double days = std::trunc(value);
    qint64 seconds = std::llround(std::fabs(value - days) * 86400.0);
    QDate date = QDate(1899, 12, 30).addDays(qint64(days));
    if (seconds >= 86400) {
        date = date.addDays(1);
        seconds = 0;
    }
    return QDateTime(date, QTime(0, 0).addSecs(int(seconds)));
}

std::unique_ptr<OldSource> readJetFile(const QString &path, const QStringList &wanted, QString *error,
                                       std::chrono::milliseconds patience)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) {
        *error = QStringLiteral("无法打开文件 %1").arg(info.fileName());
        return nullptr;
    }
    {
        // Jet 3 and 4 files, and their successor, name their engine in the first page.
        QFile file(path);
        const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(19) : QByteArray();
        if (head.mid(4) != "Standard Jet DB" && head.mid(4) != "Standard ACE DB") {
            *error = QStringLiteral("%1 不是 Access 数据库文件（.mdb）。").arg(info.fileName());
            return nullptr;
        }
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        *error = QStringLiteral("无法开始读取：%1").arg(QString::fromLocal8Bit(strerror(errno)));
        return nullptr;
    }
    const QByteArray nativePath = QFile::encodeName(info.absoluteFilePath());
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        *error = QStringLiteral("无法开始读取：%1").arg(QString::fromLocal8Bit(strerror(errno)));
        return nullptr;
    }
    if (child == 0) {
        ::close(fds[0]);
        // A crash ends the child there and then, whatever handler the program set; and
        // libmdb's warnings about a damaged file are not for the user's terminal.
        for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
            ::signal(signal, SIG_DFL);
        const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (quiet >= 0) {
            ::dup2(quiet, STDOUT_FILENO);
            ::dup2(quiet, STDERR_FILENO);
        }
        readInChild(fds[1], nativePath, wanted);
    }
    ::close(fds[1]);

    FrameReader frames;
    bool timedOut = false;
    bool garbled = false;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        pollfd watch{fds[0], POLLIN, 0};
        const int ready = ::poll(&watch, 1, int(patience.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            timedOut = true;
            ::kill(child, SIGKILL);
            break;
        }
        const ssize_t n = ::read(fds[0], buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (!frames.take(QByteArray(buffer.data(), n))) {
            garbled = true;
            ::kill(child, SIGKILL);
            break;
        }
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }

    const QString name = info.fileName();
    if (timedOut) {
        *error = QStringLiteral("读取 %1 超时，文件可能已经损坏。").arg(name);
        return nullptr;
    }
    if (!frames.failure.isEmpty()) {
        *error = QStringLiteral("%1 %2。").arg(name, frames.failure);
        return nullptr;
    }
    if (garbled || !frames.done || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *error = QStringLiteral("%1 已经损坏，无法读取。").arg(name);
        return nullptr;
    }
    return std::make_unique<ReadFile>(frames.names, std::move(frames.source));
}

} // namespace legacy
