// Report layouts of random definitions and rows: whatever the bands, boxes and rows, the
// pages must keep the layout's promises.
#include "reports/reportlayout.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>

using namespace reports;

namespace {

const QStringList Fields{"学号", "姓名", "年级", "专业", "备注", "科目分数"};

// The page is reported 1-based. abort() makes libFuzzer keep the input as a crash.
void require(bool holds, const char *promise, int page)
{
    if (holds)
        return;
    std::fprintf(stderr, "page %d: %s\n", page + 1, promise);
    std::abort();
}

// A box's top lies within the band and its height within what remains below that top. With a band
// height of 100 and a top of 70, the box is 0 to 30 high. Left and width are not bounded by the
// report width.
Band band(FuzzedDataProvider &data, int maxHeight)
{
    Band band;
    band.height = data.ConsumeIntegralInRange(0, maxHeight);
    for (int n = data.ConsumeIntegralInRange(0, 5); n > 0; --n) {
        Box box;
        box.left = data.ConsumeIntegralInRange(0, 12000);
        box.width = data.ConsumeIntegralInRange(0, 12000);
        box.top = data.ConsumeIntegralInRange(0, band.height);
        box.height = data.ConsumeIntegralInRange(0, band.height - box.top);
        if (data.ConsumeBool())
            box.field = data.ConsumeBool() ? Fields.value(data.ConsumeIntegralInRange(0, int(Fields.size()) - 1))
                                           : QStringLiteral("不存在");
        else
            box.caption = QString::fromUtf8(QByteArray::fromStdString(data.ConsumeRandomLengthString(20)));
        band.boxes << box;
    }
    return band;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    FuzzedDataProvider data(bytes, size);
    ReportDefinition d;
    d.name = QStringLiteral("Dat_Fuzz");
    d.leftMargin = data.ConsumeIntegralInRange(0, 3000);
    d.rightMargin = data.ConsumeIntegralInRange(0, 3000);
    d.topMargin = data.ConsumeIntegralInRange(0, 3000);
    d.bottomMargin = data.ConsumeIntegralInRange(0, 3000);
    d.reportWidth = data.ConsumeIntegralInRange(0, 12000);
    d.reportHeader = band(data, 6000);
    d.pageHeader = band(data, 6000);
    // The detail band is either at most 600 high or up to 20000, which can be taller than the room
    // between page header and footer.
    d.detail = band(data, data.ConsumeBool() ? 600 : 20000);
    d.pageFooter = band(data, 6000);
    d.reportFooter = band(data, 6000);
    const QSize paper = data.ConsumeBool() ? a4Paper()
                                           : QSize(data.ConsumeIntegralInRange(1000, 20000),
                                                   data.ConsumeIntegralInRange(1000, 30000));

    RowSet rows;
    // Between 0 and all 6 fields are used; with 0, every row is an empty value list.
    rows.fields = Fields.mid(0, data.ConsumeIntegralInRange(0, int(Fields.size())));
    const int rowCount = data.ConsumeIntegralInRange(0, 3000);
    const QString value = QString::fromUtf8(QByteArray::fromStdString(data.ConsumeRandomLengthString(30)));
    for (int r = 0; r < rowCount; ++r) {
        QVariantList values;
        for (int c = 0; c < rows.fields.size(); ++c)
            values << (c == 0 ? QVariant(QString::number(r)) : QVariant(value));
        rows.append(values);
    }

    const LaidOutReport report = layoutReport(d, rows, paper);
    // On a custom 20000-high paper with a bottom margin of 1000 and a 500-high footer, the footer
    // must start at 18500.
    const int footerTop = paper.height() - d.bottomMargin - d.pageFooter.height;
    require(report.pageFooterTop == footerTop, "the page footer stands at the bottom margin", 0);
    require(report.pageCount() >= 1, "zero rows still give a page", 0);
    // Every page but a last one for the report footer holds a row or the line saying there are none.
    require(report.pageCount() <= qMax(rowCount, 1) + 1, "no page without rows", 0);
    // Indexes -1 and pageCount() lie outside the report and must come back with no bands.
    require(report.page(-1).bands.isEmpty() && report.page(report.pageCount()).bands.isEmpty(),
            "no page outside the report", 0);

    int nextRow = 0;
    int reportFooters = 0;
    for (int p = 0; p < report.pageCount(); ++p) {
        const LaidOutPage page = report.page(p);
        // b is the page header's index: 1 on page one, after the report header, and 0 on every
        // other page.
        int b = 0;
        if (p == 0) {
            require(page.bands.value(0).kind == BandKind::ReportHeader && page.bands.value(0).top == d.topMargin,
                    "the report header opens page one", p);
            b = 1;
        }
        // Requiring more than b+1 bands means the page has at least its page header and the page
        // footer.
        require(page.bands.size() > b + 1 && page.bands.at(b).kind == BandKind::PageHeader,
                "the page header opens every page", p);
        require(page.bands.last().kind == BandKind::PageFooter && page.bands.last().top == footerTop,
                "the page footer closes every page", p);
        // Exempting the first band lets a single band taller than the free space still be placed
        // instead of being pushed from page to page.
        const int firstBody = b + 1; // the first band below the headers may be any height
        // The loop skips index 0, which has no band before it, and the last band. The page footer
        // sits at footerTop rather than following the band above it.
        for (int i = 1; i < page.bands.size() - 1; ++i) {
            const PlacedBand &before = page.bands.at(i - 1);
            const PlacedBand &band = page.bands.at(i);
            require(band.top == before.top + before.height, "bands follow each other", p);
            require(band.kind != BandKind::ReportHeader && band.kind != BandKind::PageFooter, "one header, one footer", p);
            if (i > firstBody)
                require(band.top + band.height <= footerTop, "nothing below the headers runs into the page footer", p);
            if (band.kind == BandKind::Detail) {
                // nextRow is kept across pages, so rows must carry on from one page to the next
                // without a gap or a repeat.
                require(band.row == nextRow, "every row once and in order", p);
                ++nextRow;
            }
            if (band.kind == BandKind::NoRows)
                require(p == 0 && rowCount == 0 && i == firstBody, "the no-rows line only for no rows", p);
            if (band.kind == BandKind::ReportFooter) {
                ++reportFooters;
                // The report footer must be the second-to-last band of the last page, just above
                // the page footer, and come only after every row.
                require(p == report.pageCount() - 1 && i == page.bands.size() - 2 && nextRow == rowCount,
                        "the report footer after the last row, on the last page", p);
            }
        }
        // Every page except the last must break after a row or after the no-rows line, never after
        // a header alone.
        if (p < report.pageCount() - 1)
            require(page.bands.at(page.bands.size() - 2).kind == BandKind::Detail
                        || page.bands.at(page.bands.size() - 2).kind == BandKind::NoRows,
                    "a page ends with a row unless it is the last", p);
        // A detail item must lie on this page, in the detail band of the same row. Only its top
        // edge is checked against that band.
        for (const TextItem &item : page.items) {
            if (item.band != BandKind::Detail)
                continue;
            bool inItsBand = false;
            for (const PlacedBand &band : page.bands)
                inItsBand |= band.kind == BandKind::Detail && band.row == item.row && item.rect.top() >= band.top;
            require(inItsBand, "a row's text stands in its band", p);
        }
    }
    // Checked after the loop, so rows that were never placed on any page are caught too.
    require(nextRow == rowCount, "every row printed", report.pageCount() - 1);
    require(reportFooters == 1, "one report footer", report.pageCount() - 1);
    return 0;
}
