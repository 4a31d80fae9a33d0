#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

// The platform's secure credential store: the login token and the companies' tax-service passwords.
// There is no plaintext fallback; a store that cannot be reached fails the operation.
class SecureStore {
public:
    virtual ~SecureStore() = default;

    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    virtual QCoro::Task<void> remove(QString key) = 0; // removing an absent key succeeds

    // The desktop's Secret Service through QtKeychain.
    static std::unique_ptr<SecureStore> createSystem();
    // A store in memory, for tests.
    static std::unique_ptr<SecureStore> createInMemory();
};

// A failure of the store itself (locked, unavailable, refused). Its text never holds a secret.
class SecureStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
