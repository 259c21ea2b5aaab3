/*
 * Reads an Access file by running the helper reader program and decoding the frames it writes on
 * its standard output. FrameReader buffers the bytes as they come and turns each complete frame
 * into the table list or into tables and their rows. It collects the rows of the currently open
 * table until the next Table or Done frame adds them to the TableSource. readJetFile checks the
 * file's header and starts the reader. It waits at most `patience` for each burst of output, kills
 * a reader still running, and maps the outcome to a message or a ReadFile over the tables read.
 * jetDateTime converts the day numbers the Rows frames carry.
 */
#include "legacy/jetfile.h"

#include "engine/modules.h"
#include "legacy/jetframes.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QProcess>

#include <cmath>

namespace legacy {

namespace {

// Builds the tables from the reader's frames as they arrive.
class FrameReader
{
public:
    // False when a frame makes no sense (the reader was cut off mid-frame at most).
    bool take(const QByteArray &bytes)
    {
        // Bytes can arrive split anywhere, so they are kept until a whole frame is present.
        // Example: 10 pending bytes with a size of 6 give a 6-byte payload (bytes 4 to 9), and all
        // 10 bytes are removed.
        m_pending += bytes;
        for (;;) {
            if (m_pending.size() < 4)
                return true;
            quint32 size = 0;
            // QDataStream reads the 4-byte size big-endian, its default, which matches how the
            // reader writes it.
            QDataStream(m_pending) >> size;
            // An incomplete frame is not an error; it waits for the next read.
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
        // The previous table is flushed before this one opens, so each table reaches `source` once
        // with all its rows.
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
            // Rows with no Table before them make the stream garbled.
            if (!m_open)
                return false;
            for (QVariantList &row : rows) {
                for (QVariant &value : row) {
                    // Only dates travel as doubles, so each double becomes a QDateTime here. An
                    // out-of-range one becomes an invalid QDateTime.
                    if (value.typeId() == QMetaType::Double)
                        value = jetDateTime(value.toDouble());
                }
            }
            m_table.rows += rows;
            break;
        }
        case Failed:
            in >> failure;
            break;
        case Done:
            // Done also flushes, or the last table's rows would never be added.
            flush();
            done = true;
            break;
        default:
            return false;
        }
        // A payload shorter than its kind needs leaves the stream past its end, which counts as a
        // bad frame.
        return in.status() == QDataStream::Ok;
    }

    void flush()
    {
        // Nothing is open before the first Table frame, so an early flush adds nothing.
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

// The names come from the reader's list; the rows only for the tables it read.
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

// Example: 1.5 gives 1899-12-31 12:00. -1.25 truncates to -1 day, 1899-12-29, plus a quarter day,
// 06:00.
QDateTime jetDateTime(double value)
{
    // 0100-01-01 to 9999-12-31 23:59:59, the range Jet itself accepts.
    if (!std::isfinite(value) || value < -657434.0 || value >= 2958466.0)
        return {};
    const double days = std::trunc(value);
    // The fraction's absolute value is used because for negative days it still counts forward from
    // midnight.
    qint64 seconds = std::llround(std::fabs(value - days) * 86400.0);
    QDate date = QDate(1899, 12, 30).addDays(qint64(days));
    // Rounding can reach a full day, as with 0.9999999, which becomes midnight of the next day.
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
        // Bytes 4 to 18 must name the engine. A file that can't be opened or is shorter than 19
        // bytes fails this test.
        const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(19) : QByteArray();
        if (head.mid(4) != "Standard Jet DB" && head.mid(4) != "Standard ACE DB") {
            *error = QStringLiteral("%1 不是 Access 数据库文件（.mdb）。").arg(info.fileName());
            return nullptr;
        }
    }
    const QString reader = modules::helper(QStringLiteral("morvane-jetreader"), QStringLiteral("读取 Access 数据库文件"), error);
    if (reader.isEmpty())
        return nullptr;
    QProcess child;
    child.setProgram(reader);
    // The file path comes first, then the wanted table names, as the reader's FILE [TABLE ...]
    // usage expects.
    child.setArguments(QStringList{info.absoluteFilePath()} + wanted);
    child.setStandardInputFile(QProcess::nullDevice());
    child.setStandardErrorFile(QProcess::nullDevice());
    child.start(QIODevice::ReadOnly);
    if (!child.waitForStarted()) {
        *error = QStringLiteral("无法开始读取：%1").arg(child.errorString());
        return nullptr;
    }

    FrameReader frames;
    bool timedOut = false;
    bool garbled = false;
    for (;;) {
        // False when the reader has ended (all it sent is read then) or sent nothing in time.
        const bool more = child.waitForReadyRead(int(patience.count()));
        // The output is read even when `more` is false, so the last bytes sent before the reader
        // ended still reach the frames.
        if (!frames.take(child.readAllStandardOutput())) {
            garbled = true;
            break;
        }
        if (!more) {
            // A reader that has exited sent everything, so silence is a timeout only while it
            // still runs.
            timedOut = child.state() != QProcess::NotRunning;
            break;
        }
    }
    // The reader is stopped and waited for, so no child outlives this call.
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished(-1);
    }

    const QString name = info.fileName();
    if (timedOut) {
        *error = QStringLiteral("读取 %1 超时，文件可能已经损坏。").arg(name);
        return nullptr;
    }
    // A reason the reader sent itself is reported before the generic damaged-file message, even
    // though the reader then exits with no Done frame.
    if (!frames.failure.isEmpty()) {
        *error = QStringLiteral("%1 %2。").arg(name, frames.failure);
        return nullptr;
    }
    // Anything short of a Done frame and a clean exit with code 0 is reported as a damaged file.
    if (garbled || !frames.done || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        *error = QStringLiteral("%1 已经损坏，无法读取。").arg(name);
        return nullptr;
    }
    // The names listed are all the file's user tables, while rows exist only for the wanted ones.
    return std::make_unique<ReadFile>(frames.names, std::move(frames.source));
}

} // namespace legacy
