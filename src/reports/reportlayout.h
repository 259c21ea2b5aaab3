#pragma once

#include "reports/reportdefinition.h"
#include "reports/rowset.h"

#include <QList>
#include <QRect>
#include <QSize>

// The layout step: a definition and its rows become pages of positioned text. Pure
// code; nothing here paints or measures.
namespace reports {

// Everything positioned is in twips from the top-left corner of the paper.
struct TextItem
{
    QRect rect;
    QString text;
    FontSpec font;
    Qt::Alignment alignment;
    BandKind band;
    int row = -1;     // the detail row the item shows; -1 outside the detail band
    int fitWidth = 0; // a field value is cut (between characters) to this width, which
                      // ends at the next column; 0 for captions, which are drawn whole
};

struct PlacedBand
{
    BandKind kind;
    int top = 0;
    int height = 0;
    int row = -1;
};

struct LaidOutPage
{
    QList<PlacedBand> bands;
    QList<TextItem> items;
};

// A report laid out on paper. Every band has a fixed height, so which rows stand on which
// page is arithmetic: the pages are counted at once and a page is positioned only when it is
// asked for, whatever the number of rows. The report keeps its definition and rows (the rows
// share the storage of the RowSet they came from).
class LaidOutReport
{
public:
    LaidOutReport() = default;
    LaidOutReport(ReportDefinition definition, RowSet rows, QSize paper);

    QString name;
    QString windowCaption;
    QSize paper;           // twips
    int pageFooterTop = 0; // nothing but the page footer starts at or below this line

    int pageCount() const { return m_pageCount; }
    // The bands and text items of page `index` (0-based).
    LaidOutPage page(int index) const;
    const RowSet &rows() const { return m_rows; }

private:
    // Where a page starts among the bands that show rows: a row's detail band (part 0) or
    // the part-th group footer after it.
    struct Start
    {
        int row = 0;
        int part = 0;
    };

    int firstRowOf(int page) const;
    int rowsOn(int page) const;
    // The group footers that follow `row`: every group whose value changes after it.
    int footersAfter(int row) const;
    const Band &bandOf(int part) const;
    void paginateGroups(int firstTop, int laterTop);
    int fitWidth(const Band &band, const Box &box) const;
    void place(LaidOutPage &page, int &y, BandKind kind, const Band &band, int row = -1) const;

    ReportDefinition m_def;
    RowSet m_rows;
    QList<int> m_columns; // the row column of each detail box, -1 for none
    int m_firstPageRows = 0; // rows that fit below the report and page headers of page one
    int m_pageRows = 0; // rows on every later page
    int m_pageCount = 1;
    QList<int> m_groupColumns; // the row column of each group's field
    QList<Start> m_starts; // with groups: where each page of rows starts
};

// Paper sizes in twips.
QSize a4Paper();

// Report header once; then page by page the page header, as many detail bands as fit
// above the page footer, and the page footer; after the last row the report footer. A
// band that does not fit starts a new page; a page that holds only its headers takes any
// band, so paging ends. With no rows, a line saying so stands where the first detail band
// would. Group footers are bands like the others: each follows its group's last row, and
// one that does not fit starts a new page.
LaidOutReport layoutReport(const ReportDefinition &definition, const RowSet &rows, QSize paper);

// A field value as a report prints it: dates yyyy-MM-dd, an empty field as nothing.
QString printedText(const QVariant &value);

} // namespace reports
