/*
 * Supplies two key-value stores behind the Preferences interface, picked by the factory called:
 * one backed by QSettings, the other a map that vanishes with its object. Both return an invalid
 * QVariant for an absent key, which the base class's contains depends on.
 */
#include "util/preferences.h"

#include <QMap>
#include <QSettings>

namespace {

class SettingsPreferences final : public Preferences {
public:
    QVariant value(const QString &key) const override { return _settings.value(key); }
    void setValue(const QString &key, const QVariant &value) override
    {
        _settings.setValue(key, value);
        // Writes the change to permanent storage now instead of leaving it to QSettings' own later
        // sync.
        _settings.sync();
    }
    void remove(const QString &key) override
    {
        _settings.remove(key);
        _settings.sync();
    }
    QStringList keys() const override { return _settings.allKeys(); }

private:
    // These two names determine where the settings are stored; changing either leaves earlier
    // values behind.
    QSettings _settings{QStringLiteral("Orvane"), QStringLiteral("OrvaneDesktop")};
};

class MemoryPreferences final : public Preferences {
public:
    QVariant value(const QString &key) const override { return _values.value(key); }
    void setValue(const QString &key, const QVariant &value) override { _values.insert(key, value); }
    void remove(const QString &key) override { _values.remove(key); }
    QStringList keys() const override { return _values.keys(); }

private:
    QMap<QString, QVariant> _values;
};

} // namespace

std::unique_ptr<Preferences> Preferences::createSystem()
{
    return std::make_unique<SettingsPreferences>();
}

std::unique_ptr<Preferences> Preferences::createInMemory()
{
    return std::make_unique<MemoryPreferences>();
}
