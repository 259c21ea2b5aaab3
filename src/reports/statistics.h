#pragma once

#include "engine/statement.h"
#include "ui/screen.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace reports {

class CommandRecordset;
struct ReportDefinition;

// The print step of every statistics screen: closes and reopens the report's command
// recordset with `statement`, then shows the report of its rows modally. False when the
// database refused the statement; the user has then been told why and nothing is shown.
bool printSelection(CommandRecordset &recordset, const Statement &statement, const ReportDefinition &report,
                    QWidget *parent);

// Base of the five statistics screens. "统计打印" prints the screen's selection of ticked
// conditions and then empties the inputs (ticks and picker keep their state); "退出" closes.
class StatisticsScreen : public ui::Screen
{
    Q_OBJECT
protected:
    StatisticsScreen(CommandRecordset &recordset, const ReportDefinition &report, QWidget *parent);

    // Call after setupUi: fonts, the two buttons, the inputs a run empties (emptied now too)
    // and the client size in twips.
    void finishStatistics(QPushButton *print, QPushButton *quit, const QList<QLineEdit *> &inputs,
                          int clientWidthTwips, int clientHeightTwips);
    // The select piece, the base condition and the pieces of the ticked boxes, in order.
    virtual Statement selection() const = 0;
    // Appends `piece` and its bound values when `box` is ticked.
    static void appendTicked(Statement &statement, const QCheckBox *box, const QString &piece,
                             const QVariantList &values = {});

private:
    void countAndPrint();
    void clearInputs();

    CommandRecordset &m_recordset;
    const ReportDefinition &m_report;
    QList<QLineEdit *> m_inputs;
};

} // namespace reports
