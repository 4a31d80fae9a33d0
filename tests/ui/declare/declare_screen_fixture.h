#pragma once

#include "local/companies/company_upsert.h"
#include "ui/declare/declare_iit_bodies.h"
#include "ui/declare/declare_page.h"
#include "ui/declare/declare_section.h"
#include "ui/declare/declare_tax_bodies.h"
#include "ui/declare/xphone_status_bar.h"
#include "util/wait_clock.h"
#include "widgets/mac_button.h"
#include "widgets/status_chip.h"

#include "support/declare_server.h"
#include "support/fake_local_file_dialogs.h"
#include "support/ledger_fixture.h"
#include "support/sheet_input.h"
#include "support/shell_fixture.h"
#include "support/widget_screenshot.h"

// The declaration screen in the workspace over a real ledger file and the test server's declaration
// side, with the clock of the task waits and the phone dialog's timers in the test's hand.
class DeclareScreenFixture : public ShellFixture {
protected:
    inline static const QString kTaxId = QStringLiteral("91330100MA0000001X");

    void SetUp() override
    {
        ShellFixture::SetUp();
        services().provide<WaitClock>(&clock);
    }
    void TearDown() override
    {
        ShellFixture::TearDown();
        services().remove<WaitClock>();
    }

    // Stores the company in the books and makes it the session's.
    CompanyItem useCompany(const QString &name, const QString &taxType, qint64 isZero,
                           const QString &person = {}, const QString &idNo = {})
    {
        CompanyUpsert upsert;
        upsert.companyName = name;
        upsert.taxId = kTaxId;
        upsert.taxType = taxType;
        upsert.isZero = isZero;
        upsert.companyPerson = person;
        upsert.legalIdNo = idNo;
        await(ledger.upsertCompany(upsert));
        CompanyItem item = company(name);
        item.taxType = taxType;
        item.isZero = isZero;
        item.companyPerson = person;
        item.legalIdNo = idNo;
        session.selectCompany(item);
        return item;
    }

    DeclarePage *page() const { return shell ? qobject_cast<DeclarePage *>(shell->currentScreen()) : nullptr; }

    void waitIdle()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return page() && !page()->isLoading() && !page()->isBusy(); }, 5000));
    }

    void openDeclare(const QString &period)
    {
        session.setPeriod(period);
        open();
        shell->selectNav(QStringLiteral("declare"));
        waitIdle();
    }

    // A visible button of the screen (or of a sheet over it) with this caption.
    MacButton *button(const QString &caption) const
    {
        for (MacButton *found : window.findChildren<MacButton *>()) {
            if (found->text() == caption && found->isVisible())
                return found;
        }
        return nullptr;
    }

    QStringList chipLabels(DeclareSection *section) const
    {
        QStringList labels;
        for (StatusChip *chip : section->chips())
            labels << chip->label();
        return labels;
    }

    void sale(const QString &period, const QString &amount)
    {
        await(ledger.withDb([=](SqliteDatabase &db) {
            LedgerFixture books(db, kTaxId);
            books.voucher(period, QStringLiteral("销售"), {dr("1002", "银行存款", amount), cr("5001", "主营业务收入", amount)});
        }));
    }

    std::vector<IitEmployeeRow> storedRoster(const QString &period)
    {
        return await(ledger.listIitEmployees(period, kTaxId));
    }

    // Lets a task wait that is pausing between two fetches go on to the next fetch.
    void nextTaskPoll()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return clock.pendingSleeps() > 0; }, 5000)) << "no task poll waits on the clock";
        tick(DeclareApi::pollInterval);
    }

    // Saves light and dark pictures of the window under the test's name, each once laid out.
    void screenshots(const QString &name)
    {
        QTest::qWait(100);
        saveWidgetScreenshot(&window, name + QStringLiteral("_light"));
        AppTheme::dark().apply();
        QTest::qWait(100);
        saveWidgetScreenshot(&window, name + QStringLiteral("_dark"));
        AppTheme::light().apply();
        QTest::qWait(100);
    }

    DeclareServer declare{*server};
    FakeLocalFileDialogs dialogs;
};
