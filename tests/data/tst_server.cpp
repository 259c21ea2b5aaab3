#include "classes/frm_addclass.h"
#include "engine/database.h"
#include "engine/dberror.h"
#include "engine/schema.h"
#include "engine/server.h"
#include "engine/sql.h"
#include "support/fakeprompter.h"
#include "support/screendriver.h"
#include "support/testdb.h"
#include "support/throwawayserver.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// What every office server goes through (a restart, a full connection table, a session cut
// short, a network link that drops), on a server of the test's own, while the program is open on it with a password it
// was given at start and keeps in memory only.
namespace {

const QStringList Boxes{"Text1", "Text2", "Text3", "Text4", "Text5"};
const QString Stored = QStringLiteral("添加成功!");
const QString Failed = QStringLiteral("数据库操作失败：");

// A message that gives its reason: nothing empty after "：" or between "（" and "）".
bool givesAReason(const QString &text)
{
    return !text.endsWith(QStringLiteral("：")) && !text.contains(QStringLiteral("（）"));
}

// The program's link to the server through a relay of the test's own, which passes every byte
// on until the test drops the next link the program speaks on: as a network link fails, with
// no word from the server.
class Relay
{
public:
    explicit Relay(const server::Address &target)
        : m_dir(QStringLiteral("/tmp/morvane-relay-XXXXXX")), m_address(target),
          m_target(socketPath(target.host, target.port))
    {
        m_address.host = m_dir.path();
        m_listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un at = socketAddress(socketPath(m_address.host, m_address.port));
        if (::bind(m_listening, reinterpret_cast<const sockaddr *>(&at), sizeof at) != 0 || ::listen(m_listening, 8) != 0)
            qFatal("relay: cannot listen");
        m_thread = std::thread([this] { run(); });
    }
    ~Relay()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listening);
    }
    server::Address address() const { return m_address; }
    void dropNextLink() { m_drop = true; }

private:
    static QByteArray socketPath(const QString &folder, const QString &port)
    {
        return QFile::encodeName(folder + QStringLiteral("/.s.PGSQL.") + port);
    }
    static sockaddr_un socketAddress(const QByteArray &path)
    {
        sockaddr_un at{};
        at.sun_family = AF_UNIX;
        qstrncpy(at.sun_path, path.constData(), sizeof at.sun_path);
        return at;
    }

    void run()
    {
        std::vector<std::pair<int, int>> links; // the program's end, the server's
        const auto cut = [&links](size_t link) {
            ::close(links[link].first);
            ::close(links[link].second);
            links.erase(links.begin() + qsizetype(link));
        };
        const auto pass = [](int from, int to) {
            char block[65536];
            const ssize_t got = ::read(from, block, sizeof block);
            return got > 0 && ::send(to, block, size_t(got), MSG_NOSIGNAL) == got;
        };
        while (!m_stop) {
            std::vector<pollfd> ready{{m_listening, POLLIN, 0}};
            for (const auto &[program, server] : links) {
                ready.push_back({program, POLLIN, 0});
                ready.push_back({server, POLLIN, 0});
            }
            if (::poll(ready.data(), ready.size(), 20) <= 0)
                continue;
            for (size_t link = links.size(); link-- > 0;) {
                const auto &[program, server] = links[link];
                const bool fromProgram = ready[1 + 2 * link].revents != 0;
                const bool fromServer = ready[2 + 2 * link].revents != 0;
                if ((fromProgram && (m_drop.exchange(false) || !pass(program, server))) || (fromServer && !pass(server, program)))
                    cut(link);
            }
            if (ready[0].revents & POLLIN) {
                const int program = ::accept(m_listening, nullptr, nullptr);
                const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
                const sockaddr_un at = socketAddress(m_target);
                links.push_back({program, server});
                if (::connect(server, reinterpret_cast<const sockaddr *>(&at), sizeof at) != 0)
                    cut(links.size() - 1);
            }
        }
        while (!links.empty())
            cut(0);
    }

    QTemporaryDir m_dir;
    server::Address m_address;
    QByteArray m_target;
    int m_listening = -1;
    std::atomic_bool m_drop = false;
    std::atomic_bool m_stop = false;
    std::thread m_thread;
};

} // namespace

