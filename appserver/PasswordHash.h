#pragma once

#include <QString>

namespace vorpa {

class Store;

/// Passwords at rest: an Argon2id hash string (libsodium's crypto_pwhash_str, salt and cost
/// inside it, "$argon2id$v=19$m=...,t=...,p=1$salt$hash"), never the password itself.
namespace passwords {

/// libsodium's interactive limits (2 passes over 64 MiB) unless weakened for tests.
/// weak: the smallest cost libsodium allows, so that a test suite creating many sample databases
/// stays quick. Never for a database that holds real passwords. Process-wide.
void setWeakCostForTests(bool weak);

/// A fresh salted hash of the password; raises StoreError when libsodium cannot make one (out
/// of memory).
QString hash(const QString &password);
/// True when stored is a hash string of this module's kind.
bool isHash(const QString &stored);
/// True when password is the one stored was made from. A verification that succeeded is
/// remembered in memory (as a keyed digest of the hash string and the password, keyed by a
/// random key of this process), so a client opening its next connection is not charged the
/// full cost again; a wrong password always costs it.
bool verify(const QString &stored, const QString &password);
/// Costs what a verification costs, for an attempt that has no stored hash to check against
/// (an unknown user), so that the answer's timing does not tell the two apart.
void spendVerification(const QString &password);

/// Replaces every clear password in the users' table by its hash (a database from before
/// passwords were hashed); returns how many were converted.
int hashClearPasswords(Store &store);

} // namespace passwords

} // namespace vorpa
