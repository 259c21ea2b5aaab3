/*
 * Hashes passwords into libsodium's Argon2id string form, checks a typed password against a stored
 * value, and tells when a stored value should be hashed again. Every libsodium call goes through
 * ensureSodium first, which runs sodium_init once and throws DbError whenever that failed. A
 * stored value without the Argon2id prefix is treated as clear text: it matches only an identical
 * string and always needs a rehash.
 */
#include "data/password.h"

#include "data/dberror.h"

#include <sodium.h>

namespace password {

namespace {

void ensureSodium()
{
    // A function-local static, so initialisation runs once; sodium_init returns 1 when already
    // initialised, hence >= 0 rather than == 0.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw DbError(QStringLiteral("密码库初始化失败"));
}

} // namespace

QString hash(const QString &plain)
{
    ensureSodium();
    const QByteArray bytes = plain.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, bytes.constData(), quint64(bytes.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw DbError(QStringLiteral("内存不足，无法计算密码散列"));
    // The output is a NUL-terminated ASCII string inside the buffer, so Latin-1 conversion reads
    // it whole.
    return QString::fromLatin1(out);
}

bool isHash(const QString &stored)
{
    return stored.startsWith(QLatin1String(crypto_pwhash_argon2id_STRPREFIX));
}

bool matches(const QString &stored, const QString &plain)
{
    if (!isHash(stored))
        return stored == plain;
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
