#pragma once

#include "documents/print_output.h"
#include "util/service_registry.h"

#include <QList>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <stdexcept>

// A print dialog and viewer that answer as the test tells them. A printed job's pages become a PDF
// in a temporary folder, so the test reads what the printer was painted; a print to a file chooses
// the test's file. While one exists it is the registered PrintOutput.
class RecordingPrintOutput : public PrintOutput {
public:
    enum class Answer { print, printToFile, cancel, noDialog };

    struct Job {
        QString name;
        QString pdfPath; // the printer's pages or the chosen file; empty unless printed
    };
    struct Shown {
        QByteArray bytes;
        QString jobName;
    };

    Answer answer = Answer::print;
    QString chosenFile; // the file chosen by Answer::printToFile
    QList<Job> jobs;
    QList<Shown> shown;

    RecordingPrintOutput() { services().provide<PrintOutput>(this); }
    ~RecordingPrintOutput() override { services().remove<PrintOutput>(); }

    QCoro::Task<PrinterChoice> choosePrinter(QString jobName) override
    {
        jobs.append({jobName, {}});
        if (answer == Answer::noDialog)
            throw std::runtime_error("no print dialog");
        if (answer == Answer::cancel)
            co_return PrinterChoice();
        if (answer == Answer::printToFile) {
            jobs.last().pdfPath = chosenFile;
            co_return PrinterChoice{.printer = nullptr, .pdfFile = chosenFile};
        }
        jobs.last().pdfPath = _folder.filePath(QStringLiteral("job%1.pdf").arg(jobs.size()));
        // A printer of another paper size, as a user's might be.
        auto printer = std::make_unique<QPdfWriter>(jobs.last().pdfPath);
        printer->setPageSize(QPageSize(QPageSize::Letter));
        printer->setPageOrientation(QPageLayout::Landscape);
        co_return PrinterChoice{.printer = std::move(printer), .pdfFile = QString()};
    }

    QCoro::Task<void> openPdf(QByteArray bytes, QString jobName) override
    {
        shown.append({bytes, jobName});
        co_return;
    }

private:
    QTemporaryDir _folder;
};
