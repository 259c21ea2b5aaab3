#include "support/buildtree.h"

#include "engine/modules.h"
#include "records/upgrades.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

void useBuildTree()
{
    modules::useFolder(QStringLiteral(MORVANE_BUILD_DIR));
}

// Before main(): modules the test itself loads come from the build tree too.
Q_CONSTRUCTOR_FUNCTION(useBuildTree)

// Before main(), as the program at its start: databases are brought up to date with the
// records' part of each step.
void installUpgrades()
{
    upgrades::install();
}
Q_CONSTRUCTOR_FUNCTION(installUpgrades)

ModuleMissing::ModuleMissing(const QString &file)
{
    // The others are the build tree's, linked: a module loaded already is the same one again.
    const QDir built(QStringLiteral(MORVANE_BUILD_DIR));
    const QFileInfoList parts =
        built.entryInfoList({QStringLiteral("libmorvane_*.so"), QStringLiteral("morvane-*")}, QDir::Files);
    for (const QFileInfo &part : parts) {
        if (part.fileName() != file)
            QFile::link(part.absoluteFilePath(), QDir(m_folder.path()).filePath(part.fileName()));
    }
    modules::useFolder(m_folder.path());
}

ModuleMissing::~ModuleMissing()
{
    useBuildTree();
}

ModuleCut::ModuleCut(const QString &file, qint64 size) :
    ModuleMissing(file), m_path(QDir(folder()).filePath(file))
{
    QFile built(QDir(QStringLiteral(MORVANE_BUILD_DIR)).filePath(file));
    QFile cut(m_path);
    if (!built.open(QIODevice::ReadOnly) || !cut.open(QIODevice::WriteOnly))
        qFatal("cannot copy %s", qPrintable(built.fileName()));
    cut.write(built.read(size < 0 ? built.size() + size : size));
    cut.setPermissions(built.permissions());
}
