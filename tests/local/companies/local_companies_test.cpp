/*
 * Exercises how a local ledger keeps companies: their rows go into the table local_companies,
 * while their three kinds of password go into a secure store under keys built from owner, kind and
 * tax id. The fixture binds a ledger on a temporary directory to an in-memory store, and tests
 * then look at both sides directly, through raw rows and raw store entries. Wrapper stores put
 * between ledger and store refuse writes or removals, or count reads, so that rollback and caching
 * become visible. One last test runs against the desktop's keyring and is skipped where none is
 * available.
 */
#include "local/companies/company_credentials.h"
#include "local/db/sql_error.h"
#include "local/local_ledger.h"
#include "util/secure_store.h"

#include "local/record_rows.h"
#include "support/async.h"
#include "support/locked_secure_store.h"
#include "support/qt_printers.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// The owner's number is part of each password key, and the key test spells it out as "/7/";
// changing it here means changing that literal too.
constexpr int kOwner = 7;

QByteArray fileBytes(const QString &path)
{
    // A file that cannot be opened gives empty bytes, so a search in a missing -wal file simply
    // finds nothing.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Passes everything to another store but refuses to write one kind of password.
class KindRefusingStore final : public SecureStore {
public:
    KindRefusingStore(SecureStore &inner, QString refusedKind) : _inner(inner), _refusedKind(std::move(refusedKind)) {}

    QCoro::Task<std::optional<QString>> read(QString key) override { return _inner.read(key); }
    QCoro::Task<void> write(QString key, QString value) override
    {
        // The kind is a whole segment of the key, as in
        // company_password/7/personal_tax_password/T1, so matching it between slashes cannot hit a
        // tax id. As the function is a coroutine, the exception is kept in the task and comes out
        // where that task is awaited.
        if (key.contains(QString("/" + _refusedKind + "/")))
            throw SecureStoreError("系统密钥环不可用（locked）");
        auto writing = _inner.write(key, value);
        co_await writing;
    }
    QCoro::Task<void> remove(QString key) override { return _inner.remove(key); }

private:
    // Held by reference and not owned: the inner store must outlive this wrapper. Tests read the
    // inner store directly to see what really got through.
    SecureStore &_inner;
    QString _refusedKind;
};

// Passes everything to another store but cannot remove, as a keyring that locked meanwhile.
class RemoveRefusingStore final : public SecureStore {
public:
    explicit RemoveRefusingStore(SecureStore &inner) : _inner(inner) {}

    QCoro::Task<std::optional<QString>> read(QString key) override { return _inner.read(key); }
    QCoro::Task<void> write(QString key, QString value) override { return _inner.write(key, value); }
    QCoro::Task<void> remove(QString) override
    {
        throw SecureStoreError("系统密钥环不可用（locked）");
        // Never reached, but it makes the function a coroutine. Without it the exception would
        // leave the call itself instead of the awaited task.
        co_return;
    }

private:
    SecureStore &_inner;
};

// Passes everything to another store and counts the reads.
class ReadCountingStore final : public SecureStore {
public:
    explicit ReadCountingStore(SecureStore &inner) : _inner(inner) {}

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        // Counts at the call, before the inner store answers, so a read of an absent entry counts
        // as well.
        ++reads;
        return _inner.read(key);
    }
    QCoro::Task<void> write(QString key, QString value) override { return _inner.write(key, value); }
    QCoro::Task<void> remove(QString key) override { return _inner.remove(key); }

    // Public so that a test can set it back to zero once its preparation is done and count only
    // what follows.
    int reads = 0;

private:
    SecureStore &_inner;
};

} // namespace

