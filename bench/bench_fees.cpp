// Fee benchmark, on generated payments (30% of them owing): "统计打印" on the arrears list
// until the preview shows page one, beside the fee statistics report's "统计打印" on the same
// rows; and "打印收据" on the fee entry screen until the receipt's preview has painted. With a
// server (--server CONNINFO of its maintenance database, or MORVANE_TEST_SERVER), the same rows
// are measured again in a database of their own on it.
//
//   bench_fees [--server CONNINFO] [rows]        (default 100000)

#include "benchsupport.h"

#include "app/startup.h"
#include "engine/database.h"
#include "engine/sql.h"
#include "fees/frm_addstrujf.h"
#include "reports/arrears.h"
#include "reports/dat_main.h"
#include "reports/frm_countjiaof.h"
#include "reports/frm_qianfeimd.h"
#include "reports/pageview.h"
#include "reports/reportpreview.h"
#include "ui/recordgrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <optional>

namespace {

void fillPayments(int count)
{
    const QStringList names = {"张伟", "王芳", "李娜", "刘洋", "陈静", "杨磊", "赵敏", "黄强"};
    const QStringList majors = {"计算机", "英语", "数学", "会计", "机械"};
    db::Transaction transaction;
    for (int i = 0; i < count; ++i) {
        // Three payments in ten still owe.
        const bool owing = i % 10 < 3;
        db::insertRow(QStringLiteral("交费表"),
                      {{"年级", QString::number(2004 + i % 4)},
                       {"学号", QStringLiteral("2004%1").arg(i, 6, 10, QLatin1Char('0'))},
                       {"姓名", names.at(i % names.size())},
                       {"专业", majors.at(i / 4 % majors.size())},
                       {"学期", QStringLiteral("2026-09-01")},
                       {"日期", QStringLiteral("2026-09-05")},
                       {"本学期应交费用", QStringLiteral("1500")},
                       {"实际交费", owing ? QStringLiteral("1249.50") : QStringLiteral("1500")},
                       {"本次欠费", owing ? QStringLiteral("250.50") : QStringLiteral("0")}});
    }
    transaction.commit();
}

struct Figures
{
    const char *engine = "";
    double statisticsMs = -1;
    int statisticsPages = 0;
    double arrearsMs = -1;
    int arrearsPages = 0;
    double receiptMs = -1;
};

// Clicks `button` and returns the milliseconds until the report preview it opens has painted
// what is in view; `pages` gets the preview's page count.
double untilPreviewPainted(QPushButton *button, int *pages = nullptr)
{
    QElapsedTimer timer;
    double ms = -1;
    QTimer::singleShot(0, [&] {
        if (auto *preview = qobject_cast<reports::ReportPreview *>(QApplication::activeModalWidget())) {
            preview->grab();
            ms = timer.nsecsElapsed() / 1e6;
            if (pages)
                *pages = preview->view()->pageCount();
            preview->close();
        }
    });
    timer.start();
    button->click();
    return ms;
}

Figures measure()
{
    Figures figures;
    figures.engine = bench::engineName();
    {
        Frm_CountJiaoF statistics;
        statistics.show();
        figures.statisticsMs = untilPreviewPainted(statistics.findChild<QPushButton *>(QStringLiteral("Command1")),
                                                   &figures.statisticsPages);
        reports::Dat_Main().rsDat_JiaoF.close();
    }
    {
        Frm_QianFeiMD arrears;
        arrears.show();
        figures.arrearsMs = untilPreviewPainted(arrears.findChild<QPushButton *>(QStringLiteral("Command1")),
                                                &figures.arrearsPages);
    }
    {
        // The first row chosen with Space, as a click chooses it; its receipt printed first.
        Frm_AddStruJF entry;
        entry.show();
        auto *grid = entry.findChild<RecordGrid *>(QStringLiteral("DataGrid1"));
        grid->setCurrentRow(0);
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QApplication::sendEvent(grid, &space);
        figures.receiptMs = untilPreviewPainted(entry.findChild<QPushButton *>(QStringLiteral("cmdShouJu")));
    }
    return figures;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    app::installLanguage(application);
    QStringList arguments = application.arguments();
    const std::optional<server::Address> server = bench::serverOption(arguments);
    const int count = arguments.size() > 1 ? arguments.at(1).toInt() : 100000;

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("信息.db"));
    db::open(file);
    fillPayments(count);
    measure(); // the first windows of a process load fonts and styles: not measured
    QList<Figures> runs{measure()};
    db::close();
    if (server) {
        bench::ServerDatabase database(*server);
        database.fillFrom(file);
        measure();
        runs << measure();
        db::close();
    }

    std::printf("payments                  %d (30%% owing)\n", count);
    for (const Figures &f : runs) {
        std::printf("%-10s 交费统计打印 -> page 1 %8.1f ms   (%d pages)\n", f.engine, f.statisticsMs, f.statisticsPages);
        std::printf("%-10s 欠费名单 -> page 1     %8.1f ms   (%d pages; %.2fx the fee statistics, target <= 1.2x %s)\n",
                    f.engine, f.arrearsMs, f.arrearsPages, f.arrearsMs / f.statisticsMs,
                    bench::verdict(f.arrearsMs <= 1.2 * f.statisticsMs));
        std::printf("%-10s 打印收据 -> preview    %8.1f ms   (target <= 300 ms %s)\n", f.engine, f.receiptMs,
                    bench::verdict(f.receiptMs >= 0 && f.receiptMs <= 300));
    }
    return 0;
}
