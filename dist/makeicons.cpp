// Build tool: writes the program's icon, as the program itself draws it, into the files an
// icon theme takes: morvane_icons FOLDER NAME SIZE... makes FOLDER/scalable/apps/NAME.svg and
// FOLDER/SIZExSIZE/apps/NAME.png for each SIZE.
#include "app/artwork.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <cstdio>

namespace {

// The generator's size and view box both use this value, so the SVG's coordinates equal a
// 256-pixel drawing and scale freely from there.
constexpr int SvgSize = 256;

// Builds THEME/SIZE/apps and creates any missing folders. mkpath's result is not checked, so a
// folder that cannot be made shows up later as a failed write of that file.
QString fileIn(const QDir &theme, const QString &size, const QString &fileName)
{
    const QString folder = theme.filePath(size + QStringLiteral("/apps"));
    QDir().mkpath(folder);
    return QDir(folder).filePath(fileName);
}

bool writeSvg(const QString &path)
{
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(QSize(SvgSize, SvgSize));
    svg.setViewBox(QRect(0, 0, SvgSize, SvgSize));
    svg.setTitle(QStringLiteral("Morvane"));
    QPainter painter;
    // A painter that cannot begin or end on the generator counts as a failed write of the SVG.
    if (!painter.begin(&svg))
        return false;
    artwork::paintIcon(painter, SvgSize);
    return painter.end();
}

bool writePng(const QString &path, int size)
{
    // The premultiplied ARGB image is filled transparent first, so everything outside the shield
    // stays see-through in the PNG.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        artwork::paintIcon(painter, size);
    }
    return image.save(path, "PNG");
}

} // namespace

int main(int argc, char *argv[])
{
    // Drawing needs no display: the build machine may have none.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // At least one SIZE is required. Each one must read as an integer from 1 to 1024, so
    // "morvane_icons d n 32 x" prints the usage and exits with 2.
    bool valid = arguments.size() >= 4;
    QList<int> sizes;
    for (const QString &argument : arguments.mid(3)) {
        bool number = false;
        sizes << argument.toInt(&number);
        valid = valid && number && sizes.last() >= 1 && sizes.last() <= 1024;
    }
    if (!valid) {
        std::fputs("usage: morvane_icons FOLDER NAME SIZE...\n", stderr);
        return 2;
    }
    const QDir theme(arguments.at(1));
    const QString name = arguments.at(2);

    // Every file is still attempted after a failure. The failed paths are reported together, and
    // any failure gives exit status 1.
    QStringList failed;
    const QString svg = fileIn(theme, QStringLiteral("scalable"), name + QStringLiteral(".svg"));
    if (!writeSvg(svg))
        failed << svg;
    for (const int size : sizes) {
        const QString png = fileIn(theme, QStringLiteral("%1x%1").arg(size), name + QStringLiteral(".png"));
        if (!writePng(png, size))
            failed << png;
    }
    for (const QString &path : failed)
        std::fprintf(stderr, "morvane_icons: cannot write %s\n", qPrintable(path));
    return failed.isEmpty() ? 0 : 1;
}