// Members are built in the order they are declared, and the ledger takes its path from the
// directory, so the directory must stay above it. Destruction runs the other way: the ledger goes
// first, then the store, and the directory with its files last.
class LocalCompaniesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test works on a ledger
        // without a directory.
        ASSERT_TRUE(dir.isValid());
        ledger.setSecureStore(store.get());
        await(ledger.bindOwner(kOwner));
    }

    // Asks the fixture's own store, past the ledger and whatever wrapper it was given, so a
    // remembered value cannot hide what is stored. No entry gives nullopt, which differs from an
    // entry holding an empty string.
    std::optional<QString> stored(const QString &taxId, const QString &kind)
    {
        return await(store->read(CompanyCredentials::key(kOwner, taxId, kind)));
    }

    // Returns the columns as they are in the table, with no passwords filled in. The row must
    // exist, because the optional is dereferenced unchecked, and the tax id must match exactly.
    SqlRow rawRow(const QString &taxId)
    {
        return *await(ledger.withDb([taxId](SqliteDatabase &db) {
            return db.queryOne("SELECT * FROM local_companies WHERE tax_id = ?", {taxId});
        }));
    }

    // A row as an older build wrote it, passwords in its columns, merged into the file itself.
    void addOldRowWithPasswords(const QString &taxId, const QString &name, const QString &password)
    {
        // One password gives two different values, so a mix-up of the kinds shows: "pw" becomes
        // "pw-tax" and "pw-iit". The business login password is left out, which covers a column
        // the older row never filled.
        await(ledger.withDb([=](SqliteDatabase &db) {
            db.insert("local_companies", {{"tax_id", taxId},
                                          {"company_name", name},
                                          {"created_at", "2020-01-01T00:00:00.000"},
                                          {"tax_login_password", QString(password + "-tax")},
                                          {"personal_tax_password", QString(password + "-iit")}});
        }));
        // Until a checkpoint the row may sit in the write-ahead log alone, and a search through
        // the bytes of the main file would miss it.
        await(ledger.checkpointWal());
    }

    QTemporaryDir dir;
    std::unique_ptr<SecureStore> store = SecureStore::createInMemory();
    LocalLedger ledger{dir.path()};
};

TEST_F(LocalCompaniesTest, UpsertStoresANewCompanyAndChangesOnlyWhatIsGiven)
{
    await(ledger.upsertCompany({.companyName = " 甲公司 ", .taxId = " 91310000X "}));
    // Found under the id without its blanks, which shows that the id was trimmed before it was
    // stored, as the name was.
    SqlRow row = rawRow("91310000X");
    EXPECT_EQ(row.text("company_name"), "甲公司");
    // Fields that were not given must read as empty text in a new row.
    for (const char *column : {"tax_type", "company_person", "company_industry", "accounting_standard",
                               "enable_period", "legal_id_no", "legal_mobile", "legal_hire_date"})
        EXPECT_EQ(row.value(column), QVariant(QString())) << column;
    EXPECT_EQ(row.integer("is_zero"), 0);
    const QString createdAt = row.text("created_at");
    // Accepts three or six digits of the second's fraction, as in 2024-01-02T03:04:05.678 or
    // 2024-01-02T03:04:05.678901.
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})?$)").match(createdAt).hasMatch())
        << createdAt.toStdString();

    await(ledger.upsertCompany({.companyName = "甲公司",
                                .taxId = "91310000X",
                                .taxType = " 小规模纳税人",
                                .enablePeriod = "2024-01",
                                .isZero = 1,
                                .legalMobile = "13800000000"}));
    // Surrounding blanks of the tax id still reach the same row; only the name is given.
    await(ledger.upsertCompany({.companyName = "甲公司（新）", .taxId = "  91310000X"}));
    row = rawRow("91310000X");
    EXPECT_EQ(row.text("company_name"), "甲公司（新）");
    EXPECT_EQ(row.text("tax_type"), " 小规模纳税人"); // kept as given, untrimmed
    EXPECT_EQ(row.text("enable_period"), "2024-01");
    EXPECT_EQ(row.integer("is_zero"), 1);
    EXPECT_EQ(row.text("legal_mobile"), "13800000000");
    // The creation time belongs to the first save; the two later ones must not renew it.
    EXPECT_EQ(row.text("created_at"), createdAt);
    // Three saves with differently padded ids must end in one row, not three.
    EXPECT_EQ(await(ledger.listCompanies()).size(), 1u);
}

