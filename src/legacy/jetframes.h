#pragma once

#include <QtGlobal>

// What the old-file reader (morvane-jetreader, jetreader.cpp) sends the program on its
// standard output: frames, each a QByteArray as QDataStream writes one (its size, then its
// bytes), holding a kind and the kind's values written with QDataStream.
namespace legacy {

enum Frame : quint8 {
    Names = 1, // QStringList: the file's user tables
    Table,     // QString name, QStringList columns: the rows of that table follow
    Rows,      // QList<QVariantList>: the next rows, each value a QString (texts, and numbers as
               // written), a double (a date and time: Jet's day number, see jetDateTime()) or null
    Failed,    // QString: why the file or a table cannot be read
    Done,      // every wanted table was sent
};

// Rows in one Rows frame at most.
inline constexpr int RowsPerFrame = 512;

} // namespace legacy