class TestServer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void restartedServerIsConnectedAgainWithoutAsking();
    void unreachableServerIsToldUntilItIsBack_data();
    void unreachableServerIsToldUntilItIsBack();
    void connectionCutAtCommitIsToldNotRepeated();
    void linkLostAsAGridOpensIsExplained();

private:
    std::unique_ptr<ThrowAwayServer> m_server;
    // An empty password file: the password the program has is the one it was given.
    QTemporaryDir m_home;
};

void TestServer::initTestCase()
{
    qputenv("PGPASSFILE", m_home.filePath("pgpass").toLocal8Bit());
    if (ThrowAwayServer::unavailable().isEmpty())
        m_server = std::make_unique<ThrowAwayServer>();
}

void TestServer::init()
{
    SKIP_UNLESS_THROWAWAY_SERVER();
    m_server->emptyDatabase();
    db::openServer(m_server->address(), ThrowAwayServer::ClerkPassword);
}

void TestServer::cleanup()
{
    db::close();
    if (m_server)
        m_server->restore();
    QVERIFY(!QFile::exists(m_home.filePath("pgpass")));
}

void TestServer::cleanupTestCase()
{
    m_server.reset();
}

void TestServer::restartedServerIsConnectedAgainWithoutAsking()
{
    FakePrompter prompter;
    m_server->administer({"INSERT INTO 班级表 (年级, 专业, 人数, 辅导员, 备注) VALUES ('2003', '英语', '40', '李老师', ' ')"});
    Frm_AddClass screen;
    showActive(screen);
    QCOMPARE(shownRows(gridOf(&screen)).size(), 1);
    // A connection that serves is kept, not made again for each statement.
    const auto backend = [] { return db::records(Statement("SELECT pg_backend_pid()")).value(0).value(0); };
    const QVariant before = backend();
    QCOMPARE(backend(), before);

    // The server restarts while the screen is open: both connections of the program are gone.
    m_server->restart();
    typeInto(&screen, Boxes, {"2004", "计算机", "45", "王老师", ""});
    press(&screen, "Command1");

    QCOMPARE(prompter.texts(), QStringList{Stored});
    QCOMPARE(shownRows(gridOf(&screen)), (QStringList{"2003|英语|40|李老师| ", "2004|计算机|45|王老师| "}));
    QCOMPARE(m_server->administer({"SELECT 年级, 辅导员 FROM 班级表 ORDER BY 年级"}),
             (QList<QStringList>{{"2003", "李老师"}, {"2004", "王老师"}}));
    QVERIFY(backend() != before);
}

void TestServer::unreachableServerIsToldUntilItIsBack_data()
{
    QTest::addColumn<bool>("stopped"); // else restarted with every slot taken
    QTest::addColumn<QString>("reason"); // how the reason begins

    QTest::newRow("server stopped") << true << QStringLiteral("无法连接数据库服务器 服务器 ");
    QTest::newRow("slots full") << false << QStringLiteral("数据库服务器的连接数已满，请稍后再试。（");
}

void TestServer::unreachableServerIsToldUntilItIsBack()
{
    QFETCH(bool, stopped);
    QFETCH(QString, reason);
    FakePrompter prompter;
    if (stopped) {
        m_server->stop();
    } else {
        m_server->restart();
        m_server->fillSlots();
    }

    // A grid opened meanwhile, then an addition: each says why it cannot be done.
    Frm_AddClass screen;
    showActive(screen);
    typeInto(&screen, Boxes, {"2004", "计算机", "45", "王老师", ""});
    press(&screen, "Command1");
    const QStringList told = prompter.texts();
    QCOMPARE(told.size(), 2);
    for (const QString &text : told) {
        QVERIFY2(text.startsWith(Failed + reason), qPrintable(text));
        QVERIFY2(givesAReason(text), qPrintable(text));
    }
    QCOMPARE(prompter.last().title, QString("错误"));
    QCOMPARE(prompter.last().icon, ui::Icon::Critical);

    // Once the server is back, the next press stores the class and the grid shows it.
    m_server->restore();
    prompter.clear();
    press(&screen, "Command1");
    QCOMPARE(prompter.texts(), QStringList{Stored});
    QCOMPARE(shownRows(gridOf(&screen)), QStringList{"2004|计算机|45|王老师| "});
    QCOMPARE(m_server->administer({"SELECT count(*) FROM 班级表"}), QList<QStringList>{{"1"}});
}

