/*
 * Hashes and verifies passwords in libsodium's Argon2id string format, and converts clear
 * passwords left in the users' table. verify first looks in a set of keyed BLAKE2b digests of
 * earlier successes, shared by all threads under a mutex. Only when the pair is not there does it
 * run the full Argon2id check. hash takes its cost from a process-wide atomic flag that tests can
 * lower.
 */
#include "PasswordHash.h"

#include "Store.h"
#include "StoreError.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QSqlQuery>

#include <sodium.h>

#include <atomic>
#include <utility>
#include <vector>

namespace vorpa::passwords {

namespace {

std::atomic<bool> g_weak{false};

constexpr char kPrefix[] = "$argon2id$";
// Remembered successful verifications; cleared whole when full (they are only a shortcut).
constexpr qsizetype kRememberedMax = 4096;

void ensureSodium()
{
    // sodium_init runs once through the static initialiser; a failure is kept, and every later
    // call refuses.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        refuse(QStringLiteral("Şifre kütüphanesi (libsodium) başlatılamadı."));
}

struct Remembered {
    QMutex lock;
    QSet<QByteArray> digests;
    // Filled with random bytes once per process, so the digests mean nothing outside it and are
    // lost on restart.
    unsigned char key[crypto_generichash_KEYBYTES] = {};

    Remembered()
    {
        ensureSodium();
        randombytes_buf(key, sizeof key);
    }

    QByteArray digestOf(const QByteArray &stored, const QByteArray &password) const
    {
        QByteArray out(crypto_generichash_BYTES, '\0');
        crypto_generichash_state state;
        crypto_generichash_init(&state, key, sizeof key, size_t(out.size()));
        // The hash string's length and a ':' go first, so the boundary between hash string and
        // password is fixed: a hash plus "ab" cannot match a hash one character longer ending in
        // "a" plus "b".
        const QByteArray length = QByteArray::number(stored.size()) + ':';
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(length.constData()), size_t(length.size()));
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(stored.constData()), size_t(stored.size()));
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(password.constData()), size_t(password.size()));
        crypto_generichash_final(&state, reinterpret_cast<unsigned char *>(out.data()), size_t(out.size()));
        return out;
    }
};

Remembered &remembered()
{
    static Remembered r;
    return r;
}

std::pair<unsigned long long, size_t> cost()
{
    // Read on each hash, so a switch affects only later hashes. Verification takes its cost from
    // the stored string itself.
    if (g_weak.load())
        return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

} // namespace

void setWeakCostForTests(bool weak) { g_weak.store(weak); }

QString hash(const QString &password)
{
    ensureSodium();
    const QByteArray bytes = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    const auto [ops, mem] = cost();
    if (crypto_pwhash_str(out, bytes.constData(), size_t(bytes.size()), ops, mem) != 0)
        refuse(QStringLiteral("Şifre özeti hesaplanamadı (bellek yetersiz)."));
    return QString::fromLatin1(out);
}

bool isHash(const QString &stored)
{
    // Only the prefix is checked; anything else, an empty text included, counts as a clear
    // password.
    return stored.startsWith(QLatin1String(kPrefix));
}

bool verify(const QString &stored, const QString &password)
{
    if (!isHash(stored))
        return false;
    ensureSodium();
    const QByteArray hashText = stored.toLatin1();
    const QByteArray bytes = password.toUtf8();
    Remembered &memory = remembered();
    const QByteArray digest = memory.digestOf(hashText, bytes);
    {
        QMutexLocker lock(&memory.lock);
        // A remembered digest answers at once. The lock is released before the slow check, so
        // other threads are not held up meanwhile.
        if (memory.digests.contains(digest))
            return true;
    }
    const bool right = crypto_pwhash_str_verify(hashText.constData(), bytes.constData(), size_t(bytes.size())) == 0;
    if (right) {
        QMutexLocker lock(&memory.lock);
        // At 4096 entries the whole set is cleared instead of evicting one.
        if (memory.digests.size() >= kRememberedMax)
            memory.digests.clear();
        memory.digests.insert(digest);
    }
    return right;
}

void spendVerification(const QString &password)
{
    // A hash of a password no one has, made once at the current cost.
    static const QString unused = hash(QStringLiteral("vorpa-kullanilmayan-sifre"));
    // The static hash is made on the first call, so that call pays for one hash and one
    // verification.
    const QByteArray hashText = unused.toLatin1();
    const QByteArray bytes = password.toUtf8();
    // The outcome does not matter, only the time it takes.
    [[maybe_unused]] const int ignored =
        crypto_pwhash_str_verify(hashText.constData(), bytes.constData(), size_t(bytes.size()));
}

int hashClearPasswords(Store &store)
{
    std::vector<std::pair<int, QString>> clear;
    {
        QSqlQuery q = store.run(QStringLiteral("SELECT SIRANO, SIFRE FROM kullanici"));
        while (q.next()) {
            const QString stored = q.value(1).toString();
            if (!isHash(stored))
                clear.emplace_back(q.value(0).toInt(), stored);
        }
    }
    if (clear.empty())
        return 0;
    // Hashed before the transaction, which then only writes.
    std::vector<std::pair<int, QString>> hashed;
    hashed.reserve(clear.size());
    // The slow hashing stays before store.write; the user numbers carried alongside address the
    // updates.
    for (const auto &[no, password] : clear)
        hashed.emplace_back(no, hash(password));
    store.write([&](QSqlDatabase &db) {
        for (const auto &[no, text] : hashed)
            Store::run(db, QStringLiteral("UPDATE kullanici SET SIFRE = ? WHERE SIRANO = ?"), {text, no});
    });
    return int(hashed.size());
}

} // namespace vorpa::passwords
