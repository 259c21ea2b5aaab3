/*
 * Implements SheetModule inside the loadable module: read passes the bytes straight to parseSheet,
 * and createXlsx opens an XlsxBook on the path and returns it only when the book reports itself
 * open.
 */
#include "exchange/sheetmodule.h"

#include "engine/modules.h"
#include "exchange/orcussheet.h"
#include "exchange/xlsxbook.h"

namespace exchange {

namespace {

class Sheets final : public SheetModule
{
public:
    std::optional<QList<SheetRow>> read(SheetFormat format, QByteArray bytes, QString *error,
                                        const RowProgress &progress) const override
    {
        return parseSheet(format, std::move(bytes), error, progress);
    }

    std::unique_ptr<XlsxWriter> createXlsx(const QString &path, const QList<Column> &columns,
                                           QString *reason) const override
    {
        auto book = std::make_unique<XlsxBook>(path, columns);
        // On failure isOpen fills `reason`, and the unique_ptr frees the unopened book.
        if (!book->isOpen(reason))
            return nullptr;
        return book;
    }
};

} // namespace

} // namespace exchange

MORVANE_MODULE(exchange::SheetModule, exchange::Sheets)
