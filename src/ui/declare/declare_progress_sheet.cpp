/*
 * Shows a modal sheet with a spinner and the run's label. The caller closes it through the
 * returned pointer, which becomes null once the sheet is deleted, so it must be tested before use.
 */
#include "ui/declare/declare_progress_sheet.h"

#include "widgets/circular_spinner.h"
#include "widgets/modal_sheet.h"
#include "widgets/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>

QPointer<ModalSheet> showDeclareProgress(QWidget *context, const QString &label)
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("declareProgress"));
    auto *line = new QHBoxLayout(content);
    line->setContentsMargins(4, 4, 4, 4);
    line->setSpacing(12);
    line->addWidget(new CircularSpinner(20, 2, content));
    line->addWidget(plainLabel(label + QStringLiteral(" 执行中…"), "declareProgressText", content));
    return QPointer<ModalSheet>(new ModalSheet(context, content, false));
}
