#pragma once

#include "util/secure_store.h"

// A secure store that reads nothing and refuses every write, as a locked keyring does.
class LockedSecureStore final : public SecureStore {
public:
    QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<void> write(QString, QString) override
    {
        throw SecureStoreError("系统密钥环不可用");
        co_return;
    }
    QCoro::Task<void> remove(QString) override { co_return; }
};
