/*
 * Puts a live VouchersPage in a visible window, backed by the ledger, session and auth objects
 * this fixture registers as services. SetUp signs in and registers the services but shows nothing.
 * A test seeds vouchers and selects a company as it needs, then calls open(), which builds the
 * page and waits for its loads. The screen steps reach that page through vouchersPage(), so they
 * work only after open().
 */
#pragma once

#include "ui/vouchers/voucher_list.h"
#include "ui/vouchers/vouchers_page.h"
#include "util/service_registry.h"
#include "widgets/app_theme.h"
#include "widgets/top_toast.h"

#include "support/ledger_fixture.h"
#include "support/session_fixture.h"
#include "support/vouchers_screen_steps.h"

#include <QMainWindow>
#include <QTest>

#include <memory>

// The vouchers screen alone in a window over a ledger file of user 7, with the services it looks up.
class VouchersPageFixture : public SessionFixture, public VouchersScreenSteps {
protected:
    inline static const QString kTaxId = QStringLiteral("91330100MA2TEST01X");
    inline static const QString kCompanyName = QStringLiteral("杭州青禾贸易有限公司");

    VouchersPage *vouchersPage() const override { return page; }

    void SetUp() override
    {
        AppTheme::light().apply();
        // Banners stay up until the next one replaces them, so each step's text can be read.
        topToastTiming() = TopToastTiming{1, 1, 600000};
        signIn(7);
        services().provide<LocalLedger>(&ledger);
        services().provide<AppSession>(&session);
        services().provide<AuthController>(&auth);
        session.setPeriod(QStringLiteral("2025-03"));
    }

    void TearDown() override
    {
        // The window goes first, so the page is destroyed while the services it looks up are still
        // registered.
        window.reset();
        if (TopToastBanner *banner = currentTopToast())
            delete banner;
        topToastTiming() = TopToastTiming{};
        services().remove<LocalLedger>();
        services().remove<AppSession>();
        services().remove<AuthController>();
    }

    void selectCompany() { session.selectCompany(CompanyItem{.companyName = kCompanyName, .taxId = kTaxId}); }

    void open()
    {
        window = std::make_unique<QMainWindow>();
        page = new VouchersPage;
        window->setCentralWidget(page);
        window->resize(1320, 820);
        window->show();
        // A failed assertion here leaves open() only; the calling test runs on unless it checks
        // for fatal failures.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        settle();
    }

    qint64 seed(const QString &period, const QString &resume, const std::vector<FixtureLine> &lines,
                LedgerFixture::State state = LedgerFixture::State::live)
    {
        // The lambda copies its arguments, and await returns the new voucher's id once the ledger
        // work is done.
        return await(ledger.withDb([=](SqliteDatabase &db) {
            LedgerFixture books(db, kTaxId);
            return books.voucher(period, resume, lines, state);
        }));
    }

    void clickCheck(int row)
    {
        QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {}, page->list()->checkBoxRect(row).center());
    }

    std::unique_ptr<QMainWindow> window;
    // Null until open(). The window owns it through setCentralWidget, so it must not be deleted
    // separately or used after the window is reset.
    VouchersPage *page = nullptr;
};
