/*
 * Checks the store that fills in the login form with the last account. It keeps one contact, that
 * of the chosen tab, and drops the other. Saving with the option off or with a blank contact
 * forgets the account, and loading copes with values whose type or range is off.
 */
#include "auth/remembered_account_store.h"

#include "util/preferences.h"

#include <gtest/gtest.h>

class RememberedAccountStoreTest : public ::testing::Test {
protected:
    std::unique_ptr<Preferences> preferences = Preferences::createInMemory();
    // Built on the preferences above it, which must therefore be declared first.
    RememberedAccountStore store{*preferences};
};

TEST_F(RememberedAccountStoreTest, RemembersTheChosenTabOnly)
{
    // Both contacts are passed in, but only the phone is kept, trimmed; the e-mail loads as empty.
    store.save(true, RememberedAccount::kPhoneTab, "a@b.cn", " 13800000000 ");
    EXPECT_EQ(store.load(), (RememberedAccount{"", true, "13800000000", RememberedAccount::kPhoneTab}));

    store.save(true, RememberedAccount::kEmailTab, " a@b.cn ", "13800000000");
    EXPECT_EQ(store.load(), (RememberedAccount{"a@b.cn", true, "", RememberedAccount::kEmailTab}));
    // Changing the tab removes the phone saved before, so no old number stays behind.
    EXPECT_FALSE(preferences->contains(RememberedAccountStore::kPhoneKey));

    // Any tab other than the phone tab is the e-mail tab.
    store.save(true, 7, "c@d.cn", "139");
    EXPECT_EQ(store.load(), (RememberedAccount{"c@d.cn", true, "", RememberedAccount::kEmailTab}));
}

TEST_F(RememberedAccountStoreTest, BlankValueOrOffForgetsEverything)
{
    // Each round first saves a valid phone, so there is something to forget. One then saves a
    // blank phone, where the filled e-mail does not help; the other switches the option off.
    for (const bool enabled : {true, false}) {
        store.save(true, RememberedAccount::kPhoneTab, "", "13800000000");
        if (enabled)
            store.save(true, RememberedAccount::kPhoneTab, "a@b.cn", "   ");
        else
            store.save(false, RememberedAccount::kPhoneTab, "a@b.cn", "13800000000");
        EXPECT_EQ(store.load(), RememberedAccount{});
        // The switch is written as false, while phone and tab are removed.
        EXPECT_EQ(preferences->value(RememberedAccountStore::kEnabledKey), QVariant(false));
        EXPECT_FALSE(preferences->contains(RememberedAccountStore::kPhoneKey));
        EXPECT_FALSE(preferences->contains(RememberedAccountStore::kTabKey));
    }
}

TEST_F(RememberedAccountStoreTest, LoadReadsStoredValuesLeniently)
{
    preferences->setValue(RememberedAccountStore::kEnabledKey, "true"); // as the settings file gives it back
    // The unknown tab 5 loads as the e-mail tab, yet the stored phone is still returned.
    preferences->setValue(RememberedAccountStore::kTabKey, 5);
    preferences->setValue(RememberedAccountStore::kPhoneKey, "138");
    EXPECT_EQ(store.load(), (RememberedAccount{"", true, "138", RememberedAccount::kEmailTab}));

    // A number stored as text is read as the number.
    preferences->setValue(RememberedAccountStore::kTabKey, "1");
    EXPECT_EQ(store.load().tab, RememberedAccount::kPhoneTab);

    // QVariant's own conversion would take "yes" as true, so load has to be stricter than that.
    preferences->setValue(RememberedAccountStore::kEnabledKey, "yes");
    EXPECT_FALSE(store.load().enabled);
}
