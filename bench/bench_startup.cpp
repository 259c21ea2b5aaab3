// Start-up benchmark: from spawning the program to its login window painted on the screen,
// beside a minimal Qt Widgets program that opens one window (bench_minimalwindow), measured
// from outside, in turns, in the same run; with the number of shared libraries each process
// has mapped once its window is painted.
//
//   xvfb-run -a build/bench/bench_startup [runs [program...]]
//
// 31 runs of each by default; `program` is another build of the program to measure in place
// of the build tree's (an older one, to compare); several are measured in turns, each run
// beside the same minimal program's.
//
// It needs an X display with the DAMAGE extension (Xvfb has it): a window counts as painted
// at the first drawing the server reports on the screen after the window was mapped. The
// program starts on a database file with one account, as an office's does.

#include "benchsupport.h"
#include "records/accounts.h"
#include "engine/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <xcb/damage.h>
#include <xcb/xcb.h>

extern char **environ;

using namespace bench;

namespace {

// How long a program may take to show its window before the run counts as failed.
constexpr int GiveUpMs = 20000;

double nowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The shared libraries a process has mapped.
int mappedLibraries(pid_t pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    QSet<QByteArray> libraries;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype path = line.indexOf('/');
        if (path < 0)
            continue;
        const QByteArray file = line.mid(path);
        const QByteArray name = file.mid(file.lastIndexOf('/') + 1);
        if (name.endsWith(".so") || name.contains(".so."))
            libraries.insert(file);
    }
    return int(libraries.size());
}

struct Run
{
    double paintedMs = -1;
    int libraries = -1;
};

// The X server, told of every window mapped and of all drawing on the screen.
class Screen
{
public:
    Screen()
    {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_query_extension_reply_t *damage = xcb_get_extension_data(m_connection, &xcb_damage_id);
        if (!damage || !damage->present)
            return;
        m_damageEvent = damage->first_event + XCB_DAMAGE_NOTIFY;
        free(xcb_damage_query_version_reply(m_connection, xcb_damage_query_version(m_connection, 1, 1), nullptr));
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        // Drawing into any window on the screen is damage to the root window.
        m_damage = xcb_generate_id(m_connection);
        xcb_damage_create(m_connection, m_damage, m_root, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        xcb_flush(m_connection);
        m_ready = true;
    }
    ~Screen()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }

    bool ready() const { return m_ready; }

    // Starts `program` and waits for its window to be painted.
    Run measure(const QString &program, const QStringList &arguments)
    {
        drain();
        std::vector<QByteArray> texts{QFile::encodeName(program)};
        for (const QString &argument : arguments)
            texts.push_back(argument.toUtf8());
        std::vector<char *> argv;
        for (QByteArray &text : texts)
            argv.push_back(text.data());
        argv.push_back(nullptr);

        Run run;
        const double start = nowMs();
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            return run;
        bool mapped = false;
        while (run.paintedMs < 0) {
            xcb_generic_event_t *event = next(start + GiveUpMs - nowMs());
            if (!event)
                break;
            const int type = event->response_type & 0x7F;
            if (type == XCB_MAP_NOTIFY) {
                mapped = true;
            } else if (type == m_damageEvent && mapped) {
                run.paintedMs = nowMs() - start;
                run.libraries = mappedLibraries(pid);
            }
            free(event);
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return run;
    }

private:
    // The next event within `ms`; nullptr when none came.
    xcb_generic_event_t *next(double ms)
    {
        for (;;) {
            if (xcb_generic_event_t *event = xcb_poll_for_event(m_connection))
                return event;
            pollfd socket{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            if (ms <= 0 || poll(&socket, 1, int(ms) + 1) <= 0)
                return nullptr;
        }
    }

    // Forgets what the screen did before, its damage included.
    void drain()
    {
        xcb_damage_subtract(m_connection, m_damage, XCB_NONE, XCB_NONE);
        free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection))
            free(event);
    }

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_damage_damage_t m_damage = 0;
    int m_damageEvent = -1;
    bool m_ready = false;
};

