/*
 * Checks the save, open and folder dialogs by answering the real modal QFileDialog from inside the
 * event loop. Each test first arms `answerDialog` and then awaits the call that opens the dialog;
 * in the other order nothing would be there to answer it. The armed callback checks the dialog's
 * mode, button label and filters, then confirms a path through `choose` or rejects, and the test
 * compares the awaited result with that path.
 */
#include "widgets/qt_local_file_dialogs.h"

#include "support/async.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Waits for the modal file dialog to show, then lets the test look at it and answer it.
void answerDialog(std::function<void(QFileDialog &)> answer)
{
    // Allocated on the heap because it must outlive this call; it deletes itself once it has found
    // its dialog.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        // Null both when no modal widget is up and when it is of another type, so in either case
        // polling goes on.
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped before the answer is given: the answer may run an event loop of its own, and
        // another tick would then answer the same dialog twice.
        poll->stop();
        poll->deleteLater();
        answer(*dialog);
    });
    poll->start(10);
}

// Types the path into the dialog's name field, as a user would, and confirms it. (The file list
// fills in the background, so selecting in it would race with the dialog's own loading.)
void choose(QFileDialog &dialog, const QString &path)
{
    // The object name belongs to Qt's own widget dialog; a native platform dialog has no such
    // child.
    auto *nameField = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(nameField, nullptr);
    nameField->setText(path);
    // `accept` is protected in QFileDialog but public in QDialog. The call is virtual, so the cast
    // only opens the access and QFileDialog's own version still runs.
    static_cast<QDialog &>(dialog).accept(); // QFileDialog checks the typed name
}

} // namespace

TEST(QtLocalFileDialogs, SaveDialogOffersTheTypeGroupAndTheSuggestedName)
{
    QTemporaryDir folder;
    const QString target = folder.filePath("利润表.xlsx");
    QtLocalFileDialogs dialogs;
    answerDialog([&](QFileDialog &dialog) {
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog.labelText(QFileDialog::Accept), QStringLiteral("导出"));
        EXPECT_EQ(dialog.nameFilters(), QStringList({"Excel (*.xlsx)"}));
        // The suggested name comes back as a full path in the dialog's current folder, so only its
        // end is compared. `value(0)` gives an empty string for an empty list, which fails the
        // check instead of crashing.
        EXPECT_TRUE(dialog.selectedFiles().value(0).endsWith(QStringLiteral("某公司_资产负债表_2024-03-31.xlsx")));
        choose(dialog, target);
    });

    const std::optional<QString> chosen = await(dialogs.saveFile(
        QStringLiteral("导出"), {"Excel", {"xlsx"}, {}, {}}, QStringLiteral("某公司_资产负债表_2024-03-31.xlsx")));

    EXPECT_EQ(chosen, std::optional<QString>(target));
}

TEST(QtLocalFileDialogs, CancelledSaveGivesNone)
{
    QtLocalFileDialogs dialogs;
    answerDialog([](QFileDialog &dialog) { dialog.reject(); });

    EXPECT_FALSE(await(dialogs.saveFile(QStringLiteral("导出"), {"PDF", {"pdf"}, {}, {}}, "a.pdf")).has_value());
}

TEST(QtLocalFileDialogs, OpenDialogFiltersByTheGroupsExtensions)
{
    QTemporaryDir folder;
    QFile file(folder.filePath("a.pdf"));
    // An existing-file dialog accepts only a file that is there, so an empty one is created first.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QtLocalFileDialogs dialogs;
    answerDialog([&](QFileDialog &dialog) {
        EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(dialog.labelText(QFileDialog::Accept), QStringLiteral("导入"));
        EXPECT_EQ(dialog.nameFilters(), QStringList({QStringLiteral("财务资料 (*.png *.pdf)")}));
        choose(dialog, file.fileName());
    });

    // Even with the last argument false, for a single file, the result is a list, here with one
    // path.
    const QStringList chosen =
        await(dialogs.openFiles(QStringLiteral("导入"), LocalFileTypeGroup{"财务资料", {"png", "pdf"}, {}, {}}, false));

    EXPECT_EQ(chosen, QStringList({file.fileName()}));
}

TEST(QtLocalFileDialogs, FolderDialogGivesTheChosenFolder)
{
    QTemporaryDir folder;
    QDir(folder.path()).mkdir(QStringLiteral("回单"));
    QtLocalFileDialogs dialogs;
    answerDialog([&](QFileDialog &dialog) {
        EXPECT_EQ(dialog.fileMode(), QFileDialog::Directory);
        EXPECT_EQ(dialog.labelText(QFileDialog::Accept), QStringLiteral("选择文件夹"));
        choose(dialog, folder.filePath(QStringLiteral("回单")));
    });

    EXPECT_EQ(await(dialogs.openDirectory(QStringLiteral("选择文件夹"))), folder.filePath(QStringLiteral("回单")));
}
