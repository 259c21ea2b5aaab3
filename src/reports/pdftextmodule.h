#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

// libqpdf in a module of its own, which the program loads when it first writes a PDF file
// (see engine/modules.h and pdftext.h).
namespace reports {

class PdfTextModule
{
public:
    static constexpr char File[] = "libmorvane_pdftext.so";
    static constexpr int Version = 1;
    static QString purpose() { return QStringLiteral("保存 PDF 文件"); }

    enum class Outcome { Written, Unreadable, WriteFailed };
    // Reads the PDF file `bytes` (`name` in libqpdf's words), maps every radical in its fonts'
    // ToUnicode maps to its equivalent unified ideograph and writes the result to `out`.
    // Unreadable: the file is damaged, `said` holds libqpdf's words (maybe none). WriteFailed:
    // `out` took less than it was given (`said` empty: ask `out` why) or libqpdf gave up (its
    // words in `said`).
    virtual Outcome repair(const QByteArray &bytes, const QByteArray &name, QIODevice &out, QString *said) const = 0;

protected:
    ~PdfTextModule() = default;
};

} // namespace reports
