#pragma once

#include "api/api_client.h"
#include "api/declare_api.h"
#include "api/posting_api.h"
#include "agent/tools/local_agent_executor.h"
#include "local/local_ledger.h"
#include "support/screen_input.h"
#include "support/widget_screenshot.h"
#include "ui/agent/agent_step_dialog.h"
#include "ui/agent/window_agent_dialog_host.h"
#include "widgets/app_theme.h"
#include "widgets/mac_button.h"
#include "widgets/modal_sheet.h"
#include "widgets/top_toast.h"

#include <QCoreApplication>
#include <QFrame>
#include <QInputMethodEvent>
#include <QJsonDocument>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

// A step's answer as its JSON body, with the flag the body leaves out.
inline void PrintTo(const AgentStepLocalResult &result, std::ostream *out)
{
    *out << result.toJson().toJsonText().toStdString() << (result.cancelled ? " cancelled" : "");
}

// A shown main window with the window's dialog host, and one executor whose steps run while the
// test answers their dialogs as a user would.
class AgentDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppTheme::light().apply();
        topToastTiming() = TopToastTiming{1, 1, 60000};
        window.resize(1100, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void TearDown() override
    {
        delete currentTopToast();
        topToastTiming() = TopToastTiming{};
        AppTheme::light().apply();
    }

    static CompanyItem company()
    {
        return CompanyItem{.companyName = QStringLiteral("杭州甲有限公司"), .taxId = QStringLiteral("91330100AGENT000A")};
    }

    static QJsonObject args(const char *json) { return QJsonDocument::fromJson(json).object(); }

    static AgentJobStep toolStep(const QString &tool, const QJsonObject &stepArgs = {})
    {
        return AgentJobStep{.stepNo = 9, .status = QStringLiteral("running"), .tool = tool, .args = stepArgs};
    }

    // Starts the step; its dialog opens over the window while the test goes on.
    void start(const AgentJobStep &step, std::optional<CompanyItem> stepCompany = company(),
               const QString &playbook = QStringLiteral("agent"), std::vector<AgentJobStep> succeeded = {})
    {
        result.reset();
        running.emplace(runStep(step, std::move(stepCompany), playbook, std::move(succeeded)));
    }

    // The step's answer once its dialog has closed.
    AgentStepLocalResult finished()
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 5000));
        return result.value_or(AgentStepLocalResult::failure(QStringLiteral("still open")));
    }

    template <class Dialog> Dialog *waitForDialog()
    {
        Dialog *dialog = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                dialog = window.findChild<Dialog *>();
                return dialog && dialog->isVisible();
            },
            5000);
        return shown ? dialog : nullptr;
    }

    // The texts of the dialog's labels of one style, in layout order.
    static QStringList labelTexts(const QWidget *dialog, const char *objectName)
    {
        QStringList texts;
        for (const QLabel *label : dialog->findChildren<QLabel *>(QString::fromLatin1(objectName)))
            texts << label->text();
        return texts;
    }

    static QString toast()
    {
        TopToastBanner *banner = currentTopToast();
        return banner ? banner->message() : QString();
    }

    static void click(MacButton *button) { screen_input::click(button); }

    // Types at the cursor: key presses for ASCII, Chinese as an input method's commit.
    static void typeText(QWidget *target, const QString &text)
    {
        qsizetype start = 0;
        while (start < text.size()) {
            const bool ascii = text[start].unicode() < 0x80;
            qsizetype end = start;
            while (end < text.size() && (text[end].unicode() < 0x80) == ascii)
                ++end;
            const QString run = text.mid(start, end - start);
            if (ascii) {
                QTest::keyClicks(target, run);
            } else {
                QInputMethodEvent commit;
                commit.setCommitString(run);
                QCoreApplication::sendEvent(target, &commit);
            }
            start = end;
        }
    }

    // The sheet over the main window that shows the dialog; none when the dialog is a window.
    static ModalSheet *sheetOf(QWidget *dialog)
    {
        for (QWidget *up = dialog->parentWidget(); up; up = up->parentWidget())
            if (auto *sheet = qobject_cast<ModalSheet *>(up))
                return sheet;
        return nullptr;
    }

    // The colour of the sheet's card just above its lower edge, below the dialog's buttons.
    static QColor cardPixel(QWidget *dialog)
    {
        QFrame *card = sheetOf(dialog)->card();
        return widgetPixel(card, QPoint(card->width() / 2, card->height() - 4));
    }

    // Whether Escape (on the dialog and on its sheet) and a close request leave the dialog open
    // as a sheet of the main window.
    bool staysOpenOnEscapeAndClose(AgentStepDialog *dialog)
    {
        QPointer<AgentStepDialog> alive(dialog);
        QTest::keyClick(dialog, Qt::Key_Escape);
        if (alive && sheetOf(alive))
            QTest::keyClick(sheetOf(alive), Qt::Key_Escape);
        if (alive)
            alive->close();
        QTest::qWait(30);
        return alive && alive->isVisible() && !alive->isWindow() && alive->window() == &window && sheetOf(alive);
    }

    QMainWindow window;
    WindowAgentDialogHost host;
    QTemporaryDir dir;
    LocalLedger ledger{dir.path()};
    ApiClient client{QStringLiteral("http://127.0.0.1:9"), nullptr};
    PostingApi postingApi{client};
    DeclareApi declareApi{client};
    LocalAgentExecutor executor{ledger, postingApi, declareApi, QStringLiteral("帮我开票"), &host};
    std::optional<AgentStepLocalResult> result;
    std::optional<QCoro::Task<>> running;

private:
    QCoro::Task<> runStep(AgentJobStep step, std::optional<CompanyItem> stepCompany, QString playbook,
                          std::vector<AgentJobStep> succeeded)
    {
        result = co_await executor.run(std::move(stepCompany), &window, QStringLiteral("2024-03"), playbook,
                                       std::move(succeeded), step);
    }
};
