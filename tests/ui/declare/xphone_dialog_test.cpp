// The tax-bureau phone bar and dialog of the declaration screen, with their one-second countdown
// and three-second poll on the test's clock.

#include "declare_screen_fixture.h"

#include "ui/declare/xphone_bind_dialog.h"
#include "widgets/modal_sheet.h"

#include <QLabel>

namespace {

using screen_input::click;
using screen_input::waitToast;

const QString kNumber = QStringLiteral("13900000001");

class XphoneDialogTest : public DeclareScreenFixture {
protected:
    void SetUp() override
    {
        DeclareScreenFixture::SetUp();
        useCompany(QStringLiteral("杭州示例科技有限公司"), QStringLiteral("一般纳税人"), 0);
    }

    XphoneBindDialog *dialog() const { return window.findChild<XphoneBindDialog *>(); }

    // Opens the declaration screen and the dialog from its bar, and waits for the number.
    XphoneBindDialog *openDialog()
    {
        openDeclare(QStringLiteral("2025-05"));
        click(page()->phoneBar()->openButton());
        if (!QTest::qWaitFor([&] { return dialog() && !dialog()->isLoading(); }, 5000))
            return nullptr;
        return dialog();
    }

    // One second on the clock at a time, each once the dialog's timers (the poll, and the countdown
    // while it runs) wait on it again, so that no second passes them by.
    void second(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            const std::size_t timers = dialog() && dialog()->remainingSeconds() > 0 ? 2 : 1;
            ASSERT_TRUE(QTest::qWaitFor([&] { return clock.pendingSleeps() >= timers; }, 2000))
                << "second " << i << ": " << clock.pendingSleeps() << " of " << timers << " timers wait";
            tick(std::chrono::seconds(1));
        }
    }

    // Waits until the reads of the number reached `count`, and their answers arrived.
    [[nodiscard]] bool readsReach(int count)
    {
        return QTest::qWaitFor([&] { return declare.xphoneReads().size() >= count; }, 5000);
    }
};

TEST_F(XphoneDialogTest, ASendCoolsDownForTheServersTimeOr120AndCountsToSend)
{
    struct Case {
        int serverCooldown;
        int shown;
    };
    for (const Case &c : {Case{0, 120}, Case{45, 45}}) {
        SCOPED_TRACE(c.serverCooldown);
        clearToast();
        declare.setXphone(kTaxId, DeclareServer::xphoneStatus(kNumber));
        declare.setSendCooldown(c.serverCooldown);
        XphoneBindDialog *shown = openDialog();
        ASSERT_TRUE(shown);
        EXPECT_TRUE(declare.allocations().isEmpty());
        EXPECT_EQ(shown->sendCaption(), QStringLiteral("发送"));
        click(shown->sendButton());
        EXPECT_TRUE(waitToast(QStringLiteral("已发送，等待税局短信回写到本小号")));
        EXPECT_EQ(shown->sendCaption(), QStringLiteral("发送（%1s）").arg(c.shown));
        EXPECT_FALSE(shown->sendButton()->isEnabled());
        second(c.shown - 1);
        EXPECT_EQ(shown->sendCaption(), QStringLiteral("发送（1s）"));
        second();
        EXPECT_EQ(shown->sendCaption(), QStringLiteral("发送"));
        EXPECT_TRUE(shown->sendButton()->isEnabled());
        EXPECT_EQ(declare.sends().size(), 1);
        click(shown->closeButton());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog(); }, 5000));
        server->clearRequests();
    }
}

TEST_F(XphoneDialogTest, APollOnlyEverRaisesTheCooldownAndShowsTheMessage)
{
    struct Case {
        int polled;
        int remaining;
    };
    for (const Case &c : {Case{90, 90}, Case{10, 27}}) {
        SCOPED_TRACE(c.polled);
        declare.setXphone(kTaxId, DeclareServer::xphoneStatus(kNumber, {}, 30));
        XphoneBindDialog *shown = openDialog();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->remainingSeconds(), 30);
        const int reads = declare.xphoneReads().size();
        declare.setXphone(kTaxId, DeclareServer::xphoneStatus(kNumber, QStringLiteral("【税局】验证码 123456"), c.polled));
        second(3);
        ASSERT_TRUE(readsReach(reads + 1));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shown->status().smsContent.isEmpty(); }, 5000));
        EXPECT_EQ(shown->remainingSeconds(), c.remaining);
        EXPECT_EQ(shown->messageText(), QStringLiteral("【税局】验证码 123456"));
        click(shown->closeButton());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog(); }, 5000));
    }
}

