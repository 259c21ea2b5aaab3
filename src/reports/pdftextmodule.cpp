/*
 * Rewrites the ToUnicode maps of a PDF's fonts so that radicals become their ideographs, as a
 * module built on libqpdf. `repair` parses the bytes, and `fontsOf` gathers the fonts reachable
 * from page and form resources. Each distinct map stream is decoded and passed to `repairedMap`,
 * which tokenises it and rebuilds, through `Block`, only the bfchar and bfrange blocks that held a
 * radical. QPDFWriter then writes the document through `DevicePipeline`. Failures while reading
 * give Unreadable, and failures while writing give WriteFailed.
 */
#include "reports/pdftextmodule.h"

#include "engine/modules.h"
#include "equivalentideographs.h"

#include <QIODevice>

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFTokenizer.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <iterator>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace reports {

namespace {

using generated::EquivalentIdeograph;
using generated::EquivalentIdeographs;

// Checked at compile time so that `ideographOf` can binary-search the table; an entry added out of
// order stops the build.
constexpr bool inCodePointOrder()
{
    return std::is_sorted(std::begin(EquivalentIdeographs), std::end(EquivalentIdeographs),
                          [](const EquivalentIdeograph &a, const EquivalentIdeograph &b) {
                              return a.radical < b.radical;
                          });
}
static_assert(inCodePointOrder(), "the radical table must be sorted for lookup");

// A code point of a radical block becomes its ideograph; anything else stays.
char32_t ideographOf(char32_t c)
{
    if (c < 0x2E80 || c > 0x2FDF)
        return c;
    const auto *end = std::end(EquivalentIdeographs);
    // lower_bound finds the first entry whose radical is not below `c`. Only an exact match is
    // replaced, so a radical-block code point absent from the table is kept.
    const auto *found = std::lower_bound(std::begin(EquivalentIdeographs), end, c,
                                         [](const EquivalentIdeograph &e, char32_t v) { return e.radical < v; });
    return found != end && found->radical == c ? found->ideograph : c;
}

// A ToUnicode destination is UTF-16BE. A lone surrogate is kept as the unit it is.
std::u32string fromUtf16(const std::string &bytes)
{
    std::u32string text;
    // Reads two bytes per unit, dropping a trailing odd byte; `withIdeographs` refuses odd lengths
    // first. A high surrogate followed by a low one joins into one code point (D8 3D DE 00 gives
    // 0x1F600). Otherwise the high unit goes in alone.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t unit = (char32_t(uint8_t(bytes[i])) << 8) | uint8_t(bytes[i + 1]);
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
            const char32_t low = (char32_t(uint8_t(bytes[i + 2])) << 8) | uint8_t(bytes[i + 3]);
            if (low >= 0xDC00 && low < 0xE000) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        text += unit;
    }
    return text;
}

std::string toUtf16(const std::u32string &text)
{
    std::string bytes;
    auto unit = [&](char32_t u) {
        bytes += char(u >> 8);
        bytes += char(u & 0xFF);
    };
    for (char32_t c : text) {
        // Inverse of fromUtf16: 0x1F600 splits into 0xD83D and 0xDE00, each written high byte
        // first. Code points below 0x10000, lone surrogates among them, become a single unit.
        if (c >= 0x10000) {
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unit(c);
        }
    }
    return bytes;
}

// `destination` (UTF-16BE) with its radicals replaced.
std::string withIdeographs(const std::string &destination)
{
    if (destination.size() % 2 != 0)
        return destination; // not UTF-16: not ours to interpret
    std::u32string text = fromUtf16(destination);
    std::transform(text.begin(), text.end(), text.begin(), ideographOf);
    return toUtf16(text);
}

// Writes bytes as an uppercase PDF hex string: bytes 0x4E 0x00 become "<4E00>", and an empty input
// gives "<>".
std::string hexString(const std::string &bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string hex = "<";
    for (char b : bytes) {
        hex += digits[uint8_t(b) >> 4];
        hex += digits[uint8_t(b) & 0xF];
    }
    return hex + '>';
}

// Big-endian value of a character code: bytes 0x01 0x2F give 0x012F. Block::code allows at most
// four bytes, so the shifts fit in 32 bits.
uint32_t codeValue(const std::string &code)
{
    uint32_t value = 0;
    for (char b : code)
        value = (value << 8) | uint8_t(b);
    return value;
}

std::string codeBytes(uint32_t value, size_t length)
{
    std::string code(length, '\0');
    for (size_t i = length; i-- > 0; value >>= 8)
        code[i] = char(value & 0xFF);
    return code;
}

// A token with its byte span in the map text: `start` where it begins and `end` just past it.
// `repairedMap` uses the spans to copy the text between blocks unchanged.
struct Token
{
    QPDFTokenizer::Token token;
    size_t start = 0;
    size_t end = 0;

    bool isString() const { return token.getType() == QPDFTokenizer::tt_string; }
    const std::string &value() const { return token.getValue(); }
};

std::vector<Token> tokenise(const std::string &map)
{
    auto input = std::make_shared<BufferInputSource>("ToUnicode map", map);
    QPDFTokenizer tokenizer;
    // allowEOF makes the end of the text a tt_eof token rather than an error. Passing true to
    // readToken returns malformed input as tt_bad, which is turned here into an exception that
    // `repair` reports as Unreadable.
    tokenizer.allowEOF();
    std::vector<Token> tokens;
    for (;;) {
        QPDFTokenizer::Token token = tokenizer.readToken(input, "ToUnicode map", true);
        if (token.getType() == QPDFTokenizer::tt_eof)
            return tokens;
        if (token.getType() == QPDFTokenizer::tt_bad)
            throw std::runtime_error("ToUnicode map: " + token.getErrorMessage());
        tokens.push_back({token, size_t(input->getLastOffset()), size_t(input->tell())});
    }
}

// One bfchar or bfrange block, read from its tokens and written anew when a radical was
// replaced in it.
class Block
{
public:
    // Starts at the token after the begin word and reads entries up to the matching end word,
    // leaving `m_next` on it. A malformed entry, or tokens running out first, throws. The tokens
    // are held by reference and must outlive the block.
    Block(const std::vector<Token> &tokens, size_t first, bool ranges) : m_tokens(tokens), m_next(first)
    {
        const std::string endWord = ranges ? "endbfrange" : "endbfchar";
        while (!token().token.isWord(endWord)) {
            if (ranges)
                readRange();
            else
                readChar();
        }
    }

    size_t endToken() const { return m_next; }
    bool changed() const { return m_changed; }

    // The block's entries as bfchar and bfrange blocks of at most 100 entries each.
    std::string text() const
    {
        // Ranges are written before single characters, each list split into counted blocks of at
        // most 100 entries: 250 chars give blocks of 100, 100 and 50. A bfrange block that lost a
        // range to single characters therefore comes out as both kinds.
        std::string text;
        auto blocks = [&](const std::vector<std::string> &lines, const char *kind) {
            for (size_t i = 0; i < lines.size(); i += 100) {
                const size_t n = std::min<size_t>(100, lines.size() - i);
                if (!text.empty())
                    text += '\n';
                text += std::to_string(n) + " begin" + kind + '\n';
                for (size_t k = i; k < i + n; ++k)
                    text += lines[k] + '\n';
                text += std::string("end") + kind;
            }
        };
        blocks(m_ranges, "bfrange");
        blocks(m_chars, "bfchar");
        return text;
    }

private:
    const Token &token() const
    {
        if (m_next >= m_tokens.size())
            throw std::runtime_error("ToUnicode map: a block has no end");
        return m_tokens[m_next];
    }
    const Token &take()
    {
        const Token &t = token();
        ++m_next;
        return t;
    }
    const std::string &code()
    {
        const Token &t = take();
        if (!t.isString() || t.value().empty() || t.value().size() > 4)
            throw std::runtime_error("ToUnicode map: bad character code " + t.token.getRawValue());
        return t.value();
    }
    std::string destination(const Token &t)
    {
        if (!t.isString())
            return t.token.getRawValue(); // a name: kept as written
        // Strings are always rewritten as hex, changed or not. This only shows when the block is
        // rewritten, because unchanged blocks keep their original text.
        const std::string mapped = withIdeographs(t.value());
        m_changed = m_changed || mapped != t.value();
        return hexString(mapped);
    }

    void readChar()
    {
        const std::string source = hexString(code());
        m_chars.push_back(source + ' ' + destination(take()));
    }

    void readRange()
    {
        const std::string low = code();
        const std::string high = code();
        const Token &first = take();
        const std::string range = hexString(low) + ' ' + hexString(high) + ' ';
        // A destination array gives each code its own string. Each element is mapped separately,
        // and the entry stays a range.
        if (first.token.getType() == QPDFTokenizer::tt_array_open) {
            std::string values;
            for (const Token *t = &take(); t->token.getType() != QPDFTokenizer::tt_array_close; t = &take())
                values += destination(*t) + ' ';
            m_ranges.push_back(range + '[' + values + ']');
            return;
        }
        if (!first.isString())
            throw std::runtime_error("ToUnicode map: bad range " + first.token.getRawValue());
        // A start value counts up with the code: only a range that reaches a radical
        // becomes single characters.
        const uint32_t from = codeValue(low);
        const uint32_t to = codeValue(high);
        // Mismatched code widths, a reversed range, or one of more than 65536 codes is refused,
        // which bounds the single entries built below.
        if (low.size() != high.size() || to < from || to - from > 0xFFFF)
            throw std::runtime_error("ToUnicode map: bad range " + hexString(low) + ' ' + hexString(high));
        std::u32string start = fromUtf16(first.value());
        if (first.value().size() % 2 != 0 || start.empty()) {
            m_ranges.push_back(range + first.token.getRawValue());
            return;
        }
        std::vector<std::string> singles;
        bool radical = false;
        // Each code's value is the start with its last code point raised by the code's offset:
        // <0003> <0005> <2F00> gives 0x2F00, 0x2F01 and 0x2F02 for codes 3 to 5, each run through
        // ideographOf. Testing after the push includes `to` itself and ends the loop even when
        // `to` is the largest uint32_t.
        for (uint32_t c = from;; ++c) {
            std::u32string value = start;
            value.back() += c - from;
            const std::u32string original = value;
            std::transform(value.begin(), value.end(), value.begin(), ideographOf);
            radical = radical || value != original;
            singles.push_back(hexString(codeBytes(c, low.size())) + ' ' + hexString(toUtf16(value)));
            if (c == to)
                break;
        }
        // One radical anywhere in the range turns all of it into single characters; otherwise the
        // range keeps its original text.
        if (radical) {
            m_changed = true;
            m_chars.insert(m_chars.end(), singles.begin(), singles.end());
        } else {
            m_ranges.push_back(range + first.token.getRawValue());
        }
    }

    const std::vector<Token> &m_tokens;
    size_t m_next;
    bool m_changed = false;
    std::vector<std::string> m_chars;
    std::vector<std::string> m_ranges;
};

// The map with its radicals replaced, or nothing when it holds none. Text outside the
// bfchar and bfrange blocks, and blocks without radicals, are kept as they are.
std::optional<std::string> repairedMap(const std::string &map)
{
    const std::vector<Token> tokens = tokenise(map);
    std::string repaired;
    size_t copied = 0;
    bool changed = false;
    // Only begin words are acted on, and every other token is skipped. After a block, `i` jumps to
    // its end word.
    for (size_t i = 0; i < tokens.size(); ++i) {
        const bool chars = tokens[i].token.isWord("beginbfchar");
        const bool ranges = tokens[i].token.isWord("beginbfrange");
        if (!chars && !ranges)
            continue;
        const Block block(tokens, i + 1, ranges);
        if (block.changed()) {
            // The entry count before the keyword goes with the block.
            const size_t start = i > 0 && tokens[i - 1].token.isInteger() ? tokens[i - 1].start : tokens[i].start;
            repaired.append(map, copied, start - copied);
            repaired += block.text();
            copied = tokens[block.endToken()].end;
            changed = true;
        }
        i = block.endToken();
    }
    if (!changed)
        return std::nullopt;
    repaired.append(map, copied);
    return repaired;
}

// QPDFWriter's output into the device, which the caller commits only when it is complete.
class DevicePipeline : public Pipeline
{
public:
    // Thrown when the device took less than it was given: the caller asks it why.
    struct Refused
    {
    };

    explicit DevicePipeline(QIODevice &device) : Pipeline("PDF file", nullptr), m_device(device) {}

    void write(unsigned char const *data, size_t length) override
    {
        // A short write throws Refused, which unwinds QPDFWriter::write. `repair` maps it to
        // WriteFailed with `said` empty, so the caller asks the device for the reason.
        if (m_device.write(reinterpret_cast<const char *>(data), qint64(length)) != qint64(length))
            throw Refused();
    }
    void finish() override {}

private:
    QIODevice &m_device;
};

void throwFirstWarning(QPDF &pdf)
{
    // Suppressed warnings are still collected. The first one becomes an exception, so each phase's
    // catch turns it into a failure.
    if (pdf.anyWarnings())
        throw std::runtime_error(pdf.getWarnings().front().what());
}

// The fonts the pages draw with, from their resources and those of the forms they use. Only
// these few objects are read: going through every object of a long report would parse each
// page's streams' dictionaries for nothing.
std::vector<QPDFObjectHandle> fontsOf(QPDF &pdf)
{
    std::vector<QPDFObjectHandle> fonts;
    std::set<QPDFObjGen> seenFonts;
    std::set<QPDFObjGen> seenResources;
    std::vector<QPDFObjectHandle> resources;
    // getAttribute also finds resources inherited from the page tree. The dictionaries reached are
    // walked as a stack, and the resources of form XObjects are pushed in turn.
    for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(pdf).getAllPages())
        resources.push_back(page.getAttribute("/Resources", false));
    while (!resources.empty()) {
        QPDFObjectHandle current = resources.back();
        resources.pop_back();
        if (!current.isDictionary())
            continue;
        // An indirect resources dictionary shared by several pages or forms is visited once.
        // Direct ones have no object number and are visited each time they are reached.
        if (current.isIndirect() && !seenResources.insert(current.getObjGen()).second)
            continue;
        QPDFObjectHandle dictionary = current.getKey("/Font");
        if (dictionary.isDictionary()) {
            for (const std::string &key : dictionary.getKeys()) {
                QPDFObjectHandle font = dictionary.getKey(key);
                if (font.isDictionary() && (!font.isIndirect() || seenFonts.insert(font.getObjGen()).second))
                    fonts.push_back(font);
            }
        }
        QPDFObjectHandle forms = current.getKey("/XObject");
        if (forms.isDictionary()) {
            for (const std::string &key : forms.getKeys()) {
                QPDFObjectHandle form = forms.getKey(key);
                if (form.isStream())
                    resources.push_back(form.getDict().getKey("/Resources"));
            }
        }
    }
    return fonts;
}

