#include "tst_reports.h"

#include "app/startup.h"

#include <QApplication>
#include <QTest>

void TestReports::initTestCase()
{
    // 宋体 maps to the Song face the program uses.
    app::installLanguage(*qobject_cast<QApplication *>(QCoreApplication::instance()));
}

QTEST_MAIN(TestReports)
