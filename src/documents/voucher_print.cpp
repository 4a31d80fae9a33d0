/*
 * Turns vouchers into painted A4 sheets and delivers them as PDF bytes, a saved file, a printer
 * job or a document in the viewer. All routes split the vouchers into forms first and end in the
 * same painting loop, so paper and PDF show the same sheets. The work runs as coroutines that give
 * way to the event loop between sheets. Arguments are therefore taken by value: each task's frame
 * owns what it needs while it is suspended.
 */
#include "documents/voucher_print.h"

#include "util/event_loop_yield.h"
#include "documents/print_output.h"
#include "documents/save_local_file.h"
#include "util/service_registry.h"
#include "util/user_error.h"
#include "util/whole_file.h"
#include "documents/voucher_print_page.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include <memory>

namespace voucher_print_detail {

// How long the painting holds the event loop before it lets it run.
constexpr qint64 kSliceMs = 16;

std::vector<VoucherForm> formsOf(const std::vector<LocalVoucher> &vouchers, const QString &companyName,
                                 const QString &preparer)
{
    std::vector<VoucherForm> forms;
    forms.reserve(vouchers.size());
    for (const LocalVoucher &voucher : vouchers) {
        // Each voucher yields at least one form, even without entries, so the list stays empty
        // only when there are no vouchers.
        std::vector<VoucherForm> split = splitVoucherForms(voucher, companyName, preparer);
        forms.insert(forms.end(), std::make_move_iterator(split.begin()), std::make_move_iterator(split.end()));
    }
    if (forms.empty())
        throw UserError(QStringLiteral("没有可打印的凭证联"));
    return forms;
}

// 凭证_记-12 for one voucher, 凭证批量_3张 for several.
QString jobName(const std::vector<LocalVoucher> &vouchers)
{
    // The name has no extension: the export adds .pdf, while the print job and the viewer take it
    // as it is.
    if (vouchers.size() == 1)
        return QStringLiteral("凭证_") + vouchers.front().voucherWord + u'-' + QString::number(vouchers.front().voucherNo);
    return QStringLiteral("凭证批量_") + QString::number(vouchers.size()) + u'张';
}

QCoro::Task<QByteArray> pdfOf(std::vector<VoucherForm> forms, VoucherFonts fonts, VoucherPrintProgress progress)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setTitle(QStringLiteral("记账凭证"));
    // The writer and the buffer live in this frame, so the raw device pointer holds while the
    // painting is suspended. The painting must be awaited before the buffer is closed, because
    // ending the painter is what writes the closing part of the PDF; bytes taken earlier would be
    // an incomplete document.
    auto painting = paintVoucherForms(&writer, std::move(forms), std::move(fonts), std::move(progress));
    co_await painting;
    buffer.close();
    co_return bytes;
}

} // namespace voucher_print_detail

QCoro::Task<void> paintVoucherForms(QPagedPaintDevice *device, std::vector<VoucherForm> forms, VoucherFonts fonts,
                                    VoucherPrintProgress progress)
{
    // Set before the painter begins, so that the first page already has this size. The paper is
    // then measured in points, the unit the painter is scaled to below.
    device->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(), QPageLayout::Point));
    const QSizeF paper = device->pageLayout().fullRect(QPageLayout::Point).size();
    const VoucherSheetPainter sheets(std::move(fonts));
    const int total = int(forms.size());

    QPainter painter;
    if (!painter.begin(device))
        throw UserError(QStringLiteral("无法开始绘制凭证页面"));
    // One unit is one point from here on.
    painter.scale(device->logicalDpiX() / 72.0, device->logicalDpiY() / 72.0);
    QElapsedTimer slice;
    slice.start();
    for (int first = 0; first < total; first += 2) {
        // begin() has already opened the first page, so a new one is asked for only from the
        // second sheet on.
        if (first > 0 && !device->newPage()) {
            painter.end();
            throw UserError(QStringLiteral("无法开始绘制凭证页面"));
        }
        // With an odd number of forms the last sheet has no lower one. The pointer stays good
        // because the vector is not changed while painting.
        const VoucherForm *lower = first + 1 < total ? &forms[std::size_t(first) + 1] : nullptr;
        sheets.paintSheet(painter, paper, forms[std::size_t(first)], lower);
        // For three forms the loop runs with first = 0 and 2, and done becomes 2 and then min(3,
        // 4) = 3.
        const int done = std::min(total, first + 2);
        // Progress is told only when a slice is used up, so quick jobs report just the end. The
        // last sheet is left out here because its report follows once the painter has ended
        // without error.
        if (slice.elapsed() >= voucher_print_detail::kSliceMs && done < total) {
            if (progress)
                progress(done, total);
            co_await yieldToEventLoop();
            // Restarted after the wait, so time spent on other events does not count against the
            // next slice.
            slice.restart();
        }
    }
    if (!painter.end())
        throw UserError(QStringLiteral("无法完成凭证页面"));
    if (progress)
        progress(total, total);
}

