#include "widgets/qt_print_output.h"

#include "documents/voucher_print.h"
#include "util/service_registry.h"

#include "support/async.h"
#include "support/pdf_reader.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPagedPaintDevice>
#include <QPrintDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Waits for a modal widget of type T to show, then answers it.
template <class T> void answerModalOnceShown(std::function<void(T &)> answer)
{
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        auto *widget = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!widget || !widget->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        answer(*widget);
    });
    poll->start(10);
}

// Answers the print dialog as a user printing to a file: "Print to File (PDF)" (the last entry of
// the printer list), the path typed into the file field, then the print button; the dialog's
// question whether to overwrite a file already there is answered yes.
void printToFileInTheDialog(const QString &path)
{
    answerModalOnceShown<QPrintDialog>([path](QPrintDialog &dialog) {
        auto *printers = dialog.findChild<QComboBox *>(QStringLiteral("printers"));
        auto *fileField = dialog.findChild<QLineEdit *>(QStringLiteral("filename"));
        auto *buttons = dialog.findChild<QDialogButtonBox *>();
        ASSERT_TRUE(printers && fileField && buttons);
        printers->setCurrentIndex(printers->count() - 1);
        fileField->setText(path);
        if (QFile::exists(path))
            answerModalOnceShown<QMessageBox>([](QMessageBox &question) { question.button(QMessageBox::Yes)->click(); });
        // From the event loop: the question runs its own loop inside the button's click.
        QTimer::singleShot(0, buttons->button(QDialogButtonBox::Ok), &QAbstractButton::click);
    });
}

QByteArray bytesLeftAt(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

LocalVoucher printDialogVoucher()
{
    return LocalVoucher{.id = 1, .taxId = QStringLiteral("91330100MA2TEST01X"), .period = QStringLiteral("2025-03"),
                        .voucherNo = 1, .date = QStringLiteral("2025-03-18"), .resume = QStringLiteral("收到货款"),
                        .entries = {LocalVoucherEntry{.lineNo = 1, .classId = QStringLiteral("1002"),
                                                      .className = QStringLiteral("银行存款"), .classSide = 0,
                                                      .amount = QStringLiteral("100")},
                                    LocalVoucherEntry{.lineNo = 2, .classId = QStringLiteral("5001"),
                                                      .className = QStringLiteral("主营业务收入"), .classSide = 1,
                                                      .amount = QStringLiteral("100")}}};
}

} // namespace

// The printer of a print to a file is never painted, so its engine never creates or opens the file:
// a new name stays free and a file already there stays as it was until the program saves it.
TEST(QtPrintOutput, APrintToAFileHandsBackTheFileUntouched)
{
    QTemporaryDir folder;
    const QString existing = folder.filePath(QStringLiteral("上次打印.pdf"));
    QFile old(existing);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("the user's earlier PDF") > 0);
    old.close();
    QtPrintOutput output;
    for (const QString &path : {folder.filePath(QStringLiteral("凭证_记-1.pdf")), existing}) {
        SCOPED_TRACE(path.toStdString());
        const bool wasThere = QFile::exists(path);
        printToFileInTheDialog(path);
        const PrinterChoice choice = await(output.choosePrinter(QStringLiteral("凭证_记-1")));
        EXPECT_EQ(choice.pdfFile, path);
        EXPECT_EQ(choice.printer, nullptr);
        EXPECT_FALSE(choice.cancelled());
        EXPECT_EQ(QFile::exists(path), wasThere);
        if (wasThere) {
            EXPECT_EQ(bytesLeftAt(path), QByteArray("the user's earlier PDF"));
        }
    }
}

TEST(QtPrintOutput, APrintToAFileThroughTheDialogSavesTheExportsPdf)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("凭证_记-1.pdf"));
    QtPrintOutput output;
    services().provide<PrintOutput>(&output);
    printToFileInTheDialog(path);
    const bool printed = await(printVoucher(printDialogVoucher(), QStringLiteral("青禾"), QStringLiteral("李会计")));
    services().remove<PrintOutput>();
    EXPECT_TRUE(printed);
    const QByteArray exported = await(buildVoucherPdfBytes({printDialogVoucher()}, QStringLiteral("青禾"), QStringLiteral("李会计")));
    const QByteArray saved = bytesLeftAt(path);
    EXPECT_TRUE(pdf_reader::timeless(saved) == pdf_reader::timeless(exported))
        << "saved " << saved.size() << " bytes, the export " << exported.size();
    EXPECT_TRUE(pdf_reader::text(path).contains(QStringLiteral("凭证号：记-1")));
}
