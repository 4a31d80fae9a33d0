/*
 * Draws the question, confirmation and invoice dialogs under a light, a dark and a large-text
 * theme, saves a picture of each and compares single pixels with the theme's palette. Each dialog
 * is cancelled and its step finished before the next one starts, because the fixture holds one
 * running step and one result.
 */
#include "agent_dialogs_fixture.h"

#include "ui/agent/agent_answer_field.h"
#include "ui/agent/agent_confirm_dialog.h"
#include "ui/agent/agent_question_dialog.h"
#include "ui/agent/invoice_args_form.h"
#include "widgets/mac_choice_box.h"
#include "widgets/mac_text_field.h"

#include <QFrame>
#include <QScrollArea>
#include <QScrollBar>

namespace {

using AgentDialogScreenshotsTest = AgentDialogsTest;

TEST_F(AgentDialogScreenshotsTest, ThreeDialogsDrawWithTheThemesPalette)
{
    const std::vector<AgentJobStep> earlier{
        AgentJobStep{.status = "succeeded", .message = "2024年3月凭证 12 张，借贷平衡", .tool = "voucher_summary"},
        AgentJobStep{.status = "succeeded", .message = "2024年3月开票 3 张，价税合计 3600.00 元", .tool = "invoice_summary"},
    };
    // Large text makes the form taller than the screen leaves room for: it scrolls.
    for (const AppTheme &theme : {AppTheme::light(), AppTheme::dark(), AppTheme::light(1.4)}) {
        // Applied before any dialog of this round opens, so all three are created under the theme
        // being tested.
        theme.apply();
        // The text scale is asked first: the large theme is also a light one and would otherwise
        // take the name "_light" of the first round.
        const QString suffix = theme.textScale > 1 ? QStringLiteral("_large_text")
            : theme.isDark()                     ? QStringLiteral("_dark")
                                                 : QStringLiteral("_light");
        const QColor surface = theme.palette.surface;

        start(toolStep("ask_user", args(R"({"question": "本月的工资是否已经发放？如已发放请说明发放日期和金额。"})")));
        auto *question = waitForDialog<AgentQuestionDialog>();
        ASSERT_TRUE(question);
        typeText(question->answerField(), QStringLiteral("已发放"));
        saveWidgetScreenshot(&window, QStringLiteral("agent_question") + suffix);
        EXPECT_EQ(cardPixel(question), surface);
        click(question->cancelButton());
        finished();

        start(toolStep("user_confirm", args(R"({"title": "开具数电蓝票 1 张"})")), company(), "invoice_blue", earlier);
        auto *confirm = waitForDialog<AgentConfirmDialog>();
        ASSERT_TRUE(confirm);
        saveWidgetScreenshot(&window, QStringLiteral("agent_confirm") + suffix);
        auto *facts = confirm->findChild<QFrame *>(QStringLiteral("agentConfirmFacts"));
        ASSERT_TRUE(facts);
        // Probes the middle of the frame, 4 pixels above its lower edge, where the fill and not a
        // fact's text is expected.
        EXPECT_EQ(widgetPixel(facts, QPoint(facts->width() / 2, facts->height() - 4)), theme.palette.controlFill);
        click(confirm->cancelButton());
        finished();

        start(toolStep("collect_invoice_args",
                       args(R"({"gmf_nsrmc": "宁波乙有限公司", "gmf_nsrsbh": "91330200MA2B", "amount": 1200.0, "tax_rate": 7})")));
        auto *form = waitForDialog<InvoiceArgsForm>();
        ASSERT_TRUE(form);
        // Gives the event loop 100 ms to lay out the form before its picture is taken and its
        // geometry read.
        QTest::qWait(100);
        saveWidgetScreenshot(&window, QStringLiteral("agent_invoice_form") + suffix);
        // Scrolled or not, every field is drawn whole, beside the scroll bar and not under it.
        auto *scroll = form->findChild<QScrollArea *>(QStringLiteral("sheetScroll"));
        ASSERT_TRUE(scroll);
        QScrollBar *bar = scroll->verticalScrollBar();
        for (QWidget *field : {static_cast<QWidget *>(form->buyerNameField()), static_cast<QWidget *>(form->rateChoice())}) {
            // Field, viewport and scroll bar each have coordinates of their own, so their edges
            // are mapped to the form before they are compared. The width is one past the last
            // pixel, so touching the limit is allowed.
            const int right = field->mapTo(form, QPoint(field->width(), 0)).x();
            EXPECT_LE(right, scroll->mapTo(form, QPoint(scroll->viewport()->width(), 0)).x());
            if (bar->isVisible()) {
                EXPECT_LE(right, bar->mapTo(form, QPoint()).x());
            }
        }
        // At scale 1 the form must fit without a bar; only the round at 1.4 may scroll.
        EXPECT_EQ(bar->isVisible(), theme.textScale > 1);
        EXPECT_EQ(cardPixel(form), surface);
        click(form->cancelButton());
        finished();
    }
}

} // namespace
