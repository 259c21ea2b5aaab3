#include "reports/reportlayout.h"

#include "engine/dialect.h"

#include <QPageSize>

#include <limits>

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

} // namespace

LaidOutReport::LaidOutReport(ReportDefinition definition, RowSet rows, QSize paper)
    : name(definition.name), windowCaption(definition.windowCaption), paper(paper),
      pageFooterTop(paper.height() - definition.bottomMargin - definition.pageFooter.height),
      m_def(std::move(definition)), m_rows(std::move(rows))
{
    // Each box's field is looked up once, not once per row.
    for (const Box &box : m_def.detail.boxes)
        m_columns << int(m_rows.fields.indexOf(box.field));

    const int detail = m_def.detail.height;
    // Rows that fit from `top` down to the page footer; at least one, since a page holding
    // only its headers takes any band.
    const auto rowsFrom = [&](int top) {
        if (detail <= 0)
            return top <= pageFooterTop ? std::numeric_limits<int>::max() : 1;
        return qMax(1, (pageFooterTop - top) / detail);
    };
    const int firstTop = m_def.topMargin + m_def.reportHeader.height + m_def.pageHeader.height;
    const int laterTop = m_def.topMargin + m_def.pageHeader.height;
    m_firstPageRows = rowsFrom(firstTop);
    m_pageRows = rowsFrom(laterTop);

    if (!m_def.groups.isEmpty()) {
        for (const Group &group : m_def.groups)
            m_groupColumns << int(m_rows.fields.indexOf(group.field));
        if (!m_rows.isEmpty()) {
            paginateGroups(firstTop, laterTop);
            return;
        }
    }

    const int total = m_rows.size();
    int rowPages = 1;
    if (total > m_firstPageRows)
        rowPages += int((qint64(total - m_firstPageRows) + m_pageRows - 1) / m_pageRows);
    // The report footer follows the last row (or the line saying there are none), or opens
    // a page of its own when it does not fit below it.
    const int lastTop = rowPages == 1 ? firstTop : laterTop;
    const int bands = total == 0 ? 1 : rowsOn(rowPages - 1);
    const qint64 end = lastTop + qint64(bands) * qMax(detail, 0);
    m_pageCount = rowPages + (end + m_def.reportFooter.height <= pageFooterTop ? 0 : 1);
}

int LaidOutReport::footersAfter(int row) const
{
    const int levels = int(m_def.groups.size());
    if (levels == 0)
        return 0;
    if (row >= m_rows.size() - 1)
        return levels;
    if (!m_rows.groupEnds.isEmpty())
        return qMin(levels, m_rows.groupEnds.value(row, 0));
    for (int level = 0; level < levels; ++level) {
        const int column = m_groupColumns.at(level);
        if (m_rows.text(row, column) != m_rows.text(row + 1, column))
            return levels - level;
    }
    return 0;
}

const Band &LaidOutReport::bandOf(int part) const
{
    return part == 0 ? m_def.detail : m_def.groups.at(m_def.groups.size() - part).footer;
}

// With groups the bands that show rows differ in height, so the pages are found by placing
// every band once; a page then remembers where it starts.
void LaidOutReport::paginateGroups(int firstTop, int laterTop)
{
    m_starts = {Start{}};
    int y = firstTop;
    bool pageHoldsBands = false;
    for (int row = 0; row < m_rows.size(); ++row) {
        const int footers = footersAfter(row);
        for (int part = 0; part <= footers; ++part) {
            const int height = qMax(bandOf(part).height, 0);
            if (pageHoldsBands && y + height > pageFooterTop) {
                m_starts.append({row, part});
                y = laterTop;
            }
            y += height;
            pageHoldsBands = true;
        }
    }
    m_pageCount = int(m_starts.size()) + (y + m_def.reportFooter.height <= pageFooterTop ? 0 : 1);
}

int LaidOutReport::firstRowOf(int page) const
{
    if (page == 0)
        return 0;
    return int(qMin<qint64>(m_rows.size(), m_firstPageRows + qint64(page - 1) * m_pageRows));
}

int LaidOutReport::rowsOn(int page) const
{
    const qint64 room = page == 0 ? m_firstPageRows : m_pageRows;
    return int(qBound(qint64(0), qint64(m_rows.size() - firstRowOf(page)), room));
}

// A field's text runs up to a small gap before the next box to its right in the band (the
// report's right edge for the last one): a long value uses free room but never touches the
// next column.
int LaidOutReport::fitWidth(const Band &band, const Box &box) const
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

void LaidOutReport::place(LaidOutPage &page, int &y, BandKind kind, const Band &band, int row) const
{
    page.bands.append({kind, y, band.height, row});
    for (int i = 0; i < band.boxes.size(); ++i) {
        const Box &box = band.boxes.at(i);
        QString text = box.caption;
        if (box.isBound() && kind == BandKind::Detail)
            text = m_rows.text(row, m_columns.value(i, -1));
        else if (box.isBound() && row >= 0)
            text = m_rows.text(row, int(m_rows.fields.indexOf(box.field)));
        if (text.isEmpty())
            continue;
        const QRect rect(m_def.leftMargin + box.left, y + box.top, box.width, box.height);
        page.items.append({rect, text, box.font, box.alignment, kind, row, fitWidth(band, box)});
    }
    y += band.height;
}

LaidOutPage LaidOutReport::page(int index) const
{
    LaidOutPage page;
    if (index < 0 || index >= m_pageCount)
        return page;
    int y = m_def.topMargin;
    if (index == 0)
        place(page, y, BandKind::ReportHeader, m_def.reportHeader);
    place(page, y, BandKind::PageHeader, m_def.pageHeader);
    if (index == 0 && m_rows.isEmpty()) {
        const int height = m_def.detail.height;
        page.bands.append({BandKind::NoRows, y, height, -1});
        const QRect rect(m_def.leftMargin, y, m_def.reportWidth, height);
        page.items.append({rect, NoRowsText, ReportFont, Qt::AlignLeft | Qt::AlignTop, BandKind::NoRows, -1, 0});
        y += height;
    }
    if (!m_starts.isEmpty()) {
        // The bands from this page's start to the next page's.
        const Start end = index + 1 < m_starts.size() ? m_starts.at(index + 1) : Start{m_rows.size(), 0};
        if (index < m_starts.size()) {
            for (Start at = m_starts.at(index); at.row < end.row || (at.row == end.row && at.part < end.part);) {
                place(page, y, at.part == 0 ? BandKind::Detail : BandKind::GroupFooter, bandOf(at.part), at.row);
                if (at.part < footersAfter(at.row))
                    ++at.part;
                else
                    at = {at.row + 1, 0};
            }
        }
    } else {
        const int first = firstRowOf(index);
        const int count = rowsOn(index);
        for (int row = first; row < first + count; ++row)
            place(page, y, BandKind::Detail, m_def.detail, row);
    }
    if (index == m_pageCount - 1)
        place(page, y, BandKind::ReportFooter, m_def.reportFooter, m_rows.size() - 1);
    int footerTop = pageFooterTop;
    place(page, footerTop, BandKind::PageFooter, m_def.pageFooter);
    return page;
}

LaidOutReport layoutReport(const ReportDefinition &definition, const RowSet &rows, QSize paper)
{
    return LaidOutReport(definition, rows, paper);
}

} // namespace reports