TEST_F(LocalCompaniesTest, AStoredIsZeroThatIsNoNumberFailsOnlyWhenItIsNeeded)
{
    await(ledger.withDb([](SqliteDatabase &db) {
        db.insert("local_companies", {{"tax_id", "T1"}, {"company_name", "a"}, {"created_at", "t"}, {"is_zero", "yes"}});
    }));
    // No isZero is given, so the stored one has to be kept, and "yes" cannot be read as a number.
    // The save must fail before it changes the name, which the next line checks.
    EXPECT_THROW(await(ledger.upsertCompany({.companyName = "b", .taxId = "T1"})), RowFormatError);
    EXPECT_EQ(rawRow("T1").text("company_name"), "a");
    // With a new isZero given, the unreadable stored value is not needed, and the same save goes
    // through.
    await(ledger.upsertCompany({.companyName = "b", .taxId = "T1", .isZero = 0}));
    EXPECT_EQ(rawRow("T1").text("company_name"), "b");
}

TEST_F(LocalCompaniesTest, PasswordsLiveOnlyInTheSecureStore)
{
    await(ledger.upsertCompany({.companyName = "甲",
                                .taxId = "T1",
                                .taxLoginPassword = "tax-pw",
                                .personalTaxPassword = "iit-pw",
                                .businessLoginPassword = "biz-pw"}));
    const SqlRow row = rawRow("T1");
    // The columns still exist in the table but must stay empty, even right after a save that was
    // given all three passwords.
    for (const char *column : {"tax_login_password", "personal_tax_password", "business_login_password"})
        EXPECT_EQ(row.text(column), "") << column;
    EXPECT_EQ(stored("T1", "tax_login_password"), "tax-pw");

    // An omitted password keeps its entry; an empty one leaves an empty entry.
    await(ledger.upsertCompany({.companyName = "甲", .taxId = "T1", .personalTaxPassword = ""}));
    const std::vector<CompanyItem> companies = await(ledger.listCompanies());
    ASSERT_EQ(companies.size(), 1u);
    EXPECT_EQ(companies[0].taxLoginPassword, "tax-pw");
    EXPECT_EQ(companies[0].personalTaxPassword, "");
    EXPECT_EQ(companies[0].businessLoginPassword, "biz-pw");
    EXPECT_EQ(stored("T1", "personal_tax_password"), "");

    const std::optional<QVariantMap> local = await(ledger.getLocalCompany("T1"));
    ASSERT_TRUE(local);
    EXPECT_EQ(local->value("business_login_password").toString(), "biz-pw");
    EXPECT_EQ(await(ledger.getLocalCompany(" T1")), std::nullopt); // exact, not trimmed
}

