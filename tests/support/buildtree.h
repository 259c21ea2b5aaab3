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
    virtual ~ModuleMissing();
    ModuleMissing(const ModuleMissing &) = delete;
    ModuleMissing &operator=(const ModuleMissing &) = delete;

    // The folder looked in.
    QString folder() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
};

// While it lives, the program finds its modules and helper programs, but `file` cut short as
// a failed copy or a full disk leaves it: its first `size` bytes, or with a negative `size`
// all but its last -`size` bytes.
class ModuleCut : public ModuleMissing
{
public:
    ModuleCut(const QString &file, qint64 size);

    // The cut file.
    QString path() const { return m_path; }

private:
    QString m_path;
};
