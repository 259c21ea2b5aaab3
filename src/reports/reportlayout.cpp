#include "reports/reportlayout.h"

#include "data/dialect.h"

#include <QPageSize>

namespace reports {

QSize a4Paper()
{
    const QSizeF points = QPageSize(QPageSize::A4).definitionSize(); // millimetres
    // 1 mm = 1440 / 25.4 twips
    return QSize(qRound(points.width() * 1440 / 25.4), qRound(points.height() * 1440 / 25.4));
}

QString printedText(const QVariant &value)
{
    return dialect::displayText(value);
}

namespace {

constexpr int ColumnGap = 60; // twips, about a third of a character of the report font

class Layout
{
public:
    Layout(const ReportDefinition &definition, const RowSet &rows, QSize paper)
        : m_def(definition), m_rows(rows)
    {
        m_report.name = definition.name;
        m_report.windowCaption = definition.windowCaption;
        m_report.paper = paper;
        m_report.pageFooterTop = paper.height() - definition.bottomMargin - definition.pageFooter.height;
        // Each box's field is looked up once, not once per row.
        for (const Box &box : definition.detail.boxes)
            m_columns << int(rows.fields.indexOf(box.field));
    }

    // A field's text runs up to a small gap before the next box to its right in the band (the
    // report's right edge for the last one): a long value uses free room but never touches
    // the next column.
    int fitWidth(const Band &band, const Box &box) const
    {
        if (!box.isBound())
            return 0;
        int right = qMax(m_def.reportWidth, box.left + box.width);
        for (const Box &other : band.boxes) {
            const bool besideIt = other.top < box.top + box.height && box.top < other.top + other.height;
            if (besideIt && other.left > box.left)
                right = qMin(right, other.left - ColumnGap);
        }
        return right - box.left;
    }

    LaidOutReport run()
    {
        startPage();
        place(BandKind::ReportHeader, m_def.reportHeader);
        place(BandKind::PageHeader, m_def.pageHeader);
        if (m_rows.isEmpty())
            placeNoRowsLine();
        for (int row = 0; row < m_rows.size(); ++row) {
            if (!fits(m_def.detail.height))
                nextPage();
            place(BandKind::Detail, m_def.detail, row);
        }
        if (!fits(m_def.reportFooter.height))
            nextPage();
        place(BandKind::ReportFooter, m_def.reportFooter);
        finishPage();
        return std::move(m_report);
    }

private:
    void startPage()
    {
        m_report.pages.append(LaidOutPage{});
        m_y = m_def.topMargin;
        m_fresh = true;
    }

    void finishPage()
    {
        LaidOutPage &page = m_report.pages.last();
        const int top = m_report.pageFooterTop;
        page.bands.append({BandKind::PageFooter, top, m_def.pageFooter.height, -1});
        for (const Box &box : m_def.pageFooter.boxes)
            page.items.append(item(m_def.pageFooter, box, top, box.caption, BandKind::PageFooter, -1));
    }

    void nextPage()
    {
        finishPage();
        startPage();
        place(BandKind::PageHeader, m_def.pageHeader);
        m_fresh = true; // a page holding only its header takes any band, so paging ends
    }

    // A band fits when it ends at or above the page footer; on a page that holds
    // nothing but its header everything fits, else a band taller than the page would
    // open new pages for ever.
    bool fits(int height) const { return m_fresh || m_y + height <= m_report.pageFooterTop; }

    void place(BandKind kind, const Band &band, int row = -1)
    {
        LaidOutPage &page = m_report.pages.last();
        page.bands.append({kind, m_y, band.height, row});
        for (int i = 0; i < band.boxes.size(); ++i) {
            const Box &box = band.boxes.at(i);
            QString text = box.caption;
            if (box.isBound()) {
                const int column = kind == BandKind::Detail ? m_columns.value(i, -1) : -1;
                text = column >= 0 ? printedText(m_rows.rows.at(row).value(column)) : QString();
            }
            if (!text.isEmpty())
                page.items.append(item(band, box, m_y, text, kind, row));
        }
        m_y += band.height;
        if (kind != BandKind::PageHeader && kind != BandKind::ReportHeader)
            m_fresh = false;
    }

    void placeNoRowsLine()
    {
        LaidOutPage &page = m_report.pages.last();
        const int height = m_def.detail.height;
        page.bands.append({BandKind::NoRows, m_y, height, -1});
        const QRect rect(m_def.leftMargin, m_y, m_def.reportWidth, height);
        page.items.append({rect, NoRowsText, ReportFont, Qt::AlignLeft | Qt::AlignTop, BandKind::NoRows, -1, 0});
        m_y += height;
        m_fresh = false;
    }

    TextItem item(const Band &band, const Box &box, int bandTop, const QString &text, BandKind kind, int row) const
    {
        const QRect rect(m_def.leftMargin + box.left, bandTop + box.top, box.width, box.height);
        return {rect, text, box.font, box.alignment, kind, row, fitWidth(band, box)};
    }

    const ReportDefinition &m_def;
    const RowSet &m_rows;
    QList<int> m_columns;
    LaidOutReport m_report;
    int m_y = 0;
    bool m_fresh = true;
};

} // namespace

LaidOutReport layoutReport(const ReportDefinition &definition, const RowSet &rows, QSize paper)
{
    return Layout(definition, rows, paper).run();
}

} // namespace reports