// The keyring is slow: a company's passwords are read from it once while the user stays signed in,
// and what is saved or removed meanwhile is what the next list shows.
TEST_F(LocalCompaniesTest, PasswordsAreReadFromTheStoreOncePerSignIn)
{
    // Installed before the first save, so whatever the ledger reads from here on passes the
    // counter.
    ReadCountingStore counting(*store);
    ledger.setSecureStore(&counting);
    for (const char *taxId : {"T1", "T2"})
        await(ledger.upsertCompany({.companyName = "甲", .taxId = taxId, .taxLoginPassword = QString("pw")}));
    // Binding owner 0 stands for signing out. It has to make the ledger forget the passwords it
    // remembers from the saves above, or the first list would read nothing.
    await(ledger.bindOwner(0)); // signed out and in again
    await(ledger.bindOwner(kOwner));
    counting.reads = 0;

    await(ledger.listCompanies());
    EXPECT_EQ(counting.reads, 6); // two companies, three kinds each
    await(ledger.listCompanies());
    await(ledger.getLocalCompany("T1"));
    // Neither the second list nor the single company may touch the store: the count stays at the 6
    // of the first list.
    EXPECT_EQ(counting.reads, 6);

    await(ledger.upsertCompany({.companyName = "甲", .taxId = "T1", .taxLoginPassword = "changed"}));
    await(ledger.deleteCompany("T2"));
    // Saved again under the id of the company just deleted, without a password: it must come back
    // empty, not with the old "pw" that was remembered before the deletion.
    await(ledger.upsertCompany({.companyName = "乙", .taxId = "T2"}));
    const std::vector<CompanyItem> companies = await(ledger.listCompanies());
    ASSERT_EQ(companies.size(), 2u);
    for (const CompanyItem &company : companies)
        EXPECT_EQ(company.taxLoginPassword, QString(company.taxId == "T1" ? "changed" : "")) << company.taxId.toStdString();

    // Signing out and in again reads the store afresh.
    await(ledger.bindOwner(0));
    await(ledger.bindOwner(kOwner));
    const int before = counting.reads;
    // Written past the ledger, which therefore cannot know of it. It must happen before the first
    // read after signing in, since from then on the remembered value would be shown.
    await(store->write(CompanyCredentials::key(kOwner, "T1", "tax_login_password"), "set-elsewhere"));
    EXPECT_EQ(await(ledger.getLocalCompany("T1"))->value("tax_login_password").toString(), "set-elsewhere");
    // Only T1 was asked for, so three kinds are read and nothing of T2.
    EXPECT_EQ(counting.reads, before + 3);
}

// A list that only shows the companies reads nothing from the keyring; each company's passwords are
// read when asked for, giving what the list with passwords gives, an older file's columns included.
TEST_F(LocalCompaniesTest, AListWithoutPasswordsLeavesThemInTheStoreUntilAskedFor)
{
    ReadCountingStore counting(*store);
    ledger.setSecureStore(&counting);
    await(ledger.upsertCompany({.companyName = "甲", .taxId = "T1", .taxLoginPassword = QString("pw-1"),
                                .businessLoginPassword = QString("biz-1")}));
    await(ledger.upsertCompany({.companyName = "乙", .taxId = "T2"}));
    addOldRowWithPasswords("OLD1", "旧公司一", "Zq7-secret-one");
    await(ledger.bindOwner(0)); // signed out and in again
    await(ledger.bindOwner(kOwner));
    counting.reads = 0;

    const std::vector<CompanyItem> listed = await(ledger.listCompanies({}, LocalLedger::Passwords::leftEmpty));
    // Stays at zero although OLD1 still had passwords in its columns: moving them takes writes to
    // the store, not reads.
    EXPECT_EQ(counting.reads, 0);
    ASSERT_EQ(listed.size(), 3u);
    for (const CompanyItem &company : listed) {
        EXPECT_EQ(QString(company.taxLoginPassword + company.personalTaxPassword + company.businessLoginPassword), "")
            << company.taxId.toStdString();
    }
    // The older file's passwords moved to the store all the same.
    EXPECT_EQ(rawRow("OLD1").text("tax_login_password"), "");
    EXPECT_EQ(stored("OLD1", "tax_login_password"), "Zq7-secret-one-tax");

    std::vector<CompanyItem> completed;
    for (const CompanyItem &company : listed)
        completed.push_back(await(ledger.withPasswords(company)));
    EXPECT_EQ(counting.reads, 9); // three companies, three kinds each
    // Completing the companies one by one must leave their passwords remembered, so the full list
    // gives equal items in the same order and the count stays at 9.
    EXPECT_EQ(completed, await(ledger.listCompanies()));
    EXPECT_EQ(counting.reads, 9);
    // Picks by tax id, so the checks do not depend on the sort order. The id must be in the list,
    // as the result of the search is dereferenced unchecked.
    const auto completedOf = [&](const QString &taxId) {
        return *std::find_if(completed.begin(), completed.end(), [&](const CompanyItem &c) { return c.taxId == taxId; });
    };
    EXPECT_EQ(completedOf("T1").taxLoginPassword, "pw-1");
    EXPECT_EQ(completedOf("T1").businessLoginPassword, "biz-1");
    EXPECT_EQ(completedOf("OLD1").personalTaxPassword, "Zq7-secret-one-iit");
}

