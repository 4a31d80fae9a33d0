#pragma once

#include "documents/print_output.h"
#include "util/service_registry.h"

#include <QList>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <stdexcept>

// A print dialog and viewer that answer as the test tells them. A printed job's pages become a PDF
// in a temporary folder, so the test reads what the printer was painted. While one exists it is the
// registered PrintOutput.
class RecordingPrintOutput : public PrintOutput {
public:
    enum class Answer { print, cancel, noDialog };

    struct Job {
        QString name;
        QString pdfPath; // empty unless printed
    };
    struct Shown {
        QByteArray bytes;
        QString jobName;
    };

    Answer answer = Answer::print;
    QList<Job> jobs;
    QList<Shown> shown;

    RecordingPrintOutput() { services().provide<PrintOutput>(this); }
    ~RecordingPrintOutput() override { services().remove<PrintOutput>(); }

    QCoro::Task<std::unique_ptr<QPagedPaintDevice>> choosePrinter(QString jobName) override
    {
        jobs.append({jobName, {}});
        if (answer == Answer::noDialog)
            throw std::runtime_error("no print dialog");
        if (answer == Answer::cancel)
            co_return std::unique_ptr<QPagedPaintDevice>();
        jobs.last().pdfPath = _folder.filePath(QStringLiteral("job%1.pdf").arg(jobs.size()));
        // A printer of another paper size, as a user's might be.
        auto printer = std::make_unique<QPdfWriter>(jobs.last().pdfPath);
        printer->setPageSize(QPageSize(QPageSize::Letter));
        printer->setPageOrientation(QPageLayout::Landscape);
        co_return std::unique_ptr<QPagedPaintDevice>(std::move(printer));
    }

    QCoro::Task<void> openPdf(QByteArray bytes, QString jobName) override
    {
        shown.append({bytes, jobName});
        co_return;
    }

private:
    QTemporaryDir _folder;
};
