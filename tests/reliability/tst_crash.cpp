/*
 * The same executable serves as both the test and the writer it kills: main runs writeRows when
 * given the writer option and a path, and otherwise runs the test. Each round starts the program
 * as a child writing to one shared temporary file, waits for its first id, sleeps a random while,
 * sends SIGKILL, and collects every id the child printed. The file is then opened in this process,
 * checked for integrity, and every id reported so far is looked up. Ids pile up across rounds, so
 * a row lost in a later round is still caught.
 */
#include "engine/database.h"
#include "records/entry.h"
#include "engine/schema.h"
#include "engine/sql.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <cstdio>

// A writer killed at any moment loses nothing whose commit it had seen return, and leaves a
// sound file behind.
namespace {

// A child that gets through all of these before the kill exits normally, and its round does not
// count as killed while writing.
constexpr int RowsPerWriter = 1000;
constexpr int Rounds = 20;
// Placed in argv[1]; main takes the writer path only when exactly this option and a path are
// given.
const char *const WriterOption = "--write-rows";

// The child: appends rows through the program's data layer, telling each id once its commit
// has returned.
int writeRows(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    try {
        db::open(QString::fromLocal8Bit(argv[2]));
        for (int i = 0; i < RowsPerWriter; ++i) {
            const qint64 id = entry::append(schema::Classes, {{"年级", "写入"},
                                                               {"专业", QString::number(i)},
                                                               {"备注", QStringLiteral("第%1行").arg(i).repeated(20)}});
            // An id is printed only after append has returned, so the parent treats every printed
            // id as committed. The flush sends it down the pipe at once; without it, ids still in
            // the stdio buffer would die with the child, and the parent would see fewer ids.
            std::printf("%lld\n", static_cast<long long>(id));
            std::fflush(stdout);
        }
        db::close();
    } catch (const std::exception &error) {
        // An error goes to stderr, which the parent shows if no output ever arrives.
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}

} // namespace

class TestCrash : public QObject
{
    Q_OBJECT
private slots:
    void committedRowsSurviveSigkill();
};

void TestCrash::committedRowsSurviveSigkill()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("信息.db");
    // The seed is logged with the results, so a run's delays can be replayed from it.
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    QSet<qint64> reported;
    int killedWhileWriting = 0;
    int lost = 0;

    for (int round = 0; round < Rounds; ++round) {
        QProcess writer;
        writer.start(QCoreApplication::applicationFilePath(), {WriterOption, path});
        QVERIFY(writer.waitForStarted());
        // Once it writes, a short random while, then the kill.
        QVERIFY2(writer.waitForReadyRead(20000), writer.readAllStandardError().constData());
        // The delay is below 150000 microseconds (0.15 s).
        QThread::usleep(random.bounded(150000));
        // The state is read before the kill: a child that has already exited counts as having
        // finished, not as killed while writing.
        const bool running = writer.state() == QProcess::Running;
        ::kill(pid_t(writer.processId()), SIGKILL);
        QVERIFY(writer.waitForFinished(20000));
        if (running)
            ++killedWhileWriting;
        // The output is read after the child has ended, so every id it flushed is collected. The
        // empty piece after the last newline is skipped.
        for (const QByteArray &line : writer.readAllStandardOutput().split('\n')) {
            if (!line.isEmpty())
                reported << line.toLongLong();
        }

        // What the next start of the program finds.
        db::open(path);
        // integrity_check returns a single row reading "ok" when the file is sound.
        QCOMPARE(db::records(Statement("PRAGMA integrity_check")).value(0).value(0).toString(), QStringLiteral("ok"));
        QSet<qint64> stored;
        for (const QSqlRecord &row : db::records(Statement("SELECT id FROM 班级表")))
            stored << row.value(0).toLongLong();
        db::close();
        for (const qint64 id : reported) {
            if (!stored.contains(id))
                ++lost;
        }
    }
    qInfo("crash safety: %d rounds, %d killed while writing, %lld committed rows reported, %d lost (seed %u)", Rounds,
          killedWhileWriting, static_cast<long long>(reported.size()), lost, seed);
    QCOMPARE(lost, 0);
    // At least 10 of the 20 rounds must have killed a child that was still writing.
    QVERIFY2(killedWhileWriting >= Rounds / 2, "the writer mostly finished before it was killed");
    QVERIFY(!reported.isEmpty());
}

int main(int argc, char *argv[])
{
    if (argc == 3 && qstrcmp(argv[1], WriterOption) == 0)
        return writeRows(argc, argv);
    QCoreApplication application(argc, argv);
    TestCrash test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crash.moc"
