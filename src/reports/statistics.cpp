/*
 * Runs a statistics screen's print: the screen builds a Statement from its ticked conditions,
 * printSelection reopens the shared recordset with it and shows the report of its rows, and a
 * successful run empties the text inputs.
 */
#include "reports/statistics.h"

#include "engine/dberror.h"
#include "reports/dat_main.h"
#include "reports/reportpreview.h"
#include "ui/prompt.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace reports {

bool printSelection(CommandRecordset &recordset, const Statement &statement, const ReportDefinition &report,
                    QWidget *parent)
{
    try {
        recordset.reopen(statement);
    } catch (const DbError &error) {
        ui::reportDbError(error);
        return false;
    }
    showReport(report, recordset.rows(), parent);
    return true;
}

StatisticsScreen::StatisticsScreen(CommandRecordset &recordset, const ReportDefinition &report, QWidget *parent)
    : ui::Screen(parent), m_recordset(recordset), m_report(report)
{
}

void StatisticsScreen::finishStatistics(QPushButton *print, QPushButton *quit, const QList<QLineEdit *> &inputs,
                                        int clientWidthTwips, int clientHeightTwips)
{
    ui::applyStandardFonts(this);
    m_inputs = inputs;
    // Stored before clearing, so the inputs start empty and later runs clear the same list.
    clearInputs();
    connect(print, &QPushButton::clicked, this, &StatisticsScreen::countAndPrint);
    connect(quit, &QPushButton::clicked, this, &QDialog::close);
    finishSetup(clientWidthTwips, clientHeightTwips);
}

void StatisticsScreen::appendTicked(Statement &statement, const QCheckBox *box, const QString &piece,
                                    const QVariantList &values)
{
    if (box->isChecked())
        statement.append(piece, values);
}

void StatisticsScreen::countAndPrint()
{
    // Inputs are kept after a database error, so the user can correct them and try again.
    if (printSelection(m_recordset, selection(), m_report, this))
        clearInputs();
}

void StatisticsScreen::clearInputs()
{
    for (QLineEdit *input : m_inputs)
        input->clear();
}

} // namespace reports
