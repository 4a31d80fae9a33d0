#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class QWidget;

// A modal question with more than one way to go on: a title, a text, "取消" and one button per
// choice. The answer is the key of the pressed choice; "取消", a click beside the card or the window
// going away answer none.
struct DialogChoice {
    QString label;
    QString key;
};

QCoro::Task<std::optional<QString>> showChoiceDialog(QWidget *context, QString title, QString text,
                                                     QList<DialogChoice> choices);
