#pragma once

#include <QString>

class Preferences;

// The account the login screen fills in at its next opening.
struct RememberedAccount {
    static constexpr int kEmailTab = 0;
    static constexpr int kPhoneTab = 1;

    QString email;
    bool enabled = false;
    QString phone;
    int tab = kEmailTab;

    bool operator==(const RememberedAccount &) const = default;
};

// Keeps the remembered account in the preferences. Failures of the preferences reach the caller.
class RememberedAccountStore {
public:
    static constexpr const char *kEnabledKey = "ufr_remember_account";
    static constexpr const char *kTabKey = "ufr_remembered_login_tab";
    static constexpr const char *kEmailKey = "ufr_remembered_email";
    static constexpr const char *kPhoneKey = "ufr_remembered_phone";

    explicit RememberedAccountStore(Preferences &preferences) : _preferences(preferences) {}

    RememberedAccount load() const;
    // Remembers the chosen tab's value; turning remembering off, or a blank value, forgets it all.
    void save(bool enabled, int tab, const QString &email = {}, const QString &phone = {});

private:
    Preferences &_preferences;
};
