/*
 * Creates the progress dialog lazily: advance shows nothing until `done` reaches m_showFrom, then
 * builds a window-modal QProgressDialog, and on every call sets its label and value, runs pending
 * events and reports whether the user cancelled. restart changes the total and the threshold, and
 * rescales a dialog already shown.
 */
#include "ui/progresswindow.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include <algorithm>
#include <climits>

namespace ui {

ProgressWindow::ProgressWindow(QWidget *parent, const QString &title, qint64 total, qint64 showFrom,
                               const QString &objectName) :
    m_parent(parent), m_title(title), m_objectName(objectName), m_total(total), m_showFrom(showFrom)
{
}

ProgressWindow::~ProgressWindow() = default;

void ProgressWindow::restart(qint64 total, qint64 showFrom)
{
    m_total = total;
    m_showFrom = showFrom;
    // The range is clamped to INT_MAX because QProgressDialog takes int; a total of 0 gives the
    // range 0..0, which the bar shows as busy.
    if (m_dialog)
        m_dialog->setRange(0, int(std::min<qint64>(total, INT_MAX)));
}

bool ProgressWindow::advance(const QString &label, qint64 done)
{
    if (!m_dialog) {
        if (done < m_showFrom)
            return true;
        m_dialog = std::make_unique<QProgressDialog>(label, QStringLiteral("取消"), 0,
                                                     int(std::min<qint64>(m_total, INT_MAX)), m_parent);
        m_dialog->setObjectName(m_objectName);
        m_dialog->setWindowTitle(m_title);
        m_dialog->setWindowModality(Qt::WindowModal);
        // The showFrom threshold already decides when the dialog appears, so it shows at once;
        // without auto reset or close, reaching the maximum does not hide it before the work ends.
        m_dialog->setMinimumDuration(0);
        m_dialog->setAutoReset(false);
        m_dialog->setAutoClose(false);
        m_dialog->show();
    }
    m_dialog->setLabelText(label);
    // `done` is capped at the total, so with total 500 and done 620 the bar shows 500; with an
    // unknown total the value stays 0.
    m_dialog->setValue(int(std::min<qint64>(m_total > 0 ? std::min(done, m_total) : 0, INT_MAX)));
    // The window answers the user (and repaints) while the work goes on.
    QCoreApplication::processEvents();
    return !m_dialog->wasCanceled();
}

} // namespace ui