TEST_F(LocalCompaniesTest, AnOldFileGivesUpItsPasswordsOnFirstReadAndKeepsNoTrace)
{
    addOldRowWithPasswords("OLD1", "旧公司一", "Zq7-secret-one");
    addOldRowWithPasswords("OLD2", "旧公司二", "Zq7-secret-two");
    const QString path = ledger.databaseFilePath();
    ASSERT_TRUE(fileBytes(path).contains("Zq7-secret-one-tax")); // the fixture is what it claims

    // The two rows are first read in different ways, OLD1 through a list narrowed by keyword and
    // OLD2 as a single company; either way must hand over the right passwords and empty the
    // columns.
    const std::vector<CompanyItem> companies = await(ledger.listCompanies("OLD1"));
    ASSERT_EQ(companies.size(), 1u);
    EXPECT_EQ(companies[0].taxLoginPassword, "Zq7-secret-one-tax");
    EXPECT_EQ(companies[0].personalTaxPassword, "Zq7-secret-one-iit");
    EXPECT_EQ(companies[0].businessLoginPassword, "");
    const std::optional<QVariantMap> second = await(ledger.getLocalCompany("OLD2"));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->value("tax_login_password").toString(), "Zq7-secret-two-tax");

    for (const QString &taxId : {QStringLiteral("OLD1"), QStringLiteral("OLD2")}) {
        EXPECT_EQ(rawRow(taxId).text("tax_login_password"), "");
        EXPECT_EQ(rawRow(taxId).text("personal_tax_password"), "");
    }
    EXPECT_EQ(stored("OLD2", "personal_tax_password"), "Zq7-secret-two-iit");

    // Brings the emptied rows into the main file; before that it could still hold the pages with
    // the old passwords.
    await(ledger.checkpointWal());
    // Both files are searched, since old page images may linger in either. "Zq7-secret" begins all
    // four old passwords, so one search covers them.
    for (const QString &file : {path, QString(path + "-wal")}) {
        const QByteArray bytes = fileBytes(file);
        EXPECT_FALSE(bytes.contains("Zq7-secret")) << file.toStdString();
    }
    // Read again after the move: the values come from the store alone.
    EXPECT_EQ(await(ledger.listCompanies())[0].taxLoginPassword, "Zq7-secret-one-tax");
}

TEST_F(LocalCompaniesTest, ARefusedStoreWriteLeavesTheOldPasswordsInTheirColumns)
{
    addOldRowWithPasswords("OLD1", "旧公司", "pw");
    LockedSecureStore refusing;
    ledger.setSecureStore(&refusing);
    EXPECT_THROW(await(ledger.listCompanies()), SecureStoreError);
    // A save of the old row needs the move as well, so it must fail with the same error and leave
    // the name alone.
    EXPECT_THROW(await(ledger.upsertCompany({.companyName = "新名", .taxId = "OLD1"})), SecureStoreError);
    const SqlRow row = rawRow("OLD1");
    EXPECT_EQ(row.text("tax_login_password"), "pw-tax");
    EXPECT_EQ(row.text("company_name"), "旧公司");

    // Having no store at all must be reported like a refusing one, not taken as a company without
    // passwords; the old values are still waiting in their columns.
    ledger.setSecureStore(nullptr);
    EXPECT_THROW(await(ledger.listCompanies()), SecureStoreError);
}

