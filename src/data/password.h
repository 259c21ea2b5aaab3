#pragma once

#include <QString>

// Passwords are stored as Argon2id hashes (libsodium's crypto_pwhash_str format).
namespace password {

QString hash(const QString &plain);
bool isHash(const QString &stored);
// True when `plain` is the password behind `stored`. A stored value that is not a hash
// (a password from an older file) is compared as clear text.
bool matches(const QString &stored, const QString &plain);
// True when `stored` is clear text, or a hash made with weaker settings than hash() uses now.
bool needsRehash(const QString &stored);

} // namespace password
