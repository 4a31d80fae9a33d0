#pragma once

#include "documents/print_output.h"

// The system print dialog (Qt PrintSupport), modal over the active window, and the desktop's
// default program for PDFs.
class QtPrintOutput : public PrintOutput {
public:
    QCoro::Task<std::unique_ptr<QPagedPaintDevice>> choosePrinter(QString jobName) override;
    QCoro::Task<void> openPdf(QByteArray bytes, QString jobName) override;
};
