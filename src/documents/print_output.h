#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <memory>

class QPagedPaintDevice;

// What the user chose in the print dialog: a printer to paint, a PDF file, or nothing (cancelled).
struct PrinterChoice {
    // The printer, painted from the paper's top left corner; none for a file or a cancel.
    std::unique_ptr<QPagedPaintDevice> printer;
    // The PDF file chosen instead of a printer. Its printer is never painted: the program saves the
    // file itself, as any other save, because the printer's own PDF engine reports success after
    // writes that failed.
    QString pdfFile;

    bool cancelled() const { return !printer && pdfFile.isEmpty(); }
};

// The system print dialog and the desktop's PDF viewer. The root provides the real ones through
// the service registry; tests provide a recording one.
class PrintOutput {
public:
    virtual ~PrintOutput() = default;

    // Opens the print dialog for the job: the printer or the file the user accepted. Throws when no
    // print dialog can be opened.
    virtual QCoro::Task<PrinterChoice> choosePrinter(QString jobName) = 0;

    // Shows the PDF in the desktop's default viewer.
    virtual QCoro::Task<void> openPdf(QByteArray bytes, QString jobName) = 0;

    // Writes the bytes as the job name with ".pdf" into this process's own temporary folder, which
    // only the user may enter, replacing a file of that name; returns the file's path.
    static QString writeViewerCopy(const QByteArray &bytes, const QString &jobName);
};
