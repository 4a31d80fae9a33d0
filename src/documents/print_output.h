#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <memory>

class QPagedPaintDevice;

// The system print dialog and the desktop's PDF viewer. The root provides the real ones through
// the service registry; tests provide a recording one.
class PrintOutput {
public:
    virtual ~PrintOutput() = default;

    // Opens the print dialog for the job. The printer the user accepted, painted from the paper's
    // top left corner; none when the user cancelled. Throws when no print dialog can be opened.
    virtual QCoro::Task<std::unique_ptr<QPagedPaintDevice>> choosePrinter(QString jobName) = 0;

    // Shows the PDF in the desktop's default viewer.
    virtual QCoro::Task<void> openPdf(QByteArray bytes, QString jobName) = 0;

    // Writes the bytes as the job name with ".pdf" into this process's own temporary folder, which
    // only the user may enter, replacing a file of that name; returns the file's path.
    static QString writeViewerCopy(const QByteArray &bytes, const QString &jobName);
};