TEST_F(XphoneDialogTest, ACompanyWithoutANumberAllocatesOnceAndAnEmptyNumberIsNeverPolled)
{
    declare.setAllocation(QString());
    XphoneBindDialog *shown = openDialog();
    ASSERT_TRUE(shown);
    EXPECT_EQ(declare.allocations().size(), 1);
    EXPECT_FALSE(shown->sendButton()->isEnabled());
    const int reads = declare.xphoneReads().size();
    second(7);
    QTest::qWait(200);
    EXPECT_EQ(declare.xphoneReads().size(), reads);
    EXPECT_EQ(declare.allocations().size(), 1);
    click(shown->closeButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog(); }, 5000));

    // An allocation that finds a number: shown at once, the bar behind follows, the poll starts.
    declare.setAllocation(kNumber);
    server->clearRequests();
    click(page()->phoneBar()->openButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog() && !dialog()->isLoading(); }, 5000));
    EXPECT_EQ(declare.allocations().size(), 1);
    EXPECT_EQ(dialog()->status().xphone, kNumber);
    EXPECT_TRUE(page()->phoneBar()->statusText().startsWith(QStringLiteral("已绑定：") + kNumber));
    EXPECT_EQ(page()->phoneBar()->openButton()->text(), QStringLiteral("查看 / 发送"));
    screenshots(QStringLiteral("declare_phone_dialog"));
    second(3);
    EXPECT_TRUE(readsReach(2));
}

TEST_F(XphoneDialogTest, NoPollGoesOutWhileThePreviousOneIsUnanswered)
{
    declare.setXphone(kTaxId, DeclareServer::xphoneStatus(kNumber));
    XphoneBindDialog *shown = openDialog();
    ASSERT_TRUE(shown);
    const int reads = declare.xphoneReads().size();
    // The slow answer carries a new message, which tells when it has landed; it is slow enough for
    // the clock to go round below on a busy machine.
    const QString slowAnswer = QStringLiteral("【税局】验证码 654321");
    declare.setXphone(kTaxId, DeclareServer::xphoneStatus(kNumber, slowAnswer));
    declare.setXphoneDelay(std::chrono::milliseconds(3000));
    second(3);
    ASSERT_TRUE(readsReach(reads + 1));
    second(3); // the first poll still waits for its answer
    QTest::qWait(300);
    EXPECT_EQ(declare.xphoneReads().size(), reads + 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown->status().smsContent == slowAnswer; }, 10000));
    declare.setXphoneDelay(std::chrono::milliseconds(0));
    second(3);
    EXPECT_TRUE(readsReach(reads + 2));
}

TEST_F(XphoneDialogTest, AFailedFetchOffersRetryAndClosingRereadsTheNumber)
{
    declare.setXphoneFailure(QStringLiteral("小号服务暂不可用"));
    openDeclare(QStringLiteral("2025-05"));
    click(page()->phoneBar()->openButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog() && dialog()->errorText(); }, 5000));
    EXPECT_EQ(*dialog()->errorText(), QStringLiteral("小号服务暂不可用"));
    EXPECT_FALSE(dialog()->sendButton());
    ASSERT_TRUE(dialog()->retryButton());

    declare.setXphoneFailure(QString());
    declare.setXphone(kTaxId, DeclareServer::xphoneStatus(kNumber));
    click(dialog()->retryButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog()->isLoading() && !dialog()->errorText(); }, 5000));
    EXPECT_EQ(dialog()->status().xphone, kNumber);

    // A message arriving at the server while the dialog is closed still reaches the bar's status.
    declare.setXphone(kTaxId, DeclareServer::xphoneStatus(kNumber, QStringLiteral("短信"), 0));
    const int reads = declare.xphoneReads().size();
    click(dialog()->closeButton());
    ASSERT_TRUE(readsReach(reads + 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page()->phoneStatus() && page()->phoneStatus()->smsContent == "短信"; }, 5000));
}

} // namespace
