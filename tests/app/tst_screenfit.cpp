#include "app/frm_main.h"
#include "app/startup.h"
#include "archive/frm_adddanga.h"
#include "reports/pageview.h"
#include "reports/printedreports.h"
#include "reports/reportpreview.h"
#include "reports/rowset.h"
#include "support/login.h"
#include "support/screendriver.h"
#include "support/testdb.h"
#include "ui/placement.h"
#include "ui/screen.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QTest>

namespace {

QRect availableArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

QString geometryText(const QRect &rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// "frame in area", for a failure's message.
QByteArray placement(const QWidget &window)
{
    return (geometryText(window.frameGeometry()) + " in " + geometryText(availableArea())).toUtf8();
}

} // namespace

// Run at scale 1 and 2 (QT_SCALE_FACTOR): the windows fit the screen or keep their title bar
// on it.
class TestScreenFit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { app::installLanguage(*qApp); }
    // The main window lies on the screen, its status bar with the database in use in sight.
    void mainWindowOnScreen();
    // The report preview opens on the screen, as large as the screen allows a page at 100%.
    void previewOnScreen();
    // A fixed-size screen keeps its size and opens centred, its title bar on the screen.
    void fixedScreenKeepsItsSize();
};

void TestScreenFit::mainWindowOnScreen()
{
    TestDb db;
    app::LoggedIn loggedIn = loggedInAs();
    Frm_Main main(loggedIn);
    showActive(main);
    QVERIFY2(availableArea().contains(main.frameGeometry()), placement(main));
    for (const char *name : {"Panel1", "Panel2", "Panel3", "PanelDb"}) {
        auto *panel = main.findChild<QLabel *>(name);
        const QRect shown(panel->mapTo(&main, QPoint()), panel->size());
        QVERIFY2(panel->isVisible() && main.rect().contains(shown), name);
        QVERIFY2(panel->width() >= panel->minimumSizeHint().width(), name);
    }
    QVERIFY(main.findChild<QLabel *>("PanelDb")->text().startsWith("数"));
}

void TestScreenFit::previewOnScreen()
{
    TestDb db;
    reports::ReportPreview preview(reports::Dat_Strudent(), reports::RowSet());
    showActive(preview);
    const QRect area = availableArea();
    QVERIFY2(area.contains(preview.frameGeometry()), placement(preview));
    // A page at 100%, or most of the screen where that is less.
    const QSize page(twips(preview.layout().paper.width()), twips(preview.layout().paper.height()));
    QVERIFY2(preview.view()->width() >= std::min(page.width(), area.width() * 3 / 4), placement(preview));
    QVERIFY2(preview.view()->height() >= std::min(page.height(), area.height() * 2 / 3), placement(preview));
    QCOMPARE(preview.view()->zoom(), reports::PageView::Zoom::FitWidth);
}

void TestScreenFit::fixedScreenKeepsItsSize()
{
    TestDb db;
    Frm_AddDangA screen;
    showActive(screen);
    QCOMPARE(screen.size(), QSize(twips(10260), twips(7080)));
    const QRect area = availableArea();
    const QRect frame = screen.frameGeometry();
    QVERIFY2(frame.top() >= area.top() && frame.left() >= area.left(), placement(screen));
    // Centred as far as the frame was known before the screen was shown.
    if (frame.width() <= area.width())
        QVERIFY2(qAbs(frame.center().x() - area.center().x()) <= ui::AssumedFrame.left(), placement(screen));
    if (frame.height() <= area.height())
        QVERIFY2(frame.bottom() <= area.bottom(), placement(screen));
}

QTEST_MAIN(TestScreenFit)
#include "tst_screenfit.moc"
