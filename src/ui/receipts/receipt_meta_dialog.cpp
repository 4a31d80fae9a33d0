/*
 * Builds a small form for a receipt's period and remark and gives the answer back as a coroutine
 * result. The fields start with the receipt's own values. Two functions go to the form sheet: one
 * reads the fields into values, the other judges those values. The calendar button only writes
 * into the period field, so a picked month passes through the same reading and check as a typed
 * one.
 */
#include "ui/receipts/receipt_meta_dialog.h"

#include "util/period_util.h"
#include "widgets/mac_button.h"
#include "widgets/mac_icon_button.h"
#include "widgets/mac_text_field.h"
#include "widgets/form_sheet.h"
#include "widgets/plain_label.h"
#include "widgets/year_month_period_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int kReceiptMetaWidth = 420;

// The calendar button puts the picked month into the field; a cancel leaves the field alone.
QCoro::Task<> pickReceiptMonth(QPointer<MacTextField> field)
{
    auto picking = showYearMonthPeriodPicker(field, QStringLiteral("选择年月"), field->text());
    const std::optional<QString> chosen = co_await picking;
    // The form can go away while the picker is open; the guarded pointer is then null and the
    // picked month is dropped.
    if (chosen && field)
        field->setText(*chosen);
}

} // namespace

QCoro::Task<std::optional<ReceiptMetaValues>> showReceiptMetaEditor(QWidget *context, LocalBankReceipt receipt)
{
    // With no widget to show the form over, the caller gets the same empty result as after a
    // cancel.
    if (!context)
        co_return std::nullopt;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("receiptMetaEditor"));
    content->setFixedWidth(kReceiptMetaWidth);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(wrappedLabel(QStringLiteral("编辑归档信息"), "dialogTitle", content));
    column->addWidget(wrappedLabel(receipt.displayName(), "dialogBody", content));

    auto *periodRow = new QHBoxLayout;
    periodRow->setSpacing(6);
    auto *period = new MacTextField(content);
    period->setLabel(QStringLiteral("所属期间"));
    period->setHint(QStringLiteral("YYYY-MM"));
    period->setText(receipt.period);
    auto *calendar = new MacIconButton(MacIcon::calendar, 18, QStringLiteral("选择年月"), content);
    QPointer<MacTextField> periodGuard(period);
    // The guard is copied into the coroutine, which outlives this click. The returned task is
    // dropped, but a QCoro task starts at once and runs on by itself.
    QObject::connect(calendar, &QAbstractButton::clicked, period, [periodGuard] { pickReceiptMonth(periodGuard); });
    periodRow->addWidget(period, 1);
    periodRow->addWidget(calendar, 0, Qt::AlignBottom);
    column->addLayout(periodRow);
    auto *remark = new MacTextField(content);
    remark->setLabel(QStringLiteral("备注（便于查找）"));
    remark->setText(receipt.resume);
    column->addWidget(remark);

    // The period is normalized while reading, so the check below sees the month in its final form
    // and needs to test only for the empty text that stands for an unreadable one.
    auto answering = runFormSheet<ReceiptMetaValues>(
        context, content, column, QStringLiteral("保存"),
        [period, remark] { return ReceiptMetaValues{PeriodUtil::normalize(period->text()), remark->text()}; },
        [](const ReceiptMetaValues &values) -> std::optional<QString> {
            if (values.period.isEmpty())
                return QStringLiteral("期间格式应为 YYYY-MM");
            return std::nullopt;
        });
    co_return co_await answering;
}
