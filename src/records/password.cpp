/*
 * Wraps libsodium's Argon2id string hashing. hash writes a hash at the interactive limits, and
 * hashProblem checks a stored value's form and cost before matches lets libsodium verify it.
 * needsRehash tells when a stored value should be replaced by hash's output. A value without the
 * Argon2id prefix is treated as clear text, and each path that calls libsodium first runs
 * ensureSodium.
 */
#include "records/password.h"

#include "engine/dberror.h"

#include <QRegularExpression>

#include <sodium.h>

namespace password {

namespace {

void ensureSodium()
{
    // Initialised once per process: sodium_init returns 0, or 1 when it has already run, and below
    // zero only on failure, after which every call here throws.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw DbError(QStringLiteral("密码库初始化失败"));
}

// What hash() uses, in the units of the hash text: memory in KiB, passes.
constexpr quint64 OurMemory = crypto_pwhash_MEMLIMIT_INTERACTIVE / 1024;
// libsodium's interactive limits are 64 MiB and 2 passes, so OurMemory is 65536 and hashProblem's
// bounds become m ≤ 262144 and m·t ≤ 524288.
constexpr quint64 OurPasses = crypto_pwhash_OPSLIMIT_INTERACTIVE;

} // namespace

QString hash(const QString &plain)
{
    ensureSodium();
    const QByteArray bytes = plain.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, bytes.constData(), quint64(bytes.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw DbError(QStringLiteral("内存不足，无法计算密码散列"));
    return QString::fromLatin1(out);
}

bool isHash(const QString &stored)
{
    return stored.startsWith(QLatin1String(crypto_pwhash_argon2id_STRPREFIX));
}

QString hashProblem(const QString &stored)
{
    if (stored.isEmpty())
        return QStringLiteral("密码为空");
    if (!isHash(stored))
        return QStringLiteral("密码没有加密保存");
    // Base64 without padding: 22 characters for 16 bytes, 43 for 32.
    static const QRegularExpression form(QStringLiteral(
        R"(^\$argon2id\$v=19\$m=(\d{1,10}),t=(\d{1,10}),p=1\$[A-Za-z0-9+/]{22}\$[A-Za-z0-9+/]{43}$)"));
    const QRegularExpressionMatch match = form.match(stored);
    if (!match.hasMatch())
        return QStringLiteral("密码散列的格式不对");
    const quint64 memory = match.captured(1).toULongLong();
    const quint64 passes = match.captured(2).toULongLong();
    if (memory < crypto_pwhash_MEMLIMIT_MIN / 1024 || passes < crypto_pwhash_argon2id_OPSLIMIT_MIN)
        return QStringLiteral("密码散列的格式不对");
    // The memory test runs first and caps memory at 262144 before the product is taken, so
    // ten-digit captures cannot overflow it; m=262144,t=2 passes and m=262144,t=3 is refused.
    if (memory > MaxCostFactor * OurMemory || memory * passes > MaxCostFactor * OurMemory * OurPasses)
        return QStringLiteral("密码散列的计算量（m=%1，t=%2）超出本程序使用的范围").arg(memory).arg(passes);
    return {};
}

bool matches(const QString &stored, const QString &plain)
{
    if (!isHash(stored))
        return stored == plain;
    if (!hashProblem(stored).isEmpty())
        return false;
    ensureSodium();
    const QByteArray bytes = plain.toUtf8();
    return crypto_pwhash_str_verify(stored.toLatin1().constData(), bytes.constData(),
                                    quint64(bytes.size())) == 0;
}

bool needsRehash(const QString &stored)
{
    if (!isHash(stored))
        return true;
    ensureSodium();
    return crypto_pwhash_str_needs_rehash(stored.toLatin1().constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0;
}

} // namespace password
