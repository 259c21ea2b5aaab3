/*
 * Turns the bytes of an xlsx, ods or csv file into the rows of cells of its first sheet, using
 * liborcus. Factory hands liborcus its receivers: SharedStrings collects texts, Styles notes which
 * cell formats show dates, Settings keeps the day-number origin, and Sheet stores cells, with
 * FormulaResult storing a formula's last result. Only the first sheet appended keeps its cells.
 * After the parse, takeRows turns numbers in date formats into dates using the styles and the
 * origin. For xlsx, InlineStrings reads the first sheet's XML again to add the inline texts
 * liborcus skips. CSV bytes are first made UTF-8 with LF line ends, and Cancelled and TooManyRows
 * thrown from Sheet::slot end the parse in parseSheet.
 */
#include "exchange/orcussheet.h"

#include "exchange/zippackage.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <orcus/exception.hpp>
#include <orcus/orcus_csv.hpp>
#include <orcus/orcus_ods.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/import_interface.hpp>
#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>

#include <cctype>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace exchange {

namespace ss = orcus::spreadsheet;

namespace {

// liborcus passes UTF-8 views that need not end in a zero, so the length is given explicitly.
QString qs(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Text in an xlsx file writes the characters XML cannot hold as _xHHHH_ (a carriage return
// as _x000D_, and "_x" itself as _x005F_x).
QString unescaped(const QString &text)
{
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    // Most texts hold no escape, so the regex is not run for them.
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString result;
    qsizetype from = 0;
    for (QRegularExpressionMatchIterator it = escape.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // "a_x000D_b" becomes "a", a carriage return, then "b"; "_x005F_x" becomes "_" followed by
        // the plain "x". Each escape gives one UTF-16 unit.
        result += QStringView(text).mid(from, match.capturedStart() - from);
        result += QChar(char16_t(match.captured(1).toUShort(nullptr, 16)));
        from = match.capturedEnd();
    }
    result += QStringView(text).mid(from);
    return result;
}

Cell textCell(const QString &text)
{
    Cell cell;
    cell.kind = Cell::Text;
    cell.text = text;
    return cell;
}

// Also used for booleans, as 1.0 or 0.0 with the Bool kind.
Cell numberCell(double value, Cell::Kind kind = Cell::Number)
{
    Cell cell;
    cell.kind = kind;
    cell.number = value;
    return cell;
}

// True when a number format code shows a day or a year, i.e. the number is a date (a time
// of day alone stays a number). Quoted text, escaped characters and [..] parts say nothing.
bool isDateFormat(const QString &code)
{
    // Examples: "yyyy-mm-dd" is a date; "[h]:mm" leaves ":mm" and stays a number; in 0.00"d" the
    // quoted d is removed, so it stays a number. Lower-casing makes "YYYY" count as well.
    static const QRegularExpression noise(QStringLiteral(R"("[^"]*"|\\.|\[[^\]]*\])"));
    QString bare = code;
    bare.remove(noise);
    bare = bare.toLower();
    return bare.contains(QLatin1Char('y')) || bare.contains(QLatin1Char('d'));
}

// The number formats Excel knows by id alone that show dates (m/d/yyyy and its kin, and the
// East Asian date forms).
bool isBuiltInDateFormat(size_t id)
{
    return (id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58);
}

// Only the number formats matter here: which cell formats show dates.
class Styles : public ss::iface::import_styles
{
public:
    // An xf index the stylesheet never committed counts as not a date.
    bool isDateXf(size_t xf) const { return xf < m_dateXfs.size() && m_dateXfs[xf]; }

    void set_number_format_identifier(size_t id) override { m_formatId = id; }
    void set_number_format_code(std::string_view s) override { m_formatCode = qs(s); }
    size_t commit_number_format() override
    {
        // Codes are keyed by the format id, so that commit_cell_xf can find the code an xf refers
        // to.
        m_codes[m_formatId] = m_formatCode;
        m_formatId = 0;
        m_formatCode.clear();
        return m_codes.size() - 1;
    }
    // The number format id of the cell format being built, read by commit_cell_xf.
    void set_xf_number_format(size_t index) override { m_xfFormat = index; }
    size_t commit_cell_xf() override
    {
        const auto found = m_codes.find(m_xfFormat);
        // A code the stylesheet gave decides the matter; without one, the id is tested against the
        // built-in date formats. The position pushed is the index returned, which isDateXf is
        // later indexed by.
        m_dateXfs.push_back(found != m_codes.end() ? isDateFormat(found->second) : isBuiltInDateFormat(m_xfFormat));
        // Reset so that an xf with no number format falls to id 0, which is not a date format.
        m_xfFormat = 0;
        return m_dateXfs.size() - 1;
    }

    // Everything else about styles is not kept.
    void set_font_count(size_t) override {}
    void set_font_bold(bool) override {}
    void set_font_italic(bool) override {}
    void set_font_name(std::string_view) override {}
    void set_font_size(double) override {}
    void set_font_underline(ss::underline_t) override {}
    void set_font_underline_width(ss::underline_width_t) override {}
    void set_font_underline_mode(ss::underline_mode_t) override {}
    void set_font_underline_type(ss::underline_type_t) override {}
    void set_font_underline_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void set_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void set_strikethrough_style(ss::strikethrough_style_t) override {}
    void set_strikethrough_type(ss::strikethrough_type_t) override {}
    void set_strikethrough_width(ss::strikethrough_width_t) override {}
    void set_strikethrough_text(ss::strikethrough_text_t) override {}
    // Counters only let each commit return a distinct index; nothing else of fonts, fills or
    // borders is kept.
    size_t commit_font() override { return m_fonts++; }
    void set_fill_count(size_t) override {}
    void set_fill_pattern_type(ss::fill_pattern_t) override {}
    void set_fill_fg_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void set_fill_bg_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    size_t commit_fill() override { return m_fills++; }
    void set_border_count(size_t) override {}
    void set_border_style(ss::border_direction_t, ss::border_style_t) override {}
    void set_border_color(ss::border_direction_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t,
                          ss::color_elem_t) override {}
    void set_border_width(ss::border_direction_t, double, orcus::length_unit_t) override {}
    size_t commit_border() override { return m_borders++; }
    void set_cell_hidden(bool) override {}
    void set_cell_locked(bool) override {}
    void set_cell_print_content(bool) override {}
    void set_cell_formula_hidden(bool) override {}
    size_t commit_cell_protection() override { return m_protections++; }
    void set_number_format_count(size_t) override {}
    void set_cell_xf_count(size_t) override {}
    void set_cell_style_xf_count(size_t) override {}
    void set_dxf_count(size_t) override {}
    void set_xf_font(size_t) override {}
    void set_xf_fill(size_t) override {}
    void set_xf_border(size_t) override {}
    void set_xf_protection(size_t) override {}
    void set_xf_style_xf(size_t) override {}
    void set_xf_apply_alignment(bool) override {}
    void set_xf_horizontal_alignment(ss::hor_alignment_t) override {}
    void set_xf_vertical_alignment(ss::ver_alignment_t) override {}
    // Resetting the number format id keeps a style xf's or a dxf's format from carrying over into
    // the next cell xf.
    size_t commit_cell_style_xf() override { m_xfFormat = 0; return m_styleXfs++; }
    size_t commit_dxf() override { m_xfFormat = 0; return m_dxfs++; }
    void set_cell_style_count(size_t) override {}
    void set_cell_style_name(std::string_view) override {}
    void set_cell_style_xf(size_t) override {}
    void set_cell_style_builtin(size_t) override {}
    void set_cell_style_parent_name(std::string_view) override {}
    size_t commit_cell_style() override { return m_cellStyles++; }

private:
    std::map<size_t, QString> m_codes; // number format id -> code
    size_t m_formatId = 0;
    QString m_formatCode;
    size_t m_xfFormat = 0;
    std::vector<bool> m_dateXfs; // per cell format: shows a date
    size_t m_fonts = 0, m_fills = 0, m_borders = 0, m_protections = 0, m_styleXfs = 0, m_dxfs = 0,
           m_cellStyles = 0;
};

class SharedStrings : public ss::iface::import_shared_strings
{
public:
    // Only xlsx texts carry _xHHHH_ escapes, so only they are unescaped.
    explicit SharedStrings(bool xlsx) : m_xlsx(xlsx) {}

    QString at(size_t index) const
    {
        if (index >= m_strings.size())
            return {};
        // An index past the collected strings gives an empty text. Unescaping happens when a text
        // is read, not when it is collected.
        return m_xlsx ? unescaped(m_strings[index]) : m_strings[index];
    }

    size_t append(std::string_view s) override
    {
        m_strings.push_back(qs(s));
        return m_strings.size() - 1;
    }
    size_t add(std::string_view s) override { return append(s); }
    void set_segment_font(size_t) override {}
    void set_segment_bold(bool) override {}
    void set_segment_italic(bool) override {}
    void set_segment_font_name(std::string_view) override {}
    void set_segment_font_size(double) override {}
    void set_segment_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    // The runs of a rich text are joined into one string and their formatting is dropped.
    void append_segment(std::string_view s) override { m_segments += qs(s); }
    size_t commit_segments() override
    {
        m_strings.push_back(m_segments);
        m_segments.clear();
        return m_strings.size() - 1;
    }

private:
    bool m_xlsx;
    std::vector<QString> m_strings;
    QString m_segments;
};

// Declared ahead because FormulaResult::commit calls Sheet::put, which is defined later.
class Sheet;

// A formula cell is kept as its last computed result.
class FormulaResult : public ss::iface::import_formula
{
public:
    explicit FormulaResult(Sheet &sheet) : m_sheet(sheet) {}

    void set_position(ss::row_t row, ss::col_t col) override
    {
        m_row = row;
        m_col = col;
        // Cleared so that a formula with no result does not store the previous formula's value.
        m_cell = {};
    }
    void set_formula(ss::formula_grammar_t, std::string_view) override {}
    void set_shared_formula_index(size_t) override {}
    void set_result_string(std::string_view value) override { m_cell = textCell(qs(value)); }
    void set_result_value(double value) override { m_cell = numberCell(value); }
    void set_result_bool(bool value) override { m_cell = numberCell(value ? 1.0 : 0.0, Cell::Bool); }
    void set_result_empty() override { m_cell = {}; }
    void commit() override;

private:
    Sheet &m_sheet;
    ss::row_t m_row = 0;
    ss::col_t m_col = 0;
    Cell m_cell;
};

// Reading stops here: the user cancelled, or the sheet has more rows than a spreadsheet can.
struct Cancelled
{
};
struct TooManyRows
{
};

class Sheet : public ss::iface::import_sheet
{
public:
    // `keep` is false for every sheet but the first; such a sheet sends each cell to a throw-away
    // slot.
    Sheet(const SharedStrings &strings, bool keep, const RowProgress &progress) :
        m_strings(strings), m_keep(keep), m_progress(progress), m_formula(*this)
    {
    }

    void put(ss::row_t row, ss::col_t col, Cell cell) { slot(row, col).cell = std::move(cell); }

    // The rows, with numbers in date formats turned into dates; the sheet is empty afterwards.
    QList<SheetRow> takeRows(const Styles &styles, const QDate &origin)
    {
        QList<SheetRow> result;
        result.reserve(qsizetype(m_rows.size()));
        // Rows come out in index order, gaps included as empty rows, so a row's position is its
        // row in the sheet.
        for (std::vector<StoredCell> &stored : m_rows) {
            SheetRow row;
            row.reserve(qsizetype(stored.size()));
            for (StoredCell &slot : stored) {
                Cell cell = std::move(slot.cell);
                // Only plain numbers are converted. Date cells from set_date_time already hold
                // their date, and a cell with no format stays a number.
                if (cell.kind == Cell::Number && slot.format != NoFormat && styles.isDateXf(slot.format)) {
                    cell.kind = Cell::Date;
                    // The fraction is the time of day and is dropped: 45292.75 becomes the day
                    // 45292 days after the origin.
                    cell.date = origin.addDays(qint64(std::floor(cell.number)));
                }
                row << std::move(cell);
            }
            // Swapping with an empty vector frees each row's storage as it is copied out, so the
            // sheet is never held twice in full.
            std::vector<StoredCell>().swap(stored);
            result << std::move(row);
        }
        m_rows.clear();
        return result;
    }

    // The same object serves every formula cell; set_position resets it for each one.
    ss::iface::import_formula *get_formula() override { return &m_formula; }

    // A CSV cell stays the text it is ("0031" is a student number, not 31).
    void set_auto(ss::row_t row, ss::col_t col, std::string_view s) override { put(row, col, textCell(qs(s))); }
    // Shared strings are looked up by index here, after SharedStrings has collected them.
    void set_string(ss::row_t row, ss::col_t col, ss::string_id_t sindex) override
    {
        put(row, col, textCell(m_strings.at(sindex)));
    }
    void set_value(ss::row_t row, ss::col_t col, double value) override { put(row, col, numberCell(value)); }
    void set_bool(ss::row_t row, ss::col_t col, bool value) override
    {
        put(row, col, numberCell(value ? 1.0 : 0.0, Cell::Bool));
    }
    void set_date_time(ss::row_t row, ss::col_t col, int year, int month, int day, int, int, double) override
    {
        // ods gives dates as parts. The number is the day count from the default origin, the time
        // parts are ignored, and the Date kind keeps takeRows from converting it again.
        Cell cell = numberCell(double(QDate(1899, 12, 30).daysTo(QDate(year, month, day))), Cell::Date);
        cell.date = QDate(year, month, day);
        put(row, col, cell);
    }
    void set_format(ss::row_t row, ss::col_t col, size_t xf_index) override
    {
        // An index that does not fit in 32 bits becomes NoFormat. The call creates the slot, so a
        // formatted but empty cell appears as an empty cell in its row.
        slot(row, col).format = xf_index < NoFormat ? quint32(xf_index) : NoFormat;
    }
    // Formats of whole ranges are column and row styles, not what a cell holds.
    void set_format(ss::row_t, ss::col_t, ss::row_t, ss::col_t, size_t) override {}
    void fill_down_cells(ss::row_t src_row, ss::col_t src_col, ss::row_t range_size) override
    {
        // Only the kept sheet, and only from a cell that exists.
        if (!m_keep || src_row < 0 || size_t(src_row) >= m_rows.size() || src_col < 0
            || size_t(src_col) >= m_rows[size_t(src_row)].size())
            return;
        const Cell cell = m_rows[size_t(src_row)][size_t(src_col)].cell;
        // Copies the source cell's content, not its format, to the range_size rows below: source
        // row 4 and size 3 fill rows 5 to 7.
        for (ss::row_t r = 1; r <= range_size; ++r)
            put(src_row + r, src_col, cell);
    }
    ss::range_size_t get_sheet_size() const override { return {MaxRows, MaxColumns}; }

private:
    // Marks a cell given no format; set_format folds any index that does not fit into it.
    static constexpr quint32 NoFormat = 0xFFFFFFFF;
    static constexpr int MaxRows = 1048576; // as spreadsheet programs have
    static constexpr int MaxColumns = 16384;
    static constexpr qint64 ProgressEvery = 1000;

    struct StoredCell
    {
        Cell cell;
        quint32 format = NoFormat; // the cell format (xf) given, if any
    };

    // The place of a cell, made when new; a throw-away place for a sheet not kept and for
    // impossible addresses.
    StoredCell &slot(ss::row_t row, ss::col_t col)
    {
        // The throw-away slot is cleared on each use so nothing written there is kept. Columns
        // beyond the limit are dropped silently, while rows beyond it end the parse.
        if (!m_keep || row < 0 || col < 0 || col >= MaxColumns) {
            m_discarded = {};
            return m_discarded;
        }
        if (row >= MaxRows)
            throw TooManyRows();
        if (size_t(row) >= m_rows.size()) {
            // Progress is asked only when a new row's index is a multiple of 1000, and a false
            // answer cancels the whole read.
            if (m_progress && row % ProgressEvery == 0 && !m_progress(row))
                throw Cancelled();
            // Any missing rows before this one are created empty, which keeps row positions equal
            // to sheet rows.
            m_rows.resize(size_t(row) + 1);
            // Rows are as wide as the one before, mostly: no room to spare in each.
            if (row > 0)
                m_rows[size_t(row)].reserve(m_rows[size_t(row) - 1].size());
        }
        std::vector<StoredCell> &cells = m_rows[size_t(row)];
        // Cells skipped before `col` become default cells, so a cell's position is its column.
        if (size_t(col) >= cells.size())
            cells.resize(size_t(col) + 1);
        return cells[size_t(col)];
    }

    const SharedStrings &m_strings;
    bool m_keep;
    RowProgress m_progress;
    FormulaResult m_formula;
    std::vector<std::vector<StoredCell>> m_rows;
    StoredCell m_discarded;
};

void FormulaResult::commit()
{
    // Stores the result gathered since set_position as the cell's content.
    m_sheet.put(m_row, m_col, m_cell);
}

// Cell addresses in A1 form ("B7", "$A$1", "Sheet1!A1:C9"), as xlsx files give ranges.
class A1References : public ss::iface::import_reference_resolver
{
public:
    ss::src_address_t resolve_address(std::string_view address) override
    {
        // A sheet prefix is dropped up to the last '!', so "Sheet1!A1" reads as "A1".
        const size_t bang = address.rfind('!');
        if (bang != std::string_view::npos)
            address.remove_prefix(bang + 1);
        ss::src_address_t result{0, 0, 0};
        size_t i = 0;
        auto skipDollar = [&] {
            if (i < address.size() && address[i] == '$')
                ++i;
        };
        skipDollar();
        int column = 0;
        const size_t lettersFrom = i;
        for (; i < address.size() && std::isalpha(static_cast<unsigned char>(address[i])); ++i)
            column = column * 26 + (std::toupper(static_cast<unsigned char>(address[i])) - 'A' + 1);
        skipDollar();
        int row = 0;
        const size_t digitsFrom = i;
        for (; i < address.size() && std::isdigit(static_cast<unsigned char>(address[i])); ++i)
            row = row * 10 + (address[i] - '0');
        // Rejects an address missing its letters or digits, one with characters left over, a zero
        // column or row, or one beyond 16384 columns or 1048576 rows. "$B$7" passes and gives row
        // 6, column 1, counted from zero.
        if (i == lettersFrom || i == digitsFrom || i != address.size() || column == 0 || row == 0
            || column > 16384 || row > 1048576)
            throw orcus::invalid_arg_error("not a cell address: " + std::string(address));
        result.row = row - 1;
        result.column = column - 1;
        return result;
    }

    ss::src_range_t resolve_range(std::string_view range) override
    {
        const size_t bang = range.rfind('!');
        if (bang != std::string_view::npos)
            range.remove_prefix(bang + 1);
        // "A1:C9" is split at the colon; a single address gives a one-cell range.
        const size_t colon = range.find(':');
        if (colon == std::string_view::npos) {
            const ss::src_address_t cell = resolve_address(range);
            return {cell, cell};
        }
        return {resolve_address(range.substr(0, colon)), resolve_address(range.substr(colon + 1))};
    }
};

class Settings : public ss::iface::import_global_settings
{
public:
    // The day that serial number 0 stands for, unless the file sets its own origin.
    QDate origin{1899, 12, 30};

    void set_origin_date(int year, int month, int day) override { origin = QDate(year, month, day); }
    void set_default_formula_grammar(ss::formula_grammar_t grammar) override { m_grammar = grammar; }
    ss::formula_grammar_t get_default_formula_grammar() const override { return m_grammar; }
    void set_character_set(orcus::character_set_t) override {}

private:
    ss::formula_grammar_t m_grammar = ss::formula_grammar_t::unknown;
};

// Keeps the first sheet; the cells of any other sheet are dropped as they come.
class Factory : public ss::iface::import_factory
{
public:
    Factory(bool xlsx, const RowProgress &progress) : m_strings(xlsx), m_progress(progress) {}

    ss::iface::import_global_settings *get_global_settings() override { return &settings; }
    ss::iface::import_shared_strings *get_shared_strings() override { return &m_strings; }
    ss::iface::import_styles *get_styles() override { return &styles; }
    ss::iface::import_reference_resolver *get_reference_resolver(ss::formula_ref_context_t) override
    {
        return &m_references;
    }

    ss::iface::import_sheet *append_sheet(ss::sheet_t sheet_index, std::string_view name) override
    {
        // Only a sheet appended first with index 0 keeps its cells. Every sheet is still made, so
        // liborcus can look any of them up by name or index.
        m_sheets.push_back(std::make_unique<Sheet>(m_strings, sheet_index == 0 && m_sheets.empty(), m_progress));
        m_names.emplace_back(name);
        return m_sheets.back().get();
    }
    ss::iface::import_sheet *get_sheet(std::string_view name) override
    {
        for (size_t i = 0; i < m_names.size(); ++i) {
            if (m_names[i] == name)
                return m_sheets[i].get();
        }
        // A name never appended gives nullptr.
        return nullptr;
    }
    ss::iface::import_sheet *get_sheet(ss::sheet_t sheet_index) override
    {
        return sheet_index >= 0 && size_t(sheet_index) < m_sheets.size() ? m_sheets[size_t(sheet_index)].get()
                                                                           : nullptr;
    }
    void finalize() override {}

    // Lets parseSheet hand the first sheet to InlineStrings before its rows are taken.
    Sheet *first() { return m_sheets.empty() ? nullptr : m_sheets.front().get(); }

    QList<SheetRow> takeFirstSheet()
    {
        // Needs the styles and origin gathered over the whole parse, so it is called only after
        // liborcus has finished.
        return m_sheets.empty() ? QList<SheetRow>() : m_sheets.front()->takeRows(styles, settings.origin);
    }

    // Public so that takeFirstSheet and the parse fill and read them directly.
    Settings settings;
    Styles styles;

private:
    SharedStrings m_strings;
    RowProgress m_progress;
    A1References m_references;
    std::vector<std::unique_ptr<Sheet>> m_sheets;
    std::vector<std::string> m_names;
};

// liborcus skips cells that hold their text inline (t="inlineStr"), which is how streaming
// writers, libxlsxwriter's constant-memory mode among them, write every text. They are read
// here from the first sheet's part, through liborcus's zip reader.
class InlineStrings
{
public:
    // m_stream is declared before m_zip, so it is constructed first, as m_zip's pointer to it
    // requires.
    explicit InlineStrings(const QByteArray &file) :
        m_stream(reinterpret_cast<const uint8_t *>(file.constData()), size_t(file.size())), m_zip(&m_stream)
    {
    }

    void addTo(Sheet &sheet)
    {
        // Reads the archive's directory before any entry is read.
        m_zip.load();
        const QString part = firstSheetPart();
        const QByteArray xml = part.isEmpty() ? QByteArray() : entry(part.toStdString());
        // A sheet without the word "inlineStr" anywhere has nothing to add, so its XML is not
        // parsed.
        if (!xml.contains("inlineStr"))
            return;
        QXmlStreamReader reader(xml);
        A1References references;
        // Starting at -1 lets a row or cell without an "r" attribute count up from 0.
        ss::row_t row = -1;
        ss::col_t col = -1;
        bool inlineCell = false;
        QString text;
        QStringList path;
        while (!reader.atEnd()) {
            switch (reader.readNext()) {
            case QXmlStreamReader::StartElement: {
                const QString name = reader.name().toString();
                const QXmlStreamAttributes attributes = reader.attributes();
                if (name == QLatin1String("row")) {
                    // "r" counts rows from 1; without it, a row follows the one before.
                    row = attributes.hasAttribute(QLatin1String("r")) ? attributes.value(QLatin1String("r")).toInt() - 1
                                                                       : row + 1;
                    col = -1;
                } else if (name == QLatin1String("c")) {
                    const QByteArray address = attributes.value(QLatin1String("r")).toUtf8();
                    // A cell's column comes from its address, such as "C5" giving column 2, or
                    // else follows the previous cell.
                    col = address.isEmpty() ? col + 1 : references.resolve_address(address.toStdString()).column;
                    inlineCell = attributes.value(QLatin1String("t")) == QLatin1String("inlineStr");
                    text.clear();
                } else if (name == QLatin1String("t") && inlineCell && !path.isEmpty()
                           && (path.last() == QLatin1String("is") || path.last() == QLatin1String("r"))) {
                    text += reader.readElementText();
                    // readElementText has consumed </t>, so "t" is not pushed; pushing it would
                    // leave the path one deep with no end element to pop it.
                    continue; // the reader is at the end of <t>
                }
                path << name;
                break;
            }
            case QXmlStreamReader::EndElement:
                if (!path.isEmpty())
                    path.removeLast();
                if (reader.name() == QLatin1String("c") && inlineCell) {
                    // Goes through Sheet::put, so its row limit and throw-away rule hold here too.
                    sheet.put(row, col, textCell(unescaped(text)));
                    inlineCell = false;
                }
                break;
            default:
                break;
            }
        }
        // A malformed part is reported through parseSheet's handler for std::exception, as an
        // unrecognised file.
        if (reader.hasError())
            throw std::runtime_error(reader.errorString().toStdString());
    }

private:
    // The part of the workbook's first sheet, e.g. "xl/worksheets/sheet1.xml".
    QString firstSheetPart()
    {
        QString id;
        QXmlStreamReader book(entry("xl/workbook.xml"));
        while (id.isEmpty() && !book.atEnd()) {
            if (book.readNext() == QXmlStreamReader::StartElement && book.name() == QLatin1String("sheet")) {
                for (const QXmlStreamAttribute &attribute : book.attributes()) {
                    // name() is the local name, so the prefixed relationship id is found whatever
                    // its prefix; the loop ends at the first sheet with one.
                    if (attribute.name() == QLatin1String("id"))
                        id = attribute.value().toString();
                }
            }
        }
        QXmlStreamReader rels(entry("xl/_rels/workbook.xml.rels"));
        while (!rels.atEnd()) {
            if (rels.readNext() == QXmlStreamReader::StartElement && rels.name() == QLatin1String("Relationship")
                && rels.attributes().value(QLatin1String("Id")) == id) {
                const QString target = rels.attributes().value(QLatin1String("Target")).toString();
                // Targets are relative to xl/ unless they start with '/': "worksheets/sheet1.xml"
                // and "/xl/worksheets/sheet1.xml" both give "xl/worksheets/sheet1.xml".
                return target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
            }
        }
        // With no match the part is empty, and addTo then finds nothing to add.
        return {};
    }

    // A part of the file ("" when missing), without the terminating zero liborcus adds.
    QByteArray entry(const std::string &name) const
    {
        std::vector<unsigned char> bytes;
        if (!m_zip.read_file_entry(name, bytes))
            return {};
        // Every trailing zero byte is removed, not only one.
        while (!bytes.empty() && bytes.back() == 0)
            bytes.pop_back();
        return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
    }

    orcus::zip_archive_stream_blob m_stream;
    orcus::zip_archive m_zip;
};

// The number of the line `offset` lies on, counted from 1.
qsizetype lineAt(const QByteArray &bytes, qsizetype offset)
{
    // Counts the line feeds before `offset`: an offset at the start of the third line follows two
    // of them, giving 3.
    return QByteArrayView(bytes).first(offset).count('\n') + 1;
}

// Where `bytes` stops being valid UTF-8 (-1 when it never does).
qsizetype firstInvalidUtf8(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    // Decoded line by line (no UTF-8 sequence holds a line feed), so that the line with the
    // first fault is known.
    qsizetype from = 0;
    while (from < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', from);
        end = end < 0 ? bytes.size() : end + 1;
        (void)QString(utf8.decode(QByteArrayView(bytes).sliced(from, end - from)));
        // Returns the start of the faulty line, which is enough for lineAt to name it.
        if (utf8.hasError())
            return from;
        from = end;
    }
    return -1;
}

QString undecodable(qsizetype line)
{
    return QStringLiteral("第 %1 行有无法识别的字符：文件既不是 UTF-8 也不是 GB18030 编码的文本。"
                          "请在表格程序中把它另存为“CSV UTF-8”文件后再导入。")
        .arg(line);
}

// A CSV file as UTF-8 without its byte-order mark, lines ending in LF (the CSV parser takes
// the CR of a CRLF for part of the last field). A file that is not UTF-8 is read as GB18030,
// the encoding Chinese spreadsheet programs save CSV files in; one that is neither is
// refused, naming the first line that is not, rather than stored with replacement characters.
std::optional<QByteArray> csvText(QByteArray bytes, QString *error)
{
    // The UTF-8 byte-order mark; the parser would otherwise take it as part of the first caption.
    const bool marked = bytes.startsWith("\xEF\xBB\xBF");
    if (marked)
        bytes.remove(0, 3);
    const qsizetype invalid = firstInvalidUtf8(bytes);
    if (invalid < 0) {
        // Only CRLF pairs are changed; a lone CR is left as it is.
        bytes.replace("\r\n", "\n");
        return bytes;
    }
    QStringDecoder gb("GB18030");
    // A file marked as UTF-8 is not retried as GB18030, nor is any file when GB18030 is
    // unavailable.
    if (marked || !gb.isValid()) {
        *error = undecodable(lineAt(bytes, invalid));
        return std::nullopt;
    }
    // The decoder puts a replacement character where the bytes are not GB18030 either.
    QString text = gb.decode(bytes);
    const qsizetype replaced = text.indexOf(QChar::ReplacementCharacter);
    if (gb.hasError() || replaced >= 0) {
        *error = undecodable(replaced >= 0 ? QStringView(text).first(replaced).count(QLatin1Char('\n')) + 1
                                           : lineAt(bytes, invalid));
        return std::nullopt;
    }
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Returned as UTF-8, the form the CSV parser reads.
    return text.toUtf8();
}

// "The file cannot be understood", with what was found when there is something to say.
QString unrecognised(const QString &detail)
{
    const QString said = detail.trimmed();
    // The detail is added in brackets only when there is some.
    return QStringLiteral("文件内容无法识别，可能已损坏或不是所选的格式") + (said.isEmpty() ? QString() : QStringLiteral("（%1）").arg(said))
           + QStringLiteral("。");
}

} // namespace


std::optional<QList<SheetRow>> parseSheet(SheetFormat format, QByteArray bytes, QString *error,
                                          const RowProgress &progress)
{
    // Cleared first, so a nullopt with an empty error means the user cancelled.
    error->clear();
    Factory factory(format == SheetFormat::Xlsx, progress);
    // bad_alloc is caught before std::exception, from which it derives, so running out of memory
    // gets its own message.
    try {
        if (format == SheetFormat::Csv) {
            std::optional<QByteArray> text = csvText(std::move(bytes), error);
            if (!text)
                return std::nullopt;
            // Kept in `bytes`, so the view passed to liborcus stays valid for the whole read.
            bytes = std::move(*text);
            orcus::orcus_csv(&factory).read_stream(std::string_view(bytes.constData(), size_t(bytes.size())));
        } else {
            std::optional<QByteArray> package = checkedPackage(bytes, error);
            if (!package) {
                *error = *error + QStringLiteral("。");
                return std::nullopt;
            }
            bytes = std::move(*package);
            if (format == SheetFormat::Xlsx) {
                orcus::orcus_xlsx(&factory).read_stream(std::string_view(bytes.constData(), size_t(bytes.size())));
                // Inline texts go into the first sheet after liborcus has finished and before its
                // rows are taken.
                if (Sheet *sheet = factory.first())
                    InlineStrings(bytes).addTo(*sheet);
            } else {
                orcus::orcus_ods(&factory).read_stream(std::string_view(bytes.constData(), size_t(bytes.size())));
            }
        }
    } catch (const Cancelled &) {
        return std::nullopt;
    } catch (const TooManyRows &) {
        *error = QStringLiteral("表格超过了 1048576 行，请分成几个文件导入。");
        return std::nullopt;
    } catch (const std::bad_alloc &) {
        *error = QStringLiteral("内存不足，无法读取这个文件。");
        return std::nullopt;
    } catch (const std::exception &e) {
        *error = unrecognised(QString::fromUtf8(e.what()));
        return std::nullopt;
    }
    // Freed before the rows are built, lowering the peak memory of a large file.
    bytes = QByteArray(); // the file's text is not needed any more
    return factory.takeFirstSheet();
}

} // namespace exchange
