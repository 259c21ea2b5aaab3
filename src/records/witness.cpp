/*
 * Keeps one mark per database identity (entry number, hash, location, time) in a JSON file outside
 * the database, and compares the open database's audit trail against it. readStore and writeStore
 * load and replace that file whole. compare reads the trail inside one snapshot and classifies
 * what it finds. compareAtOpening holds that finding in file-level state until takeOpeningFinding
 * hands it out once. advance, start, accept and restart move the witness by reading the store,
 * putting the trail's newest mark under the identity and writing the store back; keep skips a
 * database that has no identity.
 */
#include "records/witness.h"

#include "engine/database.h"
#include "engine/dberror.h"
#include "engine/files.h"
#include "engine/schema.h"
#include "engine/server.h"
#include "engine/sql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSysInfo>

namespace witness {

namespace {

// Empty means the default path under the user's settings folder; it is set only through
// setFilePath.
QString s_path;

const QString Databases = QStringLiteral("databases");
const QString NumberKey = QStringLiteral("number");
const QString HashKey = QStringLiteral("hash");
const QString LocationKey = QStringLiteral("location");
const QString TimeKey = QStringLiteral("time");

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// What this PC kept of one database.
struct Kept
{
    audit::Mark mark;
    QString location;
    QDateTime when;
};

// The witness file as read: every database's witness, or why there is none to read.
struct Store
{
    QHash<QString, Kept> kept;
    bool missing = false;
    QString problem; // unreadable or damaged: why
};

// A mark counts only with a positive number and a hash of exactly 64 lowercase hex digits;
// anything else marks the whole file damaged.
bool wellFormed(const Kept &kept)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    return kept.mark.number > 0 && hex.match(kept.mark.hash).hasMatch();
}

// Returns every witness, or none with problem set. A missing file also sets missing, so callers
// can tell a first start (NoFile) from damage (Unreadable).
Store readStore()
{
    Store store;
    QFile file(filePath());
    if (!file.exists()) {
        store.missing = true;
        store.problem = QStringLiteral("本机的操作记录见证文件 %1 不存在").arg(shown(file.fileName()));
        return store;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        store.problem = QStringLiteral("无法读取本机的操作记录见证文件 %1：%2").arg(shown(file.fileName()), files::failureOf(file));
        return store;
    }
    // A witness is a few lines; anything much larger is not ours.
    const QByteArray bytes = file.read(4 << 20);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    const QString damaged = QStringLiteral("本机的操作记录见证文件 %1 已损坏").arg(shown(file.fileName()));
    if (error.error != QJsonParseError::NoError || !document.isObject() || !document.object().value(Databases).isObject()) {
        store.problem = damaged;
        return store;
    }
    const QJsonObject databases = document.object().value(Databases).toObject();
    for (auto it = databases.begin(); it != databases.end(); ++it) {
        const QJsonObject one = it.value().toObject();
        const Kept kept{{qint64(one.value(NumberKey).toDouble()), one.value(HashKey).toString()},
                        one.value(LocationKey).toString(),
                        QDateTime::fromString(one.value(TimeKey).toString(), Qt::ISODate)};
        // One bad entry discards every entry, so a partial store can never be written back over
        // the file.
        if (!wellFormed(kept)) {
            store.problem = damaged;
            store.kept.clear();
            return store;
        }
        store.kept.insert(it.key(), kept);
    }
    return store;
}

// Writes `store` in place of the witness file: whole or not at all, readable by its owner only.
void writeStore(const Store &store)
{
    const QFileInfo info(filePath());
    // The folder is created private only when it does not exist yet; an existing folder keeps its
    // mode.
    if (!info.absoluteDir().exists() && !files::makePrivateFolder(info.absolutePath()))
        throw DbError(QStringLiteral("无法创建文件夹 %1").arg(shown(info.absolutePath())));
    QJsonObject databases;
    for (auto it = store.kept.begin(); it != store.kept.end(); ++it) {
        databases.insert(it.key(), QJsonObject{{NumberKey, double(it->mark.number)},
                                               {HashKey, it->mark.hash},
                                               {LocationKey, it->location},
                                               {TimeKey, it->when.toString(Qt::ISODate)}});
    }
    // QSaveFile writes to a temporary file and renames it over the old one at commit, so a failed
    // write leaves the previous witnesses in place.
    QSaveFile file(info.absoluteFilePath());
    const QString cannot = QStringLiteral("无法写入本机的操作记录见证文件 %1：").arg(shown(info.absoluteFilePath()));
    if (!file.open(QIODevice::WriteOnly))
        throw DbError(cannot + files::failureOf(file));
    // The file written in its place is made the owner's before anything is in it.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QString reason;
    if (!files::writeAll(file, QJsonDocument(QJsonObject{{Databases, databases}}).toJson(), &reason)) {
        // cancelWriting keeps a later commit from putting the partial write in the file's place.
        file.cancelWriting();
        throw DbError(cannot + reason);
    }
    if (!file.commit())
        throw DbError(cannot + files::failureOf(file));
}

// Where the open database is, as a witness names it.
QString location()
{
    if (const std::optional<server::Address> address = db::serverAddress())
        return server::describe(*address);
    return QFileInfo(db::filePath()).absoluteFilePath();
}

// Keeps `mark` as this PC's witness of the open database.
void keep(Store store, const audit::Mark &mark)
{
    // A database without an identity cannot be told apart from a copy of it, so nothing is kept
    // and the file is not touched.
    const QString identity = schema::identityOf(db::connection());
    if (identity.isEmpty())
        return;
    // Replaces any earlier witness under the same identity; the witnesses of other databases read
    // into the store are written back unchanged.
    store.kept.insert(identity, {mark, location(), QDateTime::currentDateTime()});
    writeStore(store);
}

QString markText(const audit::Mark &mark)
{
    // Shows only the first 16 of the hash's 64 digits.
    return QStringLiteral("第 %1 号（校验值 %2…）").arg(mark.number).arg(mark.hash.left(16));
}

// The finding of the last opening when it did not hold, kept until takeOpeningFinding takes it.
std::optional<Finding> s_opening;
bool s_emptyAtOpening = false;

} // namespace

