#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>

class SecureStore;

// The companies' tax-service passwords in the secure store: one entry per bound user, company and
// password kind (the kinds are the names of the table's password columns). Never in the database.
class CompanyCredentials {
public:
    // Passwords already read, by owner and tax id: the keyring answers slowly, and a list of many
    // companies would otherwise wait on it for every row. Its owner drops it when the user changes.
    using Cache = QHash<QString, QHash<QString, QString>>;

    explicit CompanyCredentials(SecureStore &store, Cache *cache = nullptr) : _store(store), _cache(cache) {}

    // The tax id is one percent-encoded segment of the key.
    static QString key(int ownerUid, const QString &taxId, const QString &kind);
    // Such a tax id is refused where companies are saved: it cannot be typed and hides what it is.
    static bool hasControlCharacter(const QString &taxId);

    // Kind -> password; a kind without an entry reads as empty text.
    QCoro::Task<QHash<QString, QString>> read(int ownerUid, QString taxId);
    QCoro::Task<void> write(int ownerUid, QString taxId, QString kind, QString value);
    QCoro::Task<void> removeAll(int ownerUid, QString taxId);

private:
    static QString cacheKey(int ownerUid, const QString &taxId);

    SecureStore &_store;
    Cache *_cache;
};