TEST_F(LocalCompaniesTest, ARefusedPasswordLeavesTheCompanyAsItWas)
{
    await(ledger.upsertCompany({.companyName = "旧名", .taxId = "T1", .taxLoginPassword = "old-tax",
                                .personalTaxPassword = "old-iit"}));
    // The login password is written before the personal-tax one is refused: it goes back.
    KindRefusingStore refusing(*store, "personal_tax_password");
    ledger.setSecureStore(&refusing);
    EXPECT_THROW(await(ledger.upsertCompany({.companyName = "新名", .taxId = "T1", .taxLoginPassword = "new-tax",
                                             .personalTaxPassword = "new-iit"})),
                 SecureStoreError);
    EXPECT_EQ(rawRow("T1").text("company_name"), "旧名");
    // "new-tax" had already replaced this entry when the second write was refused, so finding
    // "old-tax" shows that the earlier value was written back.
    EXPECT_EQ(stored("T1", "tax_login_password"), "old-tax");
    EXPECT_EQ(stored("T1", "personal_tax_password"), "old-iit");

    // For a company that did not exist before, undoing means that no row remains at all.
    EXPECT_THROW(await(ledger.upsertCompany({.companyName = "新公司", .taxId = "T2", .personalTaxPassword = "x"})),
                 SecureStoreError);
    EXPECT_EQ(await(ledger.getLocalCompany("T2")), std::nullopt);
}

TEST_F(LocalCompaniesTest, ListingSearchesNameAndTaxIdAndSortsIgnoringCase)
{
    await(ledger.withDb([](SqliteDatabase &db) {
        RecordRows::addCompany(db, "9111ABC", "beta 商贸");
        RecordRows::addCompany(db, "9222XYZ", "Alpha 科技");
        RecordRows::addCompany(db, "9333", "alpha 咨询");
        RecordRows::addCompany(db, "9444", "Gamma");
    }));
    const auto names = [&](const QString &keyword) {
        QStringList result;
        for (const CompanyItem &company : await(ledger.listCompanies(keyword)))
            result << company.companyName;
        return result;
    };
    // A keyword of blanks alone counts as no keyword, so all four companies are listed.
    const QStringList all = names("   ");
    ASSERT_EQ(all.size(), 4);
    // The two names starting with alpha may come in either order; only their place before "beta"
    // and "Gamma" is fixed. A sort that minded case would put "Gamma" before "beta".
    EXPECT_TRUE(all[0].startsWith("Alpha") || all[0].startsWith("alpha"));
    EXPECT_TRUE(all[1].startsWith("Alpha") || all[1].startsWith("alpha"));
    EXPECT_EQ(all.mid(2), QStringList({"beta 商贸", "Gamma"}));
    EXPECT_EQ(names("abc"), QStringList{"beta 商贸"}); // inside the tax id, ASCII case ignored
    EXPECT_EQ(names("咨询"), QStringList{"alpha 咨询"});
    EXPECT_EQ(names("nothing"), QStringList());
}

TEST_F(LocalCompaniesTest, DeletingACompanyKeepsItsBooksAndDropsItsToDosAndPasswords)
{
    await(ledger.upsertCompany({.companyName = "甲", .taxId = "T1", .taxLoginPassword = "pw"}));
    await(ledger.upsertCompany({.companyName = "乙", .taxId = "T2", .taxLoginPassword = "pw2"}));
    await(ledger.withDb([](SqliteDatabase &db) {
        RecordRows::addVoucher(db, {.taxId = "T1"});
        for (const char *taxId : {"T1", "T2"})
            db.insert("local_todos", {{"tax_id", taxId}, {"company_name", "x"}, {"todo_type", "audit"}, {"count", 1}, {"updated_at", "t"}});
    }));

    await(ledger.deleteCompany("T1"));
    const std::vector<CompanyItem> companies = await(ledger.listCompanies());
    ASSERT_EQ(companies.size(), 1u);
    EXPECT_EQ(companies[0].taxId, "T2");
    // The entry must be gone, not merely emptied, while the entry of the other company stays.
    EXPECT_EQ(stored("T1", "tax_login_password"), std::nullopt);
    EXPECT_EQ(stored("T2", "tax_login_password"), "pw2");
    const auto count = [&](const char *sql) {
        return await(ledger.withDb([sql](SqliteDatabase &db) { return db.scalar(sql).toLongLong(); }));
    };
    // Vouchers outlive their company, whereas its to-dos go with it; T2's to-do shows that the
    // deletion is limited to one tax id.
    EXPECT_EQ(count("SELECT COUNT(*) FROM local_vouchers WHERE tax_id = 'T1'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM local_todos WHERE tax_id = 'T1'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM local_todos WHERE tax_id = 'T2'"), 1);
}