QCoro::Task<QByteArray> buildVoucherPdfBytes(std::vector<LocalVoucher> vouchers, QString companyName,
                                             QString preparer, VoucherPrintProgress progress)
{
    VoucherFonts fonts = VoucherFonts::load();
    std::vector<VoucherForm> forms = voucher_print_detail::formsOf(vouchers, companyName, preparer);
    auto building = voucher_print_detail::pdfOf(std::move(forms), std::move(fonts), std::move(progress));
    co_return co_await building;
}

QCoro::Task<std::optional<QString>> exportVouchersPdf(std::vector<LocalVoucher> vouchers, QString companyName,
                                                      QString preparer, VoucherPrintProgress progress)
{
    if (vouchers.empty())
        throw UserError(QStringLiteral("没有可导出的凭证"));
    // The name must be taken before the vouchers are moved into the next call.
    const QString fileName = voucher_print_detail::jobName(vouchers) + QStringLiteral(".pdf");
    auto building = buildVoucherPdfBytes(std::move(vouchers), std::move(companyName), std::move(preparer),
                                         std::move(progress));
    const QByteArray bytes = co_await building;
    const QStringList extensions{QStringLiteral("pdf")};
    const QString typeLabel = QStringLiteral("PDF");
    auto saving = saveLocalFile(bytes, extensions, typeLabel, fileName);
    co_return co_await saving;
}

QCoro::Task<std::optional<QString>> exportVoucherPdf(LocalVoucher voucher, QString companyName, QString preparer)
{
    std::vector<LocalVoucher> one{std::move(voucher)};
    auto exporting = exportVouchersPdf(std::move(one), std::move(companyName), std::move(preparer));
    co_return co_await exporting;
}

QCoro::Task<bool> printVouchers(std::vector<LocalVoucher> vouchers, QString companyName, QString preparer,
                                VoucherPrintProgress progress)
{
    if (vouchers.empty())
        throw UserError(QStringLiteral("没有可打印的凭证"));
    // Fonts and forms are prepared before the dialog, so a missing font or an empty job is told
    // before the user has chosen a printer.
    VoucherFonts fonts = VoucherFonts::load();
    std::vector<VoucherForm> forms = voucher_print_detail::formsOf(vouchers, companyName, preparer);
    const QString jobName = voucher_print_detail::jobName(vouchers);
    PrintOutput &output = services().get<PrintOutput>();

    PrinterChoice choice;
    bool noDialog = false;
    // The dialog opens once the frame that asked for it is finished.
    co_await yieldToEventLoop();
    try {
        auto choosing = output.choosePrinter(jobName);
        choice = co_await choosing;
    } catch (...) {
        // co_await is not allowed inside a catch block, so the failure is only noted here and the
        // viewer route runs after it.
        noDialog = true;
    }
    if (noDialog) {
        // Without a print dialog the user still gets the sheets, in the viewer, to print from there.
        auto building = voucher_print_detail::pdfOf(std::move(forms), std::move(fonts), std::move(progress));
        const QByteArray bytes = co_await building;
        auto opening = output.openPdf(bytes, jobName);
        co_await opening;
        co_return false;
    }
    if (!choice.pdfFile.isEmpty()) {
        // A print to a file is a save of the export's PDF: whole, or told with the file left as it was.
        auto building = voucher_print_detail::pdfOf(std::move(forms), std::move(fonts), std::move(progress));
        const QByteArray bytes = co_await building;
        writeWholeFile(choice.pdfFile, bytes);
        co_return true;
    }
    if (choice.cancelled())
        co_return false;
    // The choice stays in this frame until the task ends, so the printer it holds outlives the
    // painting.
    auto painting = paintVoucherForms(choice.printer.get(), std::move(forms), std::move(fonts), std::move(progress));
    co_await painting;
    co_return true;
}

QCoro::Task<bool> printVoucher(LocalVoucher voucher, QString companyName, QString preparer)
{
    std::vector<LocalVoucher> one{std::move(voucher)};
    auto printing = printVouchers(std::move(one), std::move(companyName), std::move(preparer));
    co_return co_await printing;
}
