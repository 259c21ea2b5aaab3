#pragma once

#include "records/audit.h"

#include <QDateTime>
#include <QString>

#include <optional>

// This PC's witness of each database's trail, kept outside the database: the 序号 and hash of the
// newest entry it wrote or verified, under the database's identity (schema::identityOf), so that
// a copied or moved database is still known. Whoever can change the database cannot reach it:
// entries deleted at the end, every entry deleted, or the chain made anew after a change all
// show against it. It moves after a login, at 校验记录 and when the program closes, never
// past what does not match unless an administrator accepts the trail as it is (accept()).
namespace witness {

// The file the witnesses are kept in: 操作记录见证.json in the user's settings folder
// (~/.config/Morvane/), mode 0600, replaced whole at every write.
QString filePath();
// Tests keep theirs in a folder of their own; empty: the user's file again.
void setFilePath(const QString &path);

// What comparing the open database's trail with this PC's witness found.
struct Finding
{
    enum Kind {
        Holds,         // the witnessed entry is there with its hash, the later ones chain to it
        NotWitnessed,  // this PC keeps no witness of the database (never opened it here)
        NoFile,        // this PC has no witness file (its first start, or the file was deleted)
        Unreadable,    // the witness file cannot be read or is damaged: nothing to compare
        Removed,       // the witnessed entry is gone (entries deleted, the trail emptied)
        Rewritten,     // the witnessed entry holds another hash: the chain was made anew
        Broken,        // an entry after the witnessed one does not chain to it
        Inserted,      // the trail holds more (or fewer) entries than its numbers say
        OtherDatabase, // the database here has another identity than the one witnessed here
    };
    Kind kind = NotWitnessed;
    audit::Mark witnessed;                 // what this PC kept
    QDateTime witnessedAt;                 // when it kept it
    std::optional<audit::Mark> newest;     // the trail's newest entry, verified from the witnessed one (Holds)
    qint64 entries = 0;                    // how many entries the trail holds
    qint64 lastNumber = 0;                 // the highest 序号 the trail holds
    std::optional<qint64> firstBroken;     // the first entry a walk found broken
    QString problem;                       // NoFile: why; OtherDatabase: where it was witnessed

    // What this PC witnessed is missing or changed, or cannot be read: the witness stays
    // until an administrator accepts the trail as it is.
    bool mismatch() const { return kind >= Unreadable; }
    // What the user reads.
    QString text() const;
};

// Compares the open database's trail with this PC's witness of it: the witnessed entry still
// there with its hash, the entries after it chained to it, as many entries as numbers. Never
// changes the witness. Throws DbError.
Finding compare();

// Compares when the database has just been opened, before the program appends anything, and
// keeps that finding for the first login (compare() later may know less: entries appended
// since can take the numbers of entries deleted before). Never throws: a failure is a finding.
void compareAtOpening();
// The finding of the last opening when it did not hold, then forgotten.
std::optional<Finding> takeOpeningFinding();

// True when the last opening found the trail empty (a new database): its first witness may
// then be kept without a word.
bool emptyAtOpening();

// Moves this PC's witness on to `finding.newest` when the finding holds; never past a mismatch.
// False when not moved. Throws DbError when the witness file cannot be written.
bool advance(const Finding &finding);
// compare() then advance(): after a login, when the program closes. Never throws: a witness
// that cannot be moved stays where it was.
void update();
// Keeps the trail's newest entry as the first witness of a database this PC has none of
// (NotWitnessed, NoFile). Throws DbError when the witness file cannot be written.
void start();

// An administrator accepts the trail as it is after `finding` was told: an entry says what this
// PC had witnessed and why it did not match, and the witness moves to that entry. A damaged
// witness file is kept beside the new one. Throws DbError.
void accept(const Finding &finding);

// A restore replaced the trail: the witness moves to the newest entry (the restore's), whatever
// it held. Throws DbError when the witness file cannot be written.
void restart();

// The text of this PC's witness of the open database, for the restore's entry: "第 N 号（校验值 …）".
QString describeKept();

} // namespace witness