QString filePath()
{
    if (!s_path.isEmpty())
        return s_path;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Morvane/操作记录见证.json"));
}

void setFilePath(const QString &path)
{
    s_path = path;
}

QString Finding::text() const
{
    const QString kept = QStringLiteral("本机在 %1 记下的最后一条操作记录是%2")
                             .arg(witnessedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm")), markText(witnessed));
    switch (kind) {
    case Holds:
        return QStringLiteral("与本机的见证相符：%1，这一条和它之后的记录都在。").arg(kept);
    case NotWitnessed:
        return QStringLiteral("本机没有这个数据库的操作记录见证（本机第一次使用这个数据库），无法判断以前的记录是否被删除或改写。");
    case NoFile:
        return problem + QStringLiteral("（本机第一次使用本程序，或这个文件被删除了），无法与本机的见证比较，不能判断以前的记录是否被删除或改写。");
    case Unreadable:
        return problem + QStringLiteral("，无法与本机的见证比较，不能判断记录是否被删除或改写。");
    case Removed:
        // Removed is told three ways: no entries left, the trail now ending before the witnessed
        // number (witnessed 40, last 35 gives the second text), or a gap where the witnessed entry
        // was.
        if (entries == 0)
            return QStringLiteral("操作记录已被全部删除：%1，现在一条记录也没有。").arg(kept);
        if (lastNumber < witnessed.number)
            return QStringLiteral("操作记录第 %1 号以后的记录已被删除：%2，现在最后一条是第 %3 号。")
                .arg(lastNumber)
                .arg(kept)
                .arg(lastNumber);
        return QStringLiteral("操作记录第 %1 号已被删除：%2，现在没有这一条。").arg(witnessed.number).arg(kept);
    case Rewritten:
        return QStringLiteral("操作记录第 %1 号或它以前的记录已被改写，整条记录链被重新计算过：%2，现在这一条的校验值不同。")
            .arg(witnessed.number)
            .arg(kept);
    // Without a walk's result, the break is placed right after the witnessed entry, e.g. 41 after
    // 40.
    case Broken:
        return QStringLiteral("操作记录第 %1 号以后的记录已被删除或改写：从第 %2 号起的记录与本机记下的第 %1 号接不上。")
            .arg(witnessed.number)
            .arg(firstBroken.value_or(witnessed.number + 1));
    case Inserted:
        // firstBroken is set for Inserted only by the full walk in compare(); without it, only the
        // count and the last number are shown.
        return firstBroken ? QStringLiteral("操作记录中有记录被插入或删除：第 %1 号起的记录不可信（记录共 %2 条，最后的序号是 %3）。")
                                 .arg(*firstBroken)
                                 .arg(entries)
                                 .arg(lastNumber)
                           : QStringLiteral("操作记录中有记录被插入或删除：记录共 %1 条，最后的序号却是 %2。").arg(entries).arg(lastNumber);
    case OtherDatabase:
        return QStringLiteral("这个数据库的标识与本机在同一位置记下的数据库不同（%1）：数据库被换成了另一个，或它的标识被改动过。"
                              "本机无法判断操作记录是否被删除或改写。")
            .arg(problem);
    }
    // Reached only for a value outside the enum's kinds.
    return {};
}

Finding compare()
{
    Finding finding;
    const Store store = readStore();
    // A store that cannot be read ends the comparison before the database is queried.
    if (!store.problem.isEmpty()) {
        finding.kind = store.missing ? Finding::NoFile : Finding::Unreadable;
        finding.problem = store.problem;
        return finding;
    }
    const QString identity = schema::identityOf(db::connection());
    const auto kept = store.kept.constFind(identity);
    // An identity that is not in the file stays NotWitnessed (the default kind) unless a witness
    // was kept at this same location, which means another database is there now or its identity
    // changed.
    if (identity.isEmpty() || kept == store.kept.cend()) {
        for (const Kept &other : store.kept) {
            if (other.location == location()) {
                finding.kind = Finding::OtherDatabase;
                finding.problem = QStringLiteral("本机在 %1 记下的是另一个数据库").arg(other.when.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
                return finding;
            }
        }
        return finding;
    }
    finding.witnessed = kept->mark;
    finding.witnessedAt = kept->when;
    {
        // One moment's trail, whatever other clerks append meanwhile.
        db::Transaction snapshot(db::Transaction::Snapshot);
        // The count, the highest number and the walk from the witnessed entry all run in one
        // snapshot, so entries appended by others meanwhile cannot make them disagree.
        const QList<QSqlRecord> counted = db::records(
            Statement(QStringLiteral("SELECT count(*), COALESCE(max(序号), 0) FROM %1").arg(schema::AuditLog)));
        finding.entries = counted.value(0).value(0).toLongLong();
        finding.lastNumber = counted.value(0).value(1).toLongLong();
        const audit::Verdict from = audit::checkFrom(finding.witnessed);
        snapshot.commit();
        // The tests run in order and the first that fails decides: the witnessed number missing,
        // then its hash, then a break after it, then the count against the numbers.
        if (!from.hashes.contains(finding.witnessed.number))
            finding.kind = Finding::Removed;
        else if (from.hashes.value(finding.witnessed.number) != finding.witnessed.hash)
            finding.kind = Finding::Rewritten;
        else if (from.firstBroken) {
            finding.kind = Finding::Broken;
            finding.firstBroken = from.firstBroken;
        } else if (finding.entries != finding.witnessed.number + from.entries || finding.lastNumber != finding.entries) {
            // Holds needs entries equal to the witnessed number plus the walk's count, and the
            // last number equal to entries: witnessed 40 and 5 after it need 45 entries ending at
            // 45, while 46 entries or a last of 47 gives Inserted.
            finding.kind = Finding::Inserted;
        } else {
            finding.kind = Finding::Holds;
            // Only a holding finding carries newest, which advance moves the witness to.
            finding.newest = from.last;
        }
    }
    // Where an entry was put in, a walk along the whole chain finds it.
    if (finding.kind == Finding::Inserted)
        finding.firstBroken = audit::check().firstBroken;
    return finding;
}

void compareAtOpening()
{
    // Cleared first, so a failure below never leaves the previous opening's finding or emptiness
    // in place.
    s_opening.reset();
    s_emptyAtOpening = false;
    try {
        // If reading the newest entry throws, emptiness stays false and the failure becomes an
        // Unreadable finding.
        s_emptyAtOpening = !audit::newest();
        const Finding finding = compare();
        if (finding.kind != Finding::Holds)
            s_opening = finding;
    } catch (const DbError &error) {
        Finding unknown;
        unknown.kind = Finding::Unreadable;
        unknown.problem = QStringLiteral("无法读取操作记录（%1）").arg(error.text());
        s_opening = unknown;
    }
}

std::optional<Finding> takeOpeningFinding()
{
    // Hands the finding out once; a second call gets nullopt.
    return std::exchange(s_opening, std::nullopt);
}

bool emptyAtOpening()
{
    return s_emptyAtOpening;
}

bool advance(const Finding &finding)
{
    // Moves only on Holds with a newest mark that differs from the witnessed one, so an unchanged
    // trail does not rewrite the file.
    if (finding.kind != Finding::Holds || !finding.newest || *finding.newest == finding.witnessed)
        return false;
    // The store is read again here, so the witnesses of other databases stay as the file holds
    // them at this moment.
    keep(readStore(), *finding.newest);
    return true;
}

void start()
{
    Store store = readStore();
    // A damaged file is left alone, so a first witness never writes over it; a missing file starts
    // from an empty store.
    if (!store.problem.isEmpty() && !store.missing)
        return;
    if (const std::optional<audit::Mark> newest = audit::newest())
        keep(store, *newest);
}

void update()
{
    try {
        // Failures in reading the trail or writing the file are both dropped; the witness stays at
        // its old mark.
        advance(compare());
    } catch (const DbError &) {
    }
}

void accept(const Finding &finding)
{
    Store store = readStore();
    if (!store.problem.isEmpty() && !store.missing) {
        // Kept for whoever wants to look at it.
        const QString aside = filePath() + QStringLiteral(".损坏-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QFile::rename(filePath(), aside);
        store = {};
    }
    const std::optional<audit::Mark> before = audit::newest();
    QString why = finding.text();
    // The witnessed mark is put before the text only for the kinds that had a mark to compare.
    if (finding.kind != Finding::NotWitnessed && finding.kind != Finding::NoFile && finding.kind != Finding::OtherDatabase)
        why = QStringLiteral("本机记下的：%1\n%2").arg(markText(finding.witnessed), why);
    // The acceptance entry is appended on its own, and the witness then moves to whatever is
    // newest after it.
    audit::appendAlone({audit::TrailAccepted, schema::AuditLog, QStringLiteral("电脑：") + QSysInfo::machineHostName(), why,
                        QStringLiteral("以现在的操作记录为准，本机从这一条记起（之前最后一条：%1）")
                            .arg(before ? markText(*before) : QStringLiteral("没有记录"))});
    if (const std::optional<audit::Mark> newest = audit::newest())
        keep(store, *newest);
}

void restart()
{
    Store store = readStore();
    // Unlike accept, any read problem, missing or damaged, is replaced by an empty store without
    // keeping the old file.
    if (!store.problem.isEmpty())
        store = {};
    if (const std::optional<audit::Mark> newest = audit::newest())
        keep(store, *newest);
}

QString describeKept()
{
    const Store store = readStore();
    // Any read problem leaves the store empty, so the "none" text is shown.
    const auto kept = store.kept.constFind(schema::identityOf(db::connection()));
    return kept == store.kept.cend() ? QStringLiteral("没有") : markText(kept->mark);
}

} // namespace witness
