/*
 * Builds labels that a style sheet can address by object name, and fills or hides a label from an
 * optional text.
 */
#include "widgets/plain_label.h"

#include <QLabel>

QLabel *plainLabel(const QString &text, const char *objectName, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(objectName));
    // QLabel guesses the format by default, so text that looks like HTML would be rendered as
    // markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel *wrappedLabel(const QString &text, const char *objectName, QWidget *parent)
{
    QLabel *label = plainLabel(text, objectName, parent);
    label->setWordWrap(true);
    return label;
}

void showTextIfAny(QLabel *label, const std::optional<QString> &text)
{
    // No value also clears the old text, while a present but empty string leaves the label
    // visible.
    label->setText(text.value_or(QString()));
    label->setVisible(text.has_value());
}
