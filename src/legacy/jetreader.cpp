// morvane-jetreader FILE [TABLE ...]: the program's reader of the office's old Jet 3 or Jet 4
// database file (.mdb), with libmdb. libmdb trusts the file's page structure, and a damaged
// file can crash it or make it loop for ever, so it runs in a process of its own: the program
// gives up on it when it crashes or falls silent. It sends the file's table names, then the
// rows of the tables named, as frames (jetframes.h) on its standard output.

#include "legacy/jetframes.h"

#include <QByteArray>
#include <QDataStream>
#include <QFile>
#include <QIODevice>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <mdbtools.h>

namespace {

using namespace legacy;

// Large enough for the longest memo an office keeps; longer values are cut by libmdb.
constexpr size_t BindSize = 256 * 1024;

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

// libmdb on an open file.
class JetReader
{
public:
    explicit JetReader(MdbHandle *handle) : m_mdb(handle) { mdb_set_bind_size(m_mdb, BindSize); }
    ~JetReader() { mdb_close(m_mdb); }
    JetReader(const JetReader &) = delete;
    JetReader &operator=(const JetReader &) = delete;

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
                        row << QVariant(mdb_pg_get_double(m_mdb, column->cur_value_start));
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

int framesOut = -1;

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

// Sends one frame; a program that no longer reads ends the reading.
template<typename... Parts>
void send(Frame kind, const Parts &...parts)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out << quint8(kind);
    ((out << parts), ...);
    QByteArray frame;
    QDataStream framed(&frame, QIODevice::WriteOnly);
    framed << payload;
    if (!writeAll(framesOut, frame))
        ::_exit(3);
}

// Sends the file's table names and the wanted tables' rows, and ends the process.
[[noreturn]] void readFile(const QByteArray &path, const QStringList &wanted)
{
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
    // Ends without the rest of the tidying up: nothing is left to free but the process.
    ::_exit(0);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fputs("用法：morvane-jetreader 文件 [表名…]\n"
                   "Morvane 用它读取 Access 数据库文件（.mdb），结果写在标准输出上，供 Morvane 读取。\n",
                   stderr);
        return 2;
    }
    // The frames go out through what was the standard output; libmdb's own warnings about a
    // damaged file are not for the user's terminal.
    framesOut = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (framesOut < 0 || quiet < 0 || ::dup2(quiet, STDOUT_FILENO) < 0 || ::dup2(quiet, STDERR_FILENO) < 0)
        return 3;
    // Jet 3 files hold texts in the PC's code page; a Chinese office's is GBK.
    ::setenv("MDB_JET3_CHARSET", "GB18030", 0);
    QStringList wanted;
    for (int i = 2; i < argc; ++i)
        wanted << QString::fromUtf8(argv[i]);
    readFile(QByteArray(argv[1]), wanted);
}