class TextLayerRepair final : public PdfTextModule
{
public:
    Outcome repair(const QByteArray &bytes, const QByteArray &name, QIODevice &out, QString *said) const override
    {
        // `said` must be non-null. It starts empty so that a refused write leaves nothing in it.
        said->clear();
        QPDF pdf;
        try {
            // A warning means a damaged file, which Qt does not write: refused, not repaired.
            pdf.setSuppressWarnings(true);
            pdf.processMemoryFile(name.constData(), bytes.constData(), size_t(bytes.size()));
            std::set<QPDFObjGen> seen; // fonts may share a map
            for (QPDFObjectHandle font : fontsOf(pdf)) {
                QPDFObjectHandle map = font.getKey("/ToUnicode");
                // Fonts without a ToUnicode stream are skipped, as are maps already handled
                // through another font.
                if (!map.isStream() || !seen.insert(map.getObjGen()).second)
                    continue;
                // If libqpdf cannot decode a map's filter, this throws, and the file counts as
                // Unreadable.
                const std::shared_ptr<Buffer> data = map.getStreamData(qpdf_dl_generalized);
                const std::string text(reinterpret_cast<const char *>(data->getBuffer()), data->getSize());
                // The new data is stored with null Filter and DecodeParms, so it stays unfiltered
                // until the writer compresses it.
                if (const std::optional<std::string> repaired = repairedMap(text))
                    map.replaceStreamData(*repaired, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
            }
            throwFirstWarning(pdf);
        } catch (const std::exception &e) {
            *said = QString::fromStdString(e.what()).trimmed();
            return Outcome::Unreadable;
        }

        try {
            DevicePipeline pipeline(out);
            QPDFWriter writer(pdf);
            writer.setOutputPipeline(&pipeline);
            // Streams Qt compressed are copied as they are; the rest, the maps among them,
            // are compressed. Object streams only where the file had them.
            writer.setCompressStreams(true);
            writer.setDecodeLevel(qpdf_dl_none);
            writer.setObjectStreamMode(qpdf_o_preserve);
            writer.write();
            throwFirstWarning(pdf);
        } catch (const DevicePipeline::Refused &) {
            return Outcome::WriteFailed;
        } catch (const std::exception &e) {
            *said = QString::fromStdString(e.what());
            return Outcome::WriteFailed;
        }
        return Outcome::Written;
    }
};

} // namespace

} // namespace reports

MORVANE_MODULE(reports::PdfTextModule, reports::TextLayerRepair)
