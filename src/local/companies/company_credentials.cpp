#include "local/companies/company_credentials.h"

#include "local/companies/company_rows.h"
#include "util/secure_store.h"

#include <QUrl>

#include <algorithm>

QString CompanyCredentials::key(int ownerUid, const QString &taxId, const QString &kind)
{
    // Percent-encoded, so that no two tax ids share an entry (the store cuts a key at a NUL, and a
    // "/" would shift the segments); letters and digits stay as they are, so the entries of
    // ordinary tax ids keep the names they always had.
    const QString segment = QString::fromLatin1(QUrl::toPercentEncoding(taxId));
    return QStringLiteral("company_password/%1/%2/%3").arg(ownerUid).arg(kind, segment);
}

bool CompanyCredentials::hasControlCharacter(const QString &taxId)
{
    return std::any_of(taxId.begin(), taxId.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

QString CompanyCredentials::cacheKey(int ownerUid, const QString &taxId)
{
    return QString::number(ownerUid) + u'/' + taxId;
}

QCoro::Task<QHash<QString, QString>> CompanyCredentials::read(int ownerUid, QString taxId)
{
    if (_cache) {
        const auto cached = _cache->constFind(cacheKey(ownerUid, taxId));
        if (cached != _cache->cend())
            co_return *cached;
    }
    QHash<QString, QString> passwords;
    for (const QString &kind : CompanyRows::passwordColumns()) {
        auto reading = _store.read(key(ownerUid, taxId, kind));
        const std::optional<QString> value = co_await reading;
        passwords.insert(kind, value.value_or(QString()));
    }
    if (_cache)
        _cache->insert(cacheKey(ownerUid, taxId), passwords);
    co_return passwords;
}

QCoro::Task<void> CompanyCredentials::write(int ownerUid, QString taxId, QString kind, QString value)
{
    auto writing = _store.write(key(ownerUid, taxId, kind), value);
    co_await writing;
    if (_cache) {
        const auto cached = _cache->find(cacheKey(ownerUid, taxId));
        if (cached != _cache->end())
            cached->insert(kind, value);
    }
}

QCoro::Task<void> CompanyCredentials::removeAll(int ownerUid, QString taxId)
{
    // Dropped first: a removal that fails half-way must not leave passwords remembered as stored.
    if (_cache)
        _cache->remove(cacheKey(ownerUid, taxId));
    for (const QString &kind : CompanyRows::passwordColumns()) {
        auto removing = _store.remove(key(ownerUid, taxId, kind));
        co_await removing;
    }
}
