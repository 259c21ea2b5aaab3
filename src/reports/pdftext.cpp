/*
 * Repairs a PDF file through the separately loaded PDF text module. The whole input is read into
 * memory and handed to the module, whose output goes into a QSaveFile, so `outPath` is replaced
 * only on a successful commit. Every failure goes through `fail`, which fills `error` only when it
 * is non-null.
 */
#include "reports/pdftext.h"

#include "engine/files.h"
#include "engine/modules.h"
#include "reports/pdftextmodule.h"

#include <QFile>
#include <QSaveFile>

namespace reports {

bool repairTextLayer(const QString &inPath, const QString &outPath, QString *error)
{
    auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };

    QString reason;
    const PdfTextModule *module = modules::load<PdfTextModule>(&reason);
    if (!module)
        return fail(reason);

    // Read whole: libqpdf reading a file seeks by system call for every object it parses.
    QFile input(inPath);
    if (!input.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("无法读取PDF文件（%1）").arg(files::failureOf(input)));
    const QByteArray bytes = input.readAll();
    // readAll can return short on a read error, so the device's error state is checked rather than
    // the byte count.
    if (input.error() != QFileDevice::NoError)
        return fail(QStringLiteral("无法读取PDF文件（%1）").arg(files::failureOf(input)));
    input.close();

    QSaveFile file(outPath);
    if (!file.open(QIODevice::WriteOnly))
        return fail(files::failureOf(file));
    QString said;
    switch (module->repair(bytes, QFile::encodeName(inPath), file, &said)) {
    case PdfTextModule::Outcome::Written:
        break;
    case PdfTextModule::Outcome::Unreadable:
        // Cancelling discards the temporary file, so `outPath` stays as it was.
        file.cancelWriting();
        return fail(said.isEmpty() ? QStringLiteral("无法读取PDF文件。") : QStringLiteral("无法读取PDF文件（%1）").arg(said));
    case PdfTextModule::Outcome::WriteFailed: {
        // Asked before cancelling, which puts its own words in the file's error.
        const QString reason = said.isEmpty() ? files::failureOf(file) : said;
        file.cancelWriting();
        return fail(reason);
    }
    }
    if (!file.commit())
        return fail(files::failureOf(file));
    return true;
}

} // namespace reports
