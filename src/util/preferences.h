#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

// The user's key-value preferences (theme, period, remembered account, sync marks...).
// Never holds a secret: tokens and passwords go to SecureStore.
class Preferences {
public:
    virtual ~Preferences() = default;

    virtual QVariant value(const QString &key) const = 0; // invalid QVariant when absent
    virtual void setValue(const QString &key, const QVariant &value) = 0;
    virtual void remove(const QString &key) = 0;
    virtual QStringList keys() const = 0;

    bool contains(const QString &key) const { return value(key).isValid(); }
    QString string(const QString &key) const { return value(key).toString(); }

    // The program's own store on disk (QSettings, native format).
    static std::unique_ptr<Preferences> createSystem();
    // A store in memory, for tests.
    static std::unique_ptr<Preferences> createInMemory();
};
