#pragma once

#include <QTemporaryDir>

// Test programs find the program's modules and helper programs in the build tree
// (buildtree.cpp, linked into every one of them before it starts).
void useBuildTree();

// While it lives, the program finds its modules and helper programs, all but `file`
// ("libmorvane_sheets.so"), as on a PC where that one was not installed.
class ModuleMissing
{
public:
    explicit ModuleMissing(const QString &file);
    ~ModuleMissing();
    ModuleMissing(const ModuleMissing &) = delete;
    ModuleMissing &operator=(const ModuleMissing &) = delete;

    // The folder looked in.
    QString folder() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
};
