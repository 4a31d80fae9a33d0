/*
 * Stores the login form's remembered account as four separate preference entries and reads it
 * back. The enabled entry decides everything: unless it reads as true, a load ignores the other
 * three. A save keeps the email or the phone and deletes the other, so at most one of them is
 * filled in later.
 */
#include "auth/remembered_account_store.h"

#include "util/preferences.h"

namespace {

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// QSettings hands stored values back as text; only a real "true" turns remembering on.
bool storedTrue(const QVariant &value)
{
    // A stored bool may still come back typed, otherwise as text. The text test is exact, so "1"
    // and "TRUE" leave remembering off.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    return value.toString() == QLatin1String("true");
}

} // namespace

RememberedAccount RememberedAccountStore::load() const
{
    if (!storedTrue(_preferences.value(key(kEnabledKey))))
        return {};
    RememberedAccount account;
    account.enabled = true;
    bool isNumber = false;
    const int tab = _preferences.value(key(kTabKey)).toInt(&isNumber);
    // Only a numeric 1 selects the phone tab; a missing, unreadable or unknown value such as 7
    // falls back to the email tab.
    account.tab = isNumber && tab == RememberedAccount::kPhoneTab ? RememberedAccount::kPhoneTab
                                                                  : RememberedAccount::kEmailTab;
    account.email = _preferences.string(key(kEmailKey));
    account.phone = _preferences.string(key(kPhoneKey));
    return account;
}

void RememberedAccountStore::save(bool enabled, int tab, const QString &email, const QString &phone)
{
    const bool phoneTab = tab == RememberedAccount::kPhoneTab;
    const QString value = (phoneTab ? phone : email).trimmed();
    if (enabled && !value.isEmpty()) {
        _preferences.setValue(key(kEnabledKey), true);
        _preferences.setValue(key(kTabKey), phoneTab ? RememberedAccount::kPhoneTab : RememberedAccount::kEmailTab);
        _preferences.setValue(key(phoneTab ? kPhoneKey : kEmailKey), value);
        // Without this, an email saved earlier would be loaded beside the new phone.
        _preferences.remove(key(phoneTab ? kEmailKey : kPhoneKey));
        return;
    }
    _preferences.setValue(key(kEnabledKey), false);
    _preferences.remove(key(kEmailKey));
    _preferences.remove(key(kPhoneKey));
    _preferences.remove(key(kTabKey));
}