struct Figures
{
    std::vector<double> ms;
    int libraries = -1;
    int failed = 0;

    void add(const Run &run)
    {
        if (run.paintedMs < 0) {
            ++failed;
            return;
        }
        ms.push_back(run.paintedMs);
        libraries = run.libraries;
    }
    double median() const
    {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        if (sorted.empty())
            return -1;
        const size_t middle = sorted.size() / 2;
        return sorted.size() % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
    }
    double least() const { return ms.empty() ? -1 : *std::min_element(ms.begin(), ms.end()); }
    double most() const { return ms.empty() ? -1 : *std::max_element(ms.begin(), ms.end()); }
};

void print(const char *name, const Figures &figures)
{
    std::printf("| %s | %.1f ms | %.1f–%.1f ms | %d | %zu%s |\n", name, figures.median(), figures.least(),
                figures.most(), figures.libraries, figures.ms.size(),
                figures.failed ? qPrintable(QStringLiteral(" (%1 failed)").arg(figures.failed)) : "");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const int runs = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 31;

    const QDir here(QCoreApplication::applicationDirPath());
    const QString minimal = here.filePath(QStringLiteral("bench_minimalwindow"));
    QStringList programs;
    for (int i = 2; i < argc; ++i)
        programs << QString::fromLocal8Bit(argv[i]);
    if (programs.isEmpty())
        programs << QDir::cleanPath(here.filePath(QStringLiteral("../morvane")));
    for (const QString &file : QStringList{minimal} + programs) {
        if (!QFile::exists(file)) {
            std::fprintf(stderr, "bench_startup: %s is missing: build it first\n", qPrintable(file));
            return 1;
        }
    }
    // Both on the X display, as an office PC shows them.
    qputenv("QT_QPA_PLATFORM", "xcb");
    Screen screen;
    if (!screen.ready()) {
        std::fprintf(stderr, "bench_startup: needs an X display with the DAMAGE extension (run it under xvfb-run -a)\n");
        return 1;
    }

    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("信息.db"));
    db::open(database);
    accounts::add(QStringLiteral("admin"), QStringLiteral("secret"), accounts::AdminRole);
    db::close();
    const QStringList programArguments{QStringLiteral("--database"), database};

    // Once each first, so that all start from files the system has cached.
    screen.measure(minimal, {});
    for (const QString &program : programs)
        screen.measure(program, programArguments);
    Figures minimalFigures;
    std::vector<Figures> programFigures(size_t(programs.size()));
    for (int i = 0; i < runs; ++i) {
        minimalFigures.add(screen.measure(minimal, {}));
        for (qsizetype p = 0; p < programs.size(); ++p)
            programFigures[size_t(p)].add(screen.measure(programs[p], programArguments));
    }

    // One program is the program; several are told apart by their files' names.
    QList<QByteArray> names;
    for (const QString &program : programs)
        names << (programs.size() == 1 ? QByteArray("morvane") : QFileInfo(program).fileName().toLocal8Bit());

    std::printf("| program | spawn to window painted, median | range | shared libraries mapped | runs |\n"
                "|---|---|---|---|---|\n");
    print("minimal Qt Widgets program", minimalFigures);
    for (qsizetype p = 0; p < programs.size(); ++p)
        print(programs.size() == 1 ? "morvane, login window" : names[p].constData(), programFigures[size_t(p)]);
    std::printf("\n");
    bool failed = minimalFigures.ms.empty();
    for (qsizetype p = 0; p < programs.size(); ++p) {
        const Figures &figures = programFigures[size_t(p)];
        const double ratio = figures.median() / minimalFigures.median();
        std::printf("%s / minimal: %.2fx (target at most 1.2x: %s)\n", names[p].constData(), ratio, verdict(ratio <= 1.2));
        failed = failed || figures.ms.empty();
    }
    return failed ? 1 : 0;
}
