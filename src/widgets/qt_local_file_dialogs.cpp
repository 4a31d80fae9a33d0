/*
 * Asks the user for files, a directory or a save target through QFileDialog. Each request gets a
 * dialog from makeDialog, sets its mode and filters, and hands it to runDialog, which blocks in a
 * nested event loop and disposes of the dialog. The coroutines await nothing, so the choice is
 * already made when they reach co_return. Cancelling comes back as an empty list, an empty string
 * or nullopt, depending on the request.
 */
#include "widgets/qt_local_file_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>

namespace {

QFileDialog *makeDialog(const QString &confirmText)
{
    auto *dialog = new QFileDialog(QApplication::activeWindow());
    dialog->setLabelText(QFileDialog::Accept, confirmText);
    return dialog;
}

// Runs the dialog modally and deletes it. Its parent window may close (and delete it) while it
// is open; exec then returns and the choice counts as cancelled.
QStringList runDialog(QPointer<QFileDialog> dialog)
{
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // The QPointer turns null when the dialog is destroyed during exec, so it has to be tested
    // before the dialog is touched again.
    if (!dialog)
        return {};
    // Copied out before the delete, since the dialog holds the selection.
    const QStringList chosen = accepted ? dialog->selectedFiles() : QStringList();
    delete dialog;
    return chosen;
}

} // namespace

// Extensions are given without their dot: the label "Excel" with xlsx and xls becomes "Excel
// (*.xlsx *.xls)". A group with no extensions gets "*" and so matches every file.
QString QtLocalFileDialogs::nameFilter(const LocalFileTypeGroup &group)
{
    QStringList patterns;
    for (const QString &extension : group.extensions)
        patterns.append(QStringLiteral("*.") + extension);
    if (patterns.isEmpty())
        patterns.append(QStringLiteral("*"));
    // Both places are filled in one pass, so a "%2" inside the label stays as it is.
    return QStringLiteral("%1 (%2)").arg(group.label, patterns.join(u' '));
}

QCoro::Task<QStringList> QtLocalFileDialogs::openFiles(QString confirmText, std::optional<LocalFileTypeGroup> group,
                                                       bool allowMultiple)
{
    QFileDialog *dialog = makeDialog(confirmText);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(allowMultiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (group)
        dialog->setNameFilter(nameFilter(*group));
    co_return runDialog(dialog);
}

QCoro::Task<QString> QtLocalFileDialogs::openDirectory(QString confirmText)
{
    QFileDialog *dialog = makeDialog(confirmText);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    const QStringList chosen = runDialog(dialog);
    co_return chosen.isEmpty() ? QString() : chosen.first();
}

QCoro::Task<std::optional<QString>> QtLocalFileDialogs::saveFile(QString confirmText, LocalFileTypeGroup group,
                                                                 QString suggestedName)
{
    QFileDialog *dialog = makeDialog(confirmText);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(nameFilter(group));
    dialog->selectFile(suggestedName);
    const QStringList chosen = runDialog(dialog);
    // An empty path counts as cancelled too, so a returned value is never an empty string.
    if (chosen.isEmpty() || chosen.first().isEmpty())
        co_return std::nullopt;
    co_return chosen.first();
}