TEST_F(LocalCompaniesTest, AStoreThatCannotRemoveLeavesTheDeletedCompanyInPlace)
{
    await(ledger.upsertCompany({.companyName = "甲", .taxId = "T1", .taxLoginPassword = "pw"}));
    RemoveRefusingStore refusing(*store);
    ledger.setSecureStore(&refusing);
    EXPECT_THROW(await(ledger.deleteCompany("T1")), SecureStoreError);
    // Were the row deleted although the password stayed, an entry would remain in the store with
    // no company left to reach it by. So the refusal must keep both.
    EXPECT_EQ(rawRow("T1").text("company_name"), "甲");
    EXPECT_EQ(stored("T1", "tax_login_password"), "pw");
}

TEST_F(LocalCompaniesTest, TaxIdsAreOneEncodedKeySegmentAndControlCharactersAreRefused)
{
    // Ordinary tax ids keep the key name that their stored entries already have.
    EXPECT_EQ(CompanyCredentials::key(kOwner, "91585156OP3DA8KV8Q", "tax_login_password"),
              "company_password/7/tax_login_password/91585156OP3DA8KV8Q");
    // Chosen to collide under a careless encoding: "a/b" and "a%2Fb" would share a key if the
    // slash were encoded but the percent sign were not. The length 3 is given because a NUL would
    // otherwise end the string after "a".
    const QString distinct[] = {QString("a"), QString::fromUtf16(u"a\0b", 3), "a/b", "a%2Fb", "a%", "税号 1"};
    QSet<QString> keys;
    for (const QString &taxId : distinct) {
        const QString key = CompanyCredentials::key(kOwner, taxId, "tax_login_password");
        keys.insert(key);
        // Three slashes separate four segments, as in company_password/7/tax_login_password/T1; a
        // fourth would mean that the tax id broke out of its own segment.
        EXPECT_EQ(key.count(u'/'), 3) << key.toStdString();
        EXPECT_FALSE(CompanyCredentials::hasControlCharacter(key)) << key.toStdString();
    }
    EXPECT_EQ(keys.size(), qsizetype(std::size(distinct)));

    // NUL, tab, DEL and U+0085 cover the control characters below the blank as well as those at
    // and above 0x7F.
    for (const QString &taxId : {QString::fromUtf16(u"T\0X", 3), QString("T\tX"), QString("T\x7fX"), QString::fromUtf16(u"T\u0085X")}) {
        // Caught by hand because the message matters too. An exception of another type escapes and
        // fails the test.
        try {
            await(ledger.upsertCompany({.companyName = "控制", .taxId = taxId, .taxLoginPassword = "pw"}));
            ADD_FAILURE() << "saved a tax id with a control character";
        } catch (const UserError &error) {
            EXPECT_EQ(error.message(), "税号含有不可见的控制字符，请检查后重新输入");
        }
        // The refusal must come before any password is written, or the store would keep an entry
        // for a company that was never saved.
        EXPECT_EQ(stored(taxId, "tax_login_password"), std::nullopt);
    }
    EXPECT_TRUE(await(ledger.listCompanies()).empty());
}

TEST_F(LocalCompaniesTest, ClearingAllLocalDataErasesThePasswords)
{
    await(ledger.upsertCompany({.companyName = "甲", .taxId = "T1", .businessLoginPassword = "pw"}));
    await(ledger.clearAllLocalData());
    EXPECT_EQ(stored("T1", "business_login_password"), std::nullopt);
    EXPECT_TRUE(await(ledger.listCompanies()).empty());
}

