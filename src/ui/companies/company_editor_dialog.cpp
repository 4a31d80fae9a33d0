/*
 * Runs the company form in a modal sheet and hands its input back as the result of a coroutine. A
 * press on save starts checkAndClose, which writes accepted values into an outcome both coroutines
 * share and dismisses the sheet. showCompanyEditor wakes on that closing and returns the outcome,
 * which is still empty when no save was accepted.
 */
#include "ui/companies/company_editor_dialog.h"

#include "ui/companies/company_editor_form.h"
#include "widgets/mac_text_field.h"
#include "util/error_wording.h"
#include "widgets/modal_sheet.h"
#include "widgets/top_toast.h"

#include <QPointer>

#include <memory>

namespace {

using Outcome = std::shared_ptr<std::optional<CompanyItem>>;

QCoro::Task<> checkAndClose(QPointer<CompanyEditorForm> form, QPointer<ModalSheet> sheet, Outcome outcome,
                            CompanyEditorCheck check)
{
    const CompanyItem values = form->values();
    if (check) {
        form->setSaving(true);
        QString refusal;
        try {
            auto checking = check(values);
            refusal = co_await checking;
        } catch (...) {
            // A check that throws counts as a refusal, so the dialog stays open with its input.
            refusal = errorDisplayText(std::current_exception());
        }
        // The window may have gone during the wait, so both guards are tested before either object
        // is touched again.
        if (!form || !sheet)
            co_return;
        form->setSaving(false);
        if (!refusal.isEmpty()) {
            showTopToast(form, refusal);
            co_return;
        }
    }
    *outcome = values;
    // The outcome is filled before this call because the closing wakes the coroutine that reads
    // it.
    sheet->dismiss();
}

} // namespace

QCoro::Task<std::optional<CompanyItem>> showCompanyEditor(QWidget *context, std::optional<CompanyItem> existing,
                                                          QString currentMonth, CompanyEditorCheck check)
{
    if (!context)
        co_return std::nullopt;
    auto *form = new CompanyEditorForm(existing, currentMonth, context->window());
    // A click beside a long form must not throw its input away: only "取消" or Escape close it unsaved.
    auto *sheet = new ModalSheet(context, form, false);
    sheet->setClosesOnEscape(true);
    auto outcome = std::make_shared<std::optional<CompanyItem>>();
    QPointer<CompanyEditorForm> formGuard(form);
    QPointer<ModalSheet> sheetGuard(sheet);
    QObject::connect(form, &CompanyEditorForm::cancelled, sheet, &ModalSheet::dismiss);
    QObject::connect(form, &CompanyEditorForm::saveRequested, sheet,
                     [formGuard, sheetGuard, outcome, check] { checkAndClose(formGuard, sheetGuard, outcome, check); });
    form->field(QStringLiteral("企业名称"))->setFocus();
    AsyncLatch closed = sheet->whenClosed();
    co_await closed;
    co_return *outcome;
}
