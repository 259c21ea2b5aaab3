#pragma once

#include <QTemporaryDir>

// Test programs find the program's modules and helper programs in the build tree
// (buildtree.cpp, linked into every one of them before it starts).
void useBuildTree();

// While it lives, the program finds none of its modules and helper programs, as on a PC where
// they were not installed.
class ModulesMissing
{
public:
    ModulesMissing();
    ~ModulesMissing();
    ModulesMissing(const ModulesMissing &) = delete;
    ModulesMissing &operator=(const ModulesMissing &) = delete;

    // The empty folder looked in.
    QString folder() const { return m_empty.path(); }

private:
    QTemporaryDir m_empty;
};
