#pragma once

#include <QtGlobal>

#include <sys/resource.h>

// While it lives, no file of this process may grow past `bytes`: writes beyond fail as on
// a full disk (with EFBIG, the signal ignored).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_old{};
};
