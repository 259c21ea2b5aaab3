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

struct LaidOutReport
{
    QString name;
    QString windowCaption;
    QSize paper;         // twips
    int pageFooterTop = 0; // nothing but the page footer starts at or below this line
    QList<LaidOutPage> pages;

    int pageCount() const { return int(pages.size()); }
};

// Paper sizes in twips.
QSize a4Paper();

// Report header once; then page by page the page header, as many detail bands as fit
// above the page footer, and the page footer; after the last row the report footer. A
// band that does not fit starts a new page. With no rows, a line saying so stands where
// the first detail band would.
LaidOutReport layoutReport(const ReportDefinition &definition, const RowSet &rows, QSize paper);

// A field value as a report prints it: dates yyyy-MM-dd, an empty field as nothing.
QString printedText(const QVariant &value);

} // namespace reports