void TestServer::connectionCutAtCommitIsToldNotRepeated()
{
    // The connection breaks while the server commits the class (its session is ended then):
    // the program cannot know whether the class was stored. Every commit is counted.
    m_server->administer({"CREATE SEQUENCE commits", "GRANT USAGE ON SEQUENCE commits TO clerk",
                          "CREATE FUNCTION cut() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                          "PERFORM nextval('commits'); PERFORM pg_terminate_backend(pg_backend_pid()); "
                          "PERFORM pg_sleep(1); RETURN NULL; END $$",
                          "CREATE CONSTRAINT TRIGGER cut AFTER INSERT ON 班级表 DEFERRABLE INITIALLY DEFERRED "
                          "FOR EACH ROW EXECUTE FUNCTION cut()"});
    FakePrompter prompter;
    Frm_AddClass screen;
    showActive(screen);
    typeInto(&screen, Boxes, {"2004", "计算机", "45", "王老师", ""});
    press(&screen, "Command1");

    QCOMPARE(prompter.shown().size(), 1);
    QVERIFY2(prompter.last().text.startsWith(Failed + "提交修改时与数据库服务器的连接中断，无法确定修改是否已经保存。"
                                                      "请重新打开窗口查看记录，需要时再做一次。（"),
             qPrintable(prompter.last().text));
    QCOMPARE(prompter.last().icon, ui::Icon::Critical);
    // Tried once, not again behind the clerk's back.
    QCOMPARE(m_server->administer({"SELECT last_value FROM commits"}), QList<QStringList>{{"1"}});

    // The clerk presses again: the program finds out for itself (here the server had not
    // stored it) and stores the class.
    m_server->administer({"DROP TRIGGER cut ON 班级表"});
    prompter.clear();
    press(&screen, "Command1");
    QCOMPARE(prompter.texts(), QStringList{Stored});
    QCOMPARE(m_server->administer({"SELECT 年级, 专业 FROM 班级表"}), (QList<QStringList>{{"2004", "计算机"}}));
}

void TestServer::linkLostAsAGridOpensIsExplained()
{
    m_server->administer({"INSERT INTO 班级表 (年级, 专业, 人数, 辅导员, 备注) VALUES ('2003', '英语', '40', '李老师', ' ')"});
    Relay relay(m_server->address());
    db::close();
    db::openServer(relay.address(), ThrowAwayServer::ClerkPassword);
    FakePrompter prompter;
    const QStringList shown{"2003|英语|40|李老师| "};
    {
        Frm_AddClass screen;
        showActive(screen);
        QCOMPARE(shownRows(gridOf(&screen)), shown);
    }

    // The link drops as the grid asks for its rows: the clerk is told once, and why.
    relay.dropNextLink();
    {
        Frm_AddClass screen;
        showActive(screen);
        QCOMPARE(shownRows(gridOf(&screen)), QStringList());
    }
    QCOMPARE(prompter.shown().size(), 1);
    QVERIFY2(prompter.last().text.startsWith(Failed + "与数据库服务器的连接中断。（"), qPrintable(prompter.last().text));
    QVERIFY2(givesAReason(prompter.last().text), qPrintable(prompter.last().text));
    QCOMPARE(prompter.last().icon, ui::Icon::Critical);

    // Opened again, the grid connects anew and shows the rows.
    prompter.clear();
    Frm_AddClass screen;
    showActive(screen);
    QCOMPARE(shownRows(gridOf(&screen)), shown);
    QCOMPARE(prompter.texts(), QStringList());
}

QTEST_MAIN(TestServer)
#include "tst_server.moc"
