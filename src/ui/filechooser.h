#pragma once

#include <QString>

class QWidget;

// The file dialogs of exports and imports go through the installed chooser, so tests can
// give the file names a user would have chosen.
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
