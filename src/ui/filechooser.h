#pragma once

#include <QString>

class QWidget;

// Every file dialog (exports, imports, backup and restore, the database settings) goes
// through the installed chooser, so tests can give the file names a user would have chosen.
namespace ui {

class FileChooser
{
public:
    virtual ~FileChooser() = default;
    // A file to write; replacing an existing one was confirmed. "" when cancelled.
    virtual QString saveFile(QWidget *parent, const QString &title, const QString &suggestedName,
                             const QString &filter, const QString &suffix) = 0;
    // An existing file to read. "" when cancelled.
    virtual QString openFile(QWidget *parent, const QString &title, const QString &filter) = 0;
};

// Installs `chooser` (not owned); nullptr restores the file dialogs.
void installFileChooser(FileChooser *chooser);
FileChooser &fileChooser();

} // namespace ui
