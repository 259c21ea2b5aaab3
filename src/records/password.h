#pragma once

#include <QString>

// Passwords are stored as Argon2id hashes (libsodium's crypto_pwhash_str format).
namespace password {

QString hash(const QString &plain);
bool isHash(const QString &stored);
// Why `stored` is not a hash as hash() writes them ("" when it is one): libsodium's Argon2id
// form with one lane, a 16-byte salt and a 32-byte hash, whose memory is at most
// MaxCostFactor times what hash() uses and whose memory times passes is at most
// MaxCostFactor times hash()'s. Only such a hash is ever verified: a crafted one can neither
// log in nor make a login wait.
QString hashProblem(const QString &stored);
inline constexpr int MaxCostFactor = 4;
// True when `plain` is the password behind `stored`. A stored value that is not a hash
// (a password from an older file) is compared as clear text; a hash outside the bounds
// above matches nothing.
bool matches(const QString &stored, const QString &plain);
// True when `stored` is clear text, or a hash made with weaker settings than hash() uses now.
bool needsRehash(const QString &stored);

} // namespace password
