/*
 * Checks how the preparer's name printed on vouchers is loaded, changed and resolved against a
 * fallback. Both tests run VoucherPrintSettings over in-memory Preferences: load() reads the
 * stored text, setPreparer() trims a name, tells listeners and then stores it, and
 * resolvePreparer() picks the stored name or else the trimmed fallback.
 */
#include "documents/voucher_print_settings.h"

#include "util/preferences.h"

#include "support/async.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

const QString kPreparerKey = QString::fromLatin1(VoucherPrintSettings::kPreparerKey);

} // namespace

TEST(VoucherPrintSettings, ResolvesTheStoredNameElseTheTrimmedFallback)
{
    const struct {
        // nullopt leaves the key unset, while stored blanks are trimmed to nothing; both print the
        // fallback. Empty stored text with an empty fallback gives empty text.
        std::optional<QString> stored;
        QString fallback;
        QString printed;
    } cases[] = {
        {std::nullopt, QStringLiteral("  u7@example.cn "), QStringLiteral("u7@example.cn")},
        {QStringLiteral("  李会计 "), QStringLiteral("u7@example.cn"), QStringLiteral("李会计")},
        {QStringLiteral("   "), QStringLiteral("本地用户"), QStringLiteral("本地用户")},
        {QString(), QString(), QString()},
    };
    for (const auto &c : cases) {
        const std::unique_ptr<Preferences> preferences = Preferences::createInMemory();
        if (c.stored)
            preferences->setValue(kPreparerKey, *c.stored);
        VoucherPrintSettings settings(*preferences);
        // Watching starts before load(), so the one signal counted is the load's own, sent even
        // when nothing was stored.
        QSignalSpy notified(&settings, &VoucherPrintSettings::changed);
        await(settings.load());
        EXPECT_TRUE(settings.loaded());
        EXPECT_EQ(notified.count(), 1);
        EXPECT_EQ(settings.resolvePreparer(c.fallback), c.printed) << c.stored.value_or("(none)").toStdString();
    }
}

TEST(VoucherPrintSettings, SetPreparerKeepsTheTrimmedNameNotifiesFirstAndStoresIt)
{
    const std::unique_ptr<Preferences> preferences = Preferences::createInMemory();
    preferences->setValue(kPreparerKey, QStringLiteral(" 李会计  "));
    VoucherPrintSettings settings(*preferences);
    await(settings.load());
    // Attached after load() so that its signal stays out of the counts below.
    QSignalSpy notified(&settings, &VoucherPrintSettings::changed);

    // The name already held, blanks aside: neither told nor written.
    await(settings.setPreparer(QStringLiteral("李会计 ")));
    EXPECT_EQ(notified.count(), 0);
    EXPECT_EQ(preferences->string(kPreparerKey), QStringLiteral(" 李会计  "));

    // Listeners see the new name before it is stored.
    QString storedWhenTold;
    QObject::connect(&settings, &VoucherPrintSettings::changed, [&] { storedWhenTold = preferences->string(kPreparerKey); });
    await(settings.setPreparer(QStringLiteral("  王出纳 ")));
    EXPECT_EQ(notified.count(), 1);
    EXPECT_EQ(storedWhenTold, QStringLiteral(" 李会计  "));
    EXPECT_EQ(settings.preparerName(), QStringLiteral("王出纳"));
    EXPECT_EQ(preferences->string(kPreparerKey), QStringLiteral("王出纳"));
    EXPECT_EQ(settings.resolvePreparer(QStringLiteral("u7@example.cn")), QStringLiteral("王出纳"));

    // Blanks clear it: stored as empty text, not removed, and the fallback prints again.
    await(settings.setPreparer(QStringLiteral("   ")));
    EXPECT_EQ(notified.count(), 2);
    // Comparing with QString() holds for null and empty text alike, so the key's presence needs a
    // check of its own.
    EXPECT_TRUE(preferences->contains(kPreparerKey));
    EXPECT_EQ(preferences->string(kPreparerKey), QString());
    EXPECT_EQ(settings.resolvePreparer(QStringLiteral(" u7@example.cn ")), QStringLiteral("u7@example.cn"));
}
