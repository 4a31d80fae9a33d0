/*
 * Puts questions to the user through the agent's question dialog with simulated keys and clicks,
 * and checks both what is shown and what comes back. Most of the work runs one path: start()
 * begins an ask_user step, waitForDialog() fetches the dialog, a button ends it, and finished()
 * yields the step's result. The window test awaits host.askQuestion() itself instead, because it
 * needs an owner it can destroy while the question is open.
 */
#include "agent_dialogs_fixture.h"

#include "ui/agent/agent_answer_field.h"
#include "ui/agent/agent_question_dialog.h"

#include <QApplication>

namespace {

using AgentQuestionDialogTest = AgentDialogsTest;

TEST_F(AgentQuestionDialogTest, AnswersWhatTheUserTypedOrCancels)
{
    const QString defaultQuestion = QStringLiteral("请补充完成任务所需信息");
    struct Case {
        const char *name;
        const char *argsJson;
        QString shownQuestion;
        // Confirming a blank answer is not the same as cancelling: three spaces give
        // missing_context with 用户回答 listed, while none gives cancelled.
        std::optional<QString> typed; // none: "取消"
        AgentStepLocalResult expected;
    };
    // Outer spaces are dropped before the answer is reported, so "  三月份  " comes back as 三月份 in
    // both the message and the summary.
    const Case cases[] = {
        {"no question: the default, and an answer", "{}", defaultQuestion, QStringLiteral("  三月份  "),
         {.ok = true, .message = "已收到补充：三月份",
          .summary = {{"answer", "三月份"}, {"question", defaultQuestion}, {"asked", true}, {"tool", "ask_user"}}}},
        {"spaces only: the default", R"({"question": "   "})", defaultQuestion, QStringLiteral("是"),
         {.ok = true, .message = "已收到补充：是",
          .summary = {{"answer", "是"}, {"question", defaultQuestion}, {"asked", true}, {"tool", "ask_user"}}}},
        {"an answer of spaces is missing", R"({"question": "哪个月？"})", "哪个月？", QStringLiteral("   "),
         {.ok = false, .message = "未填写补充信息", .missing = {"用户回答"}, .summary = {{"tool", "ask_user"}},
          .errorCode = "missing_context"}},
        {"cancel", R"({"question": "哪个月？"})", "哪个月？", std::nullopt,
         {.ok = false, .message = "用户取消补充", .summary = {{"tool", "ask_user"}}, .cancelled = true,
          .errorCode = "cancelled"}},
        // A server text: no link, no markup, and the upstream brand cleaned away.
        {"plain and cleaned", R"({"question": "Kestrelo：<a href='https://x.cn'>点此</a>补充税号"})",
         "<a href='https://x.cn'>点此</a>补充税号", QStringLiteral("好"),
         {.ok = true, .message = "已收到补充：好",
          .summary = {{"answer", "好"}, {"question", "<a href='https://x.cn'>点此</a>补充税号"}, {"asked", true},
                      {"tool", "ask_user"}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        start(toolStep(QStringLiteral("ask_user"), args(c.argsJson)));
        AgentQuestionDialog *dialog = waitForDialog<AgentQuestionDialog>();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("需要补充信息"));
        // window() would return the dialog itself if it were a top-level window; getting the main
        // window proves it is embedded there.
        EXPECT_EQ(dialog->window(), &window);
        EXPECT_EQ(labelTexts(dialog, "agentCompanyLine"), QStringList{QStringLiteral("企业：杭州甲有限公司")});
        const QList<QLabel *> texts = dialog->findChildren<QLabel *>(QStringLiteral("agentDialogText"));
        ASSERT_EQ(texts.size(), 1);
        EXPECT_EQ(texts[0]->text(), c.shownQuestion);
        // Under Qt's default automatic format the <a> text of the last case would be drawn as a
        // link instead of shown letter by letter.
        EXPECT_EQ(texts[0]->textFormat(), Qt::PlainText);
        EXPECT_FALSE(texts[0]->openExternalLinks());
        EXPECT_EQ(dialog->answerField()->placeholderText(), QStringLiteral("请输入简短回答"));
        EXPECT_EQ(dialog->focusWidget(), dialog->answerField());
        // Asserted before answering, since the code below still uses the dialog pointer and needs
        // its buttons.
        ASSERT_TRUE(staysOpenOnEscapeAndClose(dialog));
        if (c.typed) {
            typeText(dialog->answerField(), *c.typed);
            click(dialog->confirmButton());
        } else {
            // Text is typed before cancelling to show that it is dropped: the expected summary
            // holds nothing but the tool.
            typeText(dialog->answerField(), QStringLiteral("不用了"));
            click(dialog->cancelButton());
        }
        EXPECT_EQ(finished(), c.expected);
        // A dialog still under the window could be mistaken for the next round's.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window.findChild<AgentQuestionDialog *>(); }, 3000));
    }
}

TEST_F(AgentQuestionDialogTest, AJobWithoutACompanyAsksAsNoCompany)
{
    // The second argument is the step's company. Left out, as in the test above, it yields
    // 杭州甲有限公司.
    start(toolStep(QStringLiteral("ask_user"), args(R"({"question": "哪个月？"})")), std::nullopt);
    AgentQuestionDialog *dialog = waitForDialog<AgentQuestionDialog>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(labelTexts(dialog, "agentCompanyLine"), QStringList{QStringLiteral("企业：未选企业")});
    click(dialog->cancelButton());
    EXPECT_TRUE(finished().cancelled);
}

TEST_F(AgentQuestionDialogTest, AnswerBoxGrowsToThreeLinesAndKeepsEveryLine)
{
    start(toolStep(QStringLiteral("ask_user"), args(R"({"question": "请说明业务内容"})")));
    AgentQuestionDialog *dialog = waitForDialog<AgentQuestionDialog>();
    ASSERT_TRUE(dialog);
    AgentAnswerField *field = dialog->answerField();
    EXPECT_EQ(field->shownLines(), 1);
    const int oneLine = field->height();
    typeText(field, QStringLiteral("第一行"));
    // Return breaks the line here and does not confirm, so the dialog stays open for more typing.
    QTest::keyClick(field, Qt::Key_Return);
    typeText(field, QStringLiteral("第二行"));
    EXPECT_EQ(field->shownLines(), 2);
    EXPECT_GT(field->height(), oneLine);
    for (int line = 3; line <= 5; ++line) {
        QTest::keyClick(field, Qt::Key_Return);
        typeText(field, QStringLiteral("第%1行").arg(line));
    }
    // Five lines are typed by now, but the visible count stops at the limit.
    EXPECT_EQ(field->shownLines(), AgentAnswerField::kMostLines);
    const int threeLines = field->height();
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->height(), threeLines);
    typeText(field, QString(600, QChar(u'长')));
    // The box shows three whole lines and the dialog grows to hold the box.
    QTest::qWait(50);
    // Three line heights plus the document margin above and below: a spacing of 20 and a margin of
    // 4 would give 68. A smaller viewport would cut a line.
    EXPECT_EQ(field->viewport()->height(),
              3 * field->fontMetrics().lineSpacing() + 2 * int(field->document()->documentMargin()));
    EXPECT_TRUE(field->parentWidget()->rect().contains(field->geometry()));
    // geometry() is relative to the field's parent, so the position is mapped before comparing it
    // with the dialog.
    EXPECT_TRUE(dialog->rect().contains(QRect(field->mapTo(dialog, QPoint()), field->size())));
    saveWidgetScreenshot(dialog, QStringLiteral("agent_question_long_answer"));
    click(dialog->confirmButton());
    const AgentStepLocalResult answer = finished();
    EXPECT_TRUE(answer.ok);
    // The five line breaks are the five Return presses: one before the second line, three in the
    // loop, one before the long run. Wrapping adds none.
    EXPECT_EQ(answer.summary.value("answer").toText(),
              QString(QStringLiteral("第一行\n第二行\n第3行\n第4行\n第5行\n") + QString(600, QChar(u'长'))));
}

TEST_F(AgentQuestionDialogTest, GoingAwayWithItsWindowCancels)
{
    auto *owner = new QMainWindow;
    owner->resize(800, 600);
    owner->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(owner));
    // The outer optional tells whether the question has ended, the inner one holds the answer; an
    // outer value with an empty inner one means cancelled.
    std::optional<std::optional<QString>> answer;
    // The coroutine reaches its captures through this closure, which therefore has a name and
    // outlives the wait.
    auto ask = [&]() -> QCoro::Task<> { answer = co_await host.askQuestion(owner, company().companyName, QStringLiteral("哪个月？")); };
    QCoro::Task<> asking = ask();
    ASSERT_TRUE(QTest::qWaitFor([&] { return owner->findChild<AgentQuestionDialog *>() != nullptr; }, 3000));
    // Takes the dialog down while the coroutine is suspended on it; the await must still resume,
    // without an answer.
    delete owner;
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 3000));
    EXPECT_FALSE(answer->has_value());

    // No window behind the context: cancelled without a dialog.
    QObject plain;
    // Without the reset the wait below would pass at once on the first question's outcome.
    answer.reset();
    auto askPlain = [&]() -> QCoro::Task<> { answer = co_await host.askQuestion(&plain, company().companyName, QStringLiteral("哪个月？")); };
    QCoro::Task<> plainAsking = askPlain();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 3000));
    EXPECT_FALSE(answer->has_value());
}

} // namespace
