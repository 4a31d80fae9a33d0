#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <functional>

class QWidget;

// Builds a workbook a screen exports and saves it through the save dialog under the proposed
// name: "已导出到 <path>" in the screen's toast when saved, nothing when the user cancels or the
// screen went away, "导出失败：<error>" when building or saving fails.
QCoro::Task<> saveWorkbook(QWidget *screen, std::function<QByteArray()> build, QString fileName);
