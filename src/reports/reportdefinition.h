#pragma once

#include <QList>
#include <QString>
#include <Qt>

// What a banded report is made of. All lengths are twips (1/1440 inch); a box's left
// edge counts from the left margin and its top from the top of its band.
namespace reports {

struct FontSpec
{
    QString family = QStringLiteral("宋体");
    double pointSize = 9;
    bool bold = false;

    bool operator==(const FontSpec &) const = default;
};

// The report font, and the font of the titles.
inline const FontSpec ReportFont{QStringLiteral("宋体"), 9, false};
inline const FontSpec TitleFont{QStringLiteral("宋体"), 18, true};

// A label shows its caption; a text box shows the value of its bound field.
struct Box
{
    QString name;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    QString caption;
    QString field;
    FontSpec font = ReportFont;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;

    bool isBound() const { return !field.isEmpty(); }
};

struct Band
{
    QString section; // the band's section name, for reading the definition
    int height = 0;
    QList<Box> boxes;
};

enum class BandKind { ReportHeader, PageHeader, Detail, GroupFooter, PageFooter, ReportFooter, NoRows };

// Rows in the order of `field` form groups of equal values; after a group's last row its
// footer follows, the innermost group's first. A footer's bound boxes show the fields of
// the group's last row (the row source puts a group's totals there).
struct Group
{
    QString field;
    Band footer;
};

struct ReportDefinition
{
    QString name;          // the report and its data member, e.g. "Dat_Class"
    QString windowCaption; // caption of the preview window
    int windowWidth = 0;   // preview window client area
    int windowHeight = 0;
    int reportWidth = 0;
    int leftMargin = 1440;
    int rightMargin = 1440;
    int topMargin = 1440;
    int bottomMargin = 1440;
    Band reportHeader;
    Band pageHeader;
    Band detail;
    Band pageFooter;
    // Its bound boxes show the fields of the last row.
    Band reportFooter;
    QList<Group> groups; // outermost first
};

// The line shown under the captions when a selection has no rows.
inline const QString NoRowsText = QStringLiteral("没有符合条件的记录");

} // namespace reports
