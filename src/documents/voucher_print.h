#pragma once

#include "models/local_voucher.h"
#include "documents/voucher_print_forms.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QPagedPaintDevice;
struct VoucherFonts;

// Vouchers as 记账凭证 forms, two to an A4 sheet, saved as PDF or sent to a printer. Pages are
// painted on the UI thread a few at a time, so the window stays responsive; the progress is told
// in forms painted of all forms.
using VoucherPrintProgress = std::function<void(int formsDone, int formsTotal)>;

// The PDF of the vouchers' forms, titled "记账凭证". Throws UserError "未找到可用的中文字体" without
// the font, "没有可打印的凭证联" for no vouchers.
QCoro::Task<QByteArray> buildVoucherPdfBytes(std::vector<LocalVoucher> vouchers, QString companyName,
                                             QString preparer, VoucherPrintProgress progress = {});

// Builds the PDF and saves it where the user chooses, proposing 凭证_记-12.pdf or 凭证批量_N张.pdf.
// The path written, or none when the user cancelled.
QCoro::Task<std::optional<QString>> exportVouchersPdf(std::vector<LocalVoucher> vouchers, QString companyName,
                                                      QString preparer, VoucherPrintProgress progress = {});
QCoro::Task<std::optional<QString>> exportVoucherPdf(LocalVoucher voucher, QString companyName, QString preparer);

// Opens the print dialog for the job 凭证_记-12 or 凭证批量_N张 and paints the printer the same
// sheets as the PDF; a file chosen instead of a printer is saved with the export's PDF (throws
// FileWriteError when it cannot be). True only when the user printed; when no print dialog can be
// opened the PDF is shown in the desktop's viewer instead (false).
QCoro::Task<bool> printVouchers(std::vector<LocalVoucher> vouchers, QString companyName, QString preparer,
                                VoucherPrintProgress progress = {});
QCoro::Task<bool> printVoucher(LocalVoucher voucher, QString companyName, QString preparer);

// Paints the forms two to a sheet onto the device, which is set to A4 portrait without margins,
// and ends the painting (which finishes the file or sends the job).
QCoro::Task<void> paintVoucherForms(QPagedPaintDevice *device, std::vector<VoucherForm> forms, VoucherFonts fonts,
                                    VoucherPrintProgress progress);
