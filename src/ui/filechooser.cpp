#include "ui/filechooser.h"

#include "ui/screen.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

namespace ui {

namespace {

// The file dialogs, opening in the folder the last file was chosen in during this run.
class DialogChooser : public FileChooser
{
public:
    QString saveFile(QWidget *parent, const QString &title, const QString &suggestedName, const QString &filter,
                     const QString &suffix) override
    {
        QFileDialog dialog(parent, title, QDir(m_folder).filePath(suggestedName), filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // The suffix is added before the dialog checks for an existing file, so replacing one is asked.
        dialog.setDefaultSuffix(suffix);
        return chosen(dialog);
    }

    QString openFile(QWidget *parent, const QString &title, const QString &filter) override
    {
        QFileDialog dialog(parent, title, m_folder, filter);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        return chosen(dialog);
    }

private:
    QString chosen(QFileDialog &dialog)
    {
        // Wide enough for the size and type columns of long Chinese file names.
        dialog.resize(dialog.sizeHint().expandedTo(QSize(twips(11700), twips(7200))));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        const QString path = dialog.selectedFiles().first();
        m_folder = QFileInfo(path).absolutePath();
        return path;
    }

    QString m_folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
};

FileChooser *installed = nullptr;

} // namespace

void installFileChooser(FileChooser *chooser)
{
    installed = chooser;
}

FileChooser &fileChooser()
{
    static DialogChooser dialogs;
    return installed ? *installed : dialogs;
}

} // namespace ui
