/*
 * Keeps the secure store's entries in a map inside the object, so they vanish with it; a missing
 * key reads as nullopt, and removing one is no error.
 */
#include "util/secure_store.h"

#include <QMap>

namespace {

class MemorySecureStore final : public SecureStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        auto it = _values.constFind(key);
        if (it == _values.constEnd())
            co_return std::nullopt;
        co_return *it;
    }
    QCoro::Task<void> write(QString key, QString value) override
    {
        _values.insert(key, value);
        // Nothing is awaited; this co_return is what makes the body a coroutine.
        co_return;
    }
    QCoro::Task<void> remove(QString key) override
    {
        _values.remove(key);
        co_return;
    }

private:
    QMap<QString, QString> _values;
};

} // namespace

std::unique_ptr<SecureStore> SecureStore::createInMemory()
{
    return std::make_unique<MemorySecureStore>();
}
