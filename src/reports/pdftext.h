#pragma once

#include <QString>

// The text layer of the PDF files the program writes. Qt builds each font's ToUnicode map
// by looking a glyph's character up backwards in the font, and the CJK fonts give the
// ideographs 一 人 老 高 马… the same glyph as their look-alike radicals (U+2E80-U+2FDF),
// which come first: search and copy would then find radicals instead of the text printed.
namespace reports {

// Reads the PDF at `inPath`, maps every radical in its fonts' ToUnicode maps to its
// equivalent unified ideograph and writes the result to `outPath` (fonts without radicals
// in their map stay as they were), with libqpdf in the PDF text module (pdftextmodule.h).
// False, with a short reason in `error` (the system's, when `outPath` cannot be written),
// when the file cannot be read or written or the module is missing; `outPath` is then left
// as it was, or absent.
bool repairTextLayer(const QString &inPath, const QString &outPath, QString *error);

} // namespace reports
