#pragma once

#include "reports/reportlayout.h"
#include "reports/reportpreview.h"

// Stands in for the preview window while it lives: keeps each report that would have
// been shown, with its rows and its layout on A4 paper.
class FakeViewer : public reports::ReportViewer
{
public:
    struct Shown
    {
        QString report;
        reports::RowSet rows;
        reports::LaidOutReport layout;
    };

    FakeViewer() { reports::installViewer(this); }
    ~FakeViewer() override { reports::installViewer(nullptr); }

    void show(const reports::ReportDefinition &definition, const reports::RowSet &rows, QWidget *) override
    {
        m_shown.append({definition.name, rows, reports::layoutReport(definition, rows, reports::a4Paper())});
    }

    const QList<Shown> &shown() const { return m_shown; }
    Shown last() const { return m_shown.value(m_shown.size() - 1); }

private:
    QList<Shown> m_shown;
};
