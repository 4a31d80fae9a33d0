#include "session/books_of_call.h"

#include "local/books_hold.h"
#include "session/app_session.h"
#include "support/async.h"
#include "util/preferences.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

QCoro::Task<void> switchOwnerNoting(LocalLedger *ledger, int uid, bool *switched)
{
    co_await ledger->bindOwner(uid);
    *switched = true;
}

// The books a server call began with, over a real ledger file: what the writes of its answer find
// after each kind of change, and how long they keep the books from being switched.
class BooksOfCallTest : public ::testing::Test {
protected:
    BooksOfCallTest()
    {
        await(ledger.bindOwner(7));
        session.selectCompany(CompanyItem{.companyName = QStringLiteral("甲"), .taxId = QStringLiteral("T-A")});
    }

    // The refusal of the writes after `change`, empty when they may go ahead.
    QString refusalAfter(const std::function<void()> &change)
    {
        const BooksOfCall books(ledger, &session);
        change();
        try {
            books.beginWrite();
        } catch (const BooksSwitchedError &error) {
            return error.message();
        }
        return {};
    }

    QTemporaryDir dir;
    LocalLedger ledger{dir.path()};
    std::unique_ptr<Preferences> preferences = Preferences::createInMemory();
    AppSession session{*preferences};
};

TEST_F(BooksOfCallTest, EachChangeOfTheBooksOrTheCompanyRefusesTheWrites)
{
    std::optional<BooksHold> hold;
    struct Case {
        const char *name;
        std::function<void()> change;
        QString refusal;
    };
    const Case cases[] = {
        {"nothing changed", [] {}, {}},
        {"the same company chosen again", [&] { session.selectCompany(session.currentCompany()); }, {}},
        {"another user's books", [&] { await(ledger.bindOwner(8)); }, LocalLedger::booksSwitchedText},
        {"the same user's books closed and opened again",
         [&] {
             await(ledger.bindOwner(8));
             await(ledger.bindOwner(7));
         },
         LocalLedger::booksSwitchedText},
        {"the books held for a restore or a clear", [&] { hold = await(ledger.holdBooks()); },
         LocalLedger::booksSwitchedText},
        {"another company chosen",
         [&] { session.selectCompany(CompanyItem{.companyName = QStringLiteral("乙"), .taxId = QStringLiteral("T-B")}); },
         BooksOfCall::companySwitchedText},
        {"no company chosen", [&] { session.selectCompany(std::nullopt); }, BooksOfCall::companySwitchedText},
    };
    for (const Case &c : cases) {
        await(ledger.bindOwner(7));
        session.selectCompany(CompanyItem{.companyName = QStringLiteral("甲"), .taxId = QStringLiteral("T-A")});
        EXPECT_EQ(refusalAfter(c.change), c.refusal) << c.name;
        hold.reset();
    }
}

// Without a session only the books count: work that is not done for the company on screen.
TEST_F(BooksOfCallTest, WithoutASessionTheCompanyOnScreenDoesNotCount)
{
    const BooksOfCall books(ledger);
    session.selectCompany(std::nullopt);
    EXPECT_NO_THROW(books.beginWrite());
    await(ledger.bindOwner(8));
    EXPECT_THROW(books.beginWrite(), BooksSwitchedError);
}

// A switch asked for while the writes run waits until they are done, so they land in the books
// they were checked against.
TEST_F(BooksOfCallTest, ASwitchAskedForDuringTheWritesWaitsForThem)
{
    const BooksOfCall books(ledger, &session);
    AttachmentWrite writing = books.beginWrite();
    bool switched = false;
    auto switching = switchOwnerNoting(&ledger, 8, &switched);
    QTest::qWait(100);
    EXPECT_FALSE(switched);
    EXPECT_EQ(ledger.ownerUid(), 7);
    writing.reset();
    await(std::move(switching));
    EXPECT_TRUE(switched);
    EXPECT_EQ(ledger.ownerUid(), 8);
}

} // namespace