TEST_F(LocalCompaniesTest, EveryOperationNeedsAnOpenLedger)
{
    // No owner is bound here, and that alone makes it count as not open; directory and store are
    // in place.
    LocalLedger closed(dir.filePath("closed"));
    closed.setSecureStore(store.get());
    // The task is built before this is called, so the error has to come out of awaiting it. No
    // error, or another message, gives false, while another type of exception escapes and fails
    // the test.
    const auto fails = [](auto task) {
        try {
            await(std::move(task));
        } catch (const LedgerStateError &error) {
            return error.message() == "LocalLedger 未初始化";
        }
        return false;
    };
    EXPECT_TRUE(fails(closed.listCompanies()));
    EXPECT_TRUE(fails(closed.getLocalCompany("T1")));
    EXPECT_TRUE(fails(closed.upsertCompany({.companyName = "a", .taxId = "T1"})));
    EXPECT_TRUE(fails(closed.deleteCompany("T1")));
    EXPECT_TRUE(fails(closed.listCompanySummaries({})));
    EXPECT_TRUE(fails(closed.countUnauditedVouchers("T1")));
}

// The desktop's Secret Service, as the program uses it; run under scripts/with-keyring.
TEST(LocalCompaniesKeyring, PasswordsReachTheSystemSecureStore)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The connection is checked first, since without one there may be no interface object to ask.
    if (!bus.isConnected() || !bus.interface() ||
        !bus.interface()->isServiceRegistered("org.freedesktop.secrets").value()) {
        // The variable tells that a keyring was promised. Its absence is then a failure, as a skip
        // would let the run pass with nothing tested.
        if (qEnvironmentVariableIsSet("ORVANE_KEYRING_READY"))
            FAIL() << "scripts/with-keyring ran, but no Secret Service is on the session bus";
        GTEST_SKIP() << "no Secret Service on the session bus; run under scripts/with-keyring";
    }
    QTemporaryDir dir;
    // Declared before the ledger and therefore destroyed after it, as the ledger only gets a plain
    // pointer.
    std::unique_ptr<SecureStore> system = SecureStore::createSystem();
    LocalLedger ledger(dir.path());
    ledger.setSecureStore(system.get());
    await(ledger.bindOwner(kOwner));
    // The keyring may be the user's real one and shared between runs; the process id keeps runs
    // going on at the same time from touching each other's entries.
    const QString taxId = "KEYRING-" + QString::number(QCoreApplication::applicationPid());

    await(ledger.upsertCompany({.companyName = "钥匙环", .taxId = taxId, .taxLoginPassword = "钥匙-pw"}));
    EXPECT_EQ(await(ledger.getLocalCompany(taxId))->value("tax_login_password").toString(), "钥匙-pw");
    // Read through a second store object, so the value must have reached the service and cannot
    // come from something the ledger or the first object remembers.
    EXPECT_EQ(await(SecureStore::createSystem()->read(CompanyCredentials::key(kOwner, taxId, "tax_login_password"))),
              "钥匙-pw");
    await(ledger.deleteCompany(taxId));
    EXPECT_EQ(await(system->read(CompanyCredentials::key(kOwner, taxId, "tax_login_password"))), std::nullopt);

    // The keyring cuts a key at a NUL: two tax ids that differ only after one still have two entries.
    CompanyCredentials credentials(*system);
    const QString shortId = taxId + "-A";
    // Begins with the whole of the short id, so a key cut at the NUL would be the same for both,
    // and "long" would overwrite "short".
    const QString longId = shortId + QChar(u'\0') + "B";
    // Goes straight to the credentials, because saving a company refuses a tax id with a control
    // character.
    await(credentials.write(kOwner, shortId, "tax_login_password", "short"));
    await(credentials.write(kOwner, longId, "tax_login_password", "long"));
    EXPECT_EQ(await(credentials.read(kOwner, shortId)).value("tax_login_password"), "short");
    EXPECT_EQ(await(credentials.read(kOwner, longId)).value("tax_login_password"), "long");
    // These entries belong to no company row, so nothing else would remove them from the keyring.
    await(credentials.removeAll(kOwner, shortId));
    await(credentials.removeAll(kOwner, longId));
}
