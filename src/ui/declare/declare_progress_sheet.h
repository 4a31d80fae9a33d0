#pragma once

#include <QPointer>
#include <QString>

class ModalSheet;
class QWidget;

// The modal sheet of a running declaration: a small spinner and "<label> 执行中…". Neither a click
// beside it nor Escape closes it; the run dismisses it when it ends.
QPointer<ModalSheet> showDeclareProgress(QWidget *context, const QString &label);
