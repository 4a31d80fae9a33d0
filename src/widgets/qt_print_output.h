#pragma once

#include "documents/print_output.h"

// The system print dialog (Qt PrintSupport), modal over the active window, and the desktop's
// default program for PDFs. A choice of "Print to File (PDF)" is handed back as the file's path,
// with its printer never painted, so that the printer's engine never opens the file.
class QtPrintOutput : public PrintOutput {
public:
    QCoro::Task<PrinterChoice> choosePrinter(QString jobName) override;
    QCoro::Task<void> openPdf(QByteArray bytes, QString jobName) override;
};
