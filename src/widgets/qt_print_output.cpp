#include "widgets/qt_print_output.h"

#include "util/user_error.h"

#include <QApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QUrl>

QCoro::Task<PrinterChoice> QtPrintOutput::choosePrinter(QString jobName)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!printer->isValid())
        throw UserError(QStringLiteral("无法打开打印对话框"));
    printer->setDocName(jobName);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(QPageLayout::Portrait);
    QPointer<QPrintDialog> dialog = new QPrintDialog(printer.get(), QApplication::activeWindow());
    dialog->setWindowTitle(QStringLiteral("打印 ") + jobName);
    // The parent window may close (and delete the dialog) while it is open: that counts as cancelled.
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!dialog)
        co_return PrinterChoice();
    delete dialog;
    if (!accepted)
        co_return PrinterChoice();
    // The printer goes away unpainted: its PDF engine creates the file only when painting begins.
    if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty())
        co_return PrinterChoice{.printer = nullptr, .pdfFile = printer->outputFileName()};
    // The sheets are laid out on A4 from the paper's corner, whatever the dialog was set to.
    printer->setFullPage(true);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(QPageLayout::Portrait);
    co_return PrinterChoice{.printer = std::move(printer), .pdfFile = QString()};
}

QCoro::Task<void> QtPrintOutput::openPdf(QByteArray bytes, QString jobName)
{
    const QString path = writeViewerCopy(bytes, jobName);
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        throw UserError(QStringLiteral("打开失败：系统没有可打开此文件的程序"));
    co_return;
}
