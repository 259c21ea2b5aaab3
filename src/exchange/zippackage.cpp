/*
 * Checks a zip package held in memory and gives back a copy of it for reading. checkedPackage
 * opens the bytes with libzip's consistency check and refuses too many parts, encrypted parts, and
 * declared sizes whose sum exceeds MaxInflatedBytes. It then inflates every part with checkPart
 * and compares what comes out with what the part's header declares. The relationships parts are
 * kept from that pass, and withRelativeTargets makes their absolute internal targets relative.
 * rewritten then copies every part into a new in-memory archive, putting the changed relationships
 * parts in place of the old ones.
 */
#include "exchange/zippackage.h"

#include <QList>
#include <QStringList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <zip.h>

#include <memory>

namespace exchange {

namespace {

constexpr qint64 BlockBytes = 64 * 1024;

QString megabytes(quint64 bytes)
{
    // Under 10 MiB one decimal is shown: 1.5 MiB gives "1.5", while 20 MiB gives "20".
    return QString::number(double(bytes) / (1 << 20), 'f', bytes < (quint64(10) << 20) ? 1 : 0);
}

// A libzip error as the user reads it.
QString problemOf(zip_error_t *error)
{
    // Known codes get a short explanation. Any other code falls back to libzip's own text in
    // brackets.
    switch (zip_error_code_zip(error)) {
    case ZIP_ER_NOZIP:
        return QStringLiteral("不是 zip 压缩格式的文件");
    case ZIP_ER_INCONS:
        return QStringLiteral("压缩包的目录与其中的内容不一致");
    case ZIP_ER_CRC:
        return QStringLiteral("压缩的内容没有通过校验");
    case ZIP_ER_COMPNOTSUPP:
        return QStringLiteral("使用了不支持的压缩方式");
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        return QStringLiteral("文件已加密");
    case ZIP_ER_MULTIDISK:
        return QStringLiteral("是分卷压缩的文件");
    case ZIP_ER_MEMORY:
        return QStringLiteral("内存不足");
    default:
        return QStringLiteral("压缩包已损坏（%1）").arg(QString::fromUtf8(zip_error_strerror(error)));
    }
}

struct ArchiveCloser
{
    // zip_discard frees the archive without writing anything. The one successful write in
    // rewritten calls zip_close and releases the pointer instead.
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct SourceFreer
{
    void operator()(zip_source_t *source) const { zip_source_free(source); }
};
using Source = std::unique_ptr<zip_source_t, SourceFreer>;

struct FileCloser
{
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};

// The folder a relationships part's targets are relative to: "xl/" for
// "xl/_rels/workbook.xml.rels", "" for the package's "_rels/.rels".
QStringList baseFolderOf(const QString &relsPart)
{
    // For example, "xl/worksheets/_rels/sheet1.xml.rels" gives ["xl", "worksheets"]. A part not
    // inside a _rels folder gives its own folder.
    QStringList folders = relsPart.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    folders.removeLast(); // the part's own name
    if (!folders.isEmpty() && folders.last() == QLatin1String("_rels"))
        folders.removeLast();
    return folders;
}

// `absolute` ("/xl/worksheets/sheet1.xml") as seen from `base` (["xl"]): "worksheets/sheet1.xml".
QString relativeTo(const QStringList &base, const QString &absolute)
{
    const QStringList target = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    qsizetype common = 0;
    // The common prefix never takes the target's last element, its file name. For example, base
    // ["xl", "worksheets"] and "/xl/media/a.png" share "xl", so one "../" is added for
    // "worksheets", giving "../media/a.png".
    while (common < base.size() && common < target.size() - 1 && base.at(common) == target.at(common))
        ++common;
    QString relative;
    for (qsizetype i = common; i < base.size(); ++i)
        relative += QLatin1String("../");
    return relative + target.mid(common).join(QLatin1Char('/'));
}

// A relationships part with its internal targets relative; nullopt when it has no absolute
// one (or is no XML: liborcus says so itself).
std::optional<QByteArray> withRelativeTargets(const QString &part, const QByteArray &xml)
{
    const QStringList base = baseFolderOf(part);
    QByteArray rewritten;
    QXmlStreamReader reader(xml);
    QXmlStreamWriter writer(&rewritten);
    bool changed = false;
    while (!reader.atEnd()) {
        // Every token is copied unchanged except the start of an internal Relationship whose
        // Target is absolute. Any read error gives up, and the part is left as it was.
        reader.readNext();
        if (reader.hasError())
            return std::nullopt;
        const QXmlStreamAttributes attributes = reader.attributes();
        const QString target = attributes.value(QLatin1String("Target")).toString();
        if (reader.isStartElement() && reader.name() == QLatin1String("Relationship") && target.startsWith(QLatin1Char('/'))
            && attributes.value(QLatin1String("TargetMode")) != QLatin1String("External")) {
            // The element is written anew with each attribute copied and only Target rewritten.
            // `continue` skips writeCurrentToken, so the start tag is not written twice; its end
            // tag is copied later like any other token.
            writer.writeStartElement(reader.namespaceUri().toString(), reader.name().toString());
            for (const QXmlStreamAttribute &attribute : attributes) {
                writer.writeAttribute(attribute.qualifiedName().toString(), attribute.name() == QLatin1String("Target")
                                                                                 ? relativeTo(base, target)
                                                                                 : attribute.value().toString());
            }
            changed = true;
            continue;
        }
        writer.writeCurrentToken(reader);
    }
    // When nothing changed the result is nullopt, so an untouched part is copied from the archive
    // as it is rather than re-serialized.
    return changed ? std::optional<QByteArray>(rewritten) : std::nullopt;
}

bool isRelationships(const QString &part)
{
    return part.endsWith(QLatin1String(".rels"));
}

// Inflates the part `index` in blocks, counting what comes out against what its headers
// declare; the relationships parts are kept. "" when the part is sound.
QString checkPart(zip_t *archive, const zip_stat_t &stat, QByteArray *kept)
{
    const QString name = QString::fromUtf8(stat.name);
    std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(archive, stat.index, 0));
    if (!file)
        return QStringLiteral("无法读取其中的 %1：%2").arg(name, problemOf(zip_get_error(archive)));
    // One 64 KiB buffer is reused for every read, so memory stays bounded however far a part
    // inflates.
    QByteArray block(BlockBytes, Qt::Uninitialized);
    quint64 inflated = 0;
    for (;;) {
        const zip_int64_t read = zip_fread(file.get(), block.data(), zip_uint64_t(block.size()));
        if (read < 0)
            return QStringLiteral("无法读取其中的 %1：%2").arg(name, problemOf(zip_file_get_error(file.get())));
        if (read == 0)
            break;
        inflated += quint64(read);
        // Inflating stops as soon as the count passes the declared size, so no more than one block
        // beyond the declared size is ever read.
        if (inflated > stat.size)
            return QStringLiteral("其中的 %1 解压后比记录的 %2 字节更大，文件可能是恶意构造的").arg(name).arg(stat.size);
        if (kept)
            kept->append(block.constData(), read);
    }
    // A part that ends short of its declared size is refused as well.
    if (inflated != stat.size)
        return QStringLiteral("其中的 %1 解压后只有 %2 字节，与记录的 %3 字节不符").arg(name).arg(inflated).arg(stat.size);
    return {};
}

// The archive written anew into memory: the parts copied as they are, but for the
// relationships parts given in `replaced` (part index -> new content).
std::optional<QByteArray> rewritten(zip_t *in, const QList<QPair<zip_uint64_t, QByteArray>> &replaced, QString *error)
{
    zip_error_t zipError;
    zip_error_init(&zipError);
    // An empty, growable buffer source that the new archive is written into.
    const Source target(zip_source_buffer_create(nullptr, 0, 0, &zipError));
    if (!target) {
        *error = problemOf(&zipError);
        zip_error_fini(&zipError);
        return std::nullopt;
    }
    // The extra reference keeps the buffer alive after zip_close frees the archive, so its bytes
    // can be read back below; `target` drops that reference at the end.
    zip_source_keep(target.get());
    Archive out(zip_open_from_source(target.get(), ZIP_TRUNCATE, &zipError));
    if (!out) {
        zip_source_free(target.get()); // the reference zip_open_from_source did not take
        *error = problemOf(&zipError);
        zip_error_fini(&zipError);
        return std::nullopt;
    }
    const zip_int64_t count = zip_get_num_entries(in, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *name = zip_get_name(in, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        zip_source_t *content = nullptr;
        // A linear search of `replaced`. zip_source_buffer reads `bytes` in place, which stays
        // valid until zip_close because `replaced` belongs to the caller.
        for (const auto &[index, bytes] : replaced) {
            if (index == zip_uint64_t(i))
                content = zip_source_buffer(out.get(), bytes.constData(), zip_uint64_t(bytes.size()), 0);
        }
        if (!content)
            content = zip_source_zip(out.get(), in, zip_uint64_t(i), 0, 0, -1);
        // On success zip_file_add owns `content`, so it is freed here only on failure.
        if (!content || zip_file_add(out.get(), name, content, ZIP_FL_ENC_RAW) < 0) {
            if (content)
                zip_source_free(content);
            *error = problemOf(zip_get_error(out.get()));
            return std::nullopt;
        }
    }
    // zip_close writes the whole archive into the buffer source.
    if (zip_close(out.get()) != 0) {
        *error = problemOf(zip_get_error(out.get()));
        return std::nullopt;
    }
    out.release(); // zip_close freed it
    QByteArray bytes;
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The buffer is then read back whole: stat gives its size, and a short read counts as an
    // error.
    if (zip_source_stat(target.get(), &stat) != 0 || zip_source_open(target.get()) != 0) {
        *error = problemOf(zip_source_error(target.get()));
        return std::nullopt;
    }
    bytes.resize(qsizetype(stat.size));
    const zip_int64_t read = zip_source_read(target.get(), bytes.data(), stat.size);
    zip_source_close(target.get());
    if (read != zip_int64_t(stat.size)) {
        *error = problemOf(zip_source_error(target.get()));
        return std::nullopt;
    }
    return bytes;
}

} // namespace

std::optional<QByteArray> checkedPackage(const QByteArray &bytes, QString *error)
{
    zip_error_t zipError;
    zip_error_init(&zipError);
    // The source reads `bytes` in place without owning them, so `bytes` must stay alive as long as
    // `in`.
    zip_source_t *source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &zipError);
    Archive in(source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &zipError) : nullptr);
    if (!in) {
        // After a failed open the source is still ours to free; after a successful one the archive
        // owns it.
        if (source)
            zip_source_free(source);
        *error = QStringLiteral("文件内容无法识别，可能已损坏或不是所选的格式（%1）").arg(problemOf(&zipError));
        zip_error_fini(&zipError);
        return std::nullopt;
    }
    const zip_int64_t count = zip_get_num_entries(in.get(), 0);
    // The number of parts is checked before any header is read.
    if (count > MaxParts) {
        *error = QStringLiteral("压缩包中有 %1 个文件，超过了表格文件可以有的 %2 个").arg(count).arg(MaxParts);
        return std::nullopt;
    }
    // What the headers declare, before anything is inflated.
    QList<zip_stat_t> parts;
    quint64 declared = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(in.get(), zip_uint64_t(i), 0, &stat) != 0) {
            *error = problemOf(zip_get_error(in.get()));
            return std::nullopt;
        }
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) {
            *error = QStringLiteral("文件已加密，请在表格程序中取消密码后另存再导入");
            return std::nullopt;
        }
        // The check is written as a subtraction so the sum cannot overflow: `declared` never
        // exceeds MaxInflatedBytes, so the difference never wraps. For example, were the limit 100
        // with 90 already declared, a part declaring 11 would be refused.
        if (stat.size > quint64(MaxInflatedBytes) - declared) {
            *error = QStringLiteral("其中的 %1 解压后有 %2 MB，表格文件解压后最多可以有 %3 MB")
                         .arg(QString::fromUtf8(stat.name), megabytes(stat.size), megabytes(MaxInflatedBytes));
            return std::nullopt;
        }
        declared += stat.size;
        parts << stat;
    }
    // What they hold, inflated in blocks: no part may hold more than it declares.
    QList<QPair<zip_uint64_t, QByteArray>> replaced;
    for (const zip_stat_t &stat : parts) {
        const QString name = QString::fromUtf8(stat.name);
        QByteArray xml;
        // Every part is inflated in full to check it, but only relationships parts keep their
        // bytes.
        const QString problem = checkPart(in.get(), stat, isRelationships(name) ? &xml : nullptr);
        if (!problem.isEmpty()) {
            *error = problem;
            return std::nullopt;
        }
        if (isRelationships(name)) {
            if (std::optional<QByteArray> relative = withRelativeTargets(name, xml))
                replaced.append({stat.index, *relative});
        }
    }
    // The archive is written anew even when no part was replaced.
    return rewritten(in.get(), replaced, error);
}

} // namespace exchange
