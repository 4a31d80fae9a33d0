#include "local/companies/company_credentials.h"

#include "local/companies/company_rows.h"
#include "util/secure_store.h"

QString CompanyCredentials::key(int ownerUid, const QString &taxId, const QString &kind)
{
    return QStringLiteral("company_password/%1/%2/%3").arg(ownerUid).arg(kind, taxId);
}

QCoro::Task<QHash<QString, QString>> CompanyCredentials::read(int ownerUid, QString taxId)
{
    QHash<QString, QString> passwords;
    for (const QString &kind : CompanyRows::passwordColumns()) {
        auto reading = _store.read(key(ownerUid, taxId, kind));
        const std::optional<QString> value = co_await reading;
        passwords.insert(kind, value.value_or(QString()));
    }
    co_return passwords;
}

QCoro::Task<void> CompanyCredentials::write(int ownerUid, QString taxId, QString kind, QString value)
{
    auto writing = _store.write(key(ownerUid, taxId, kind), value);
    co_await writing;
}

QCoro::Task<void> CompanyCredentials::removeAll(int ownerUid, QString taxId)
{
    for (const QString &kind : CompanyRows::passwordColumns()) {
        auto removing = _store.remove(key(ownerUid, taxId, kind));
        co_await removing;
    }
}
