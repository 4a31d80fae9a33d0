/*
 * Lays out the cards of the declaration screen and supplies two small layout helpers for what goes
 * inside them. The constructor builds the card in one pass, and the card becomes the Qt parent of
 * the chips and the body, so they are deleted with it. The title and subtitle getters read the
 * text back from the labels, so there is no second copy to keep in step.
 */
#include "ui/declare/declare_section.h"

#include "widgets/plain_label.h"
#include "widgets/status_chip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

DeclareSection::DeclareSection(const QString &title, const QString &subtitle, std::vector<StatusChip *> chips,
                               QWidget *body, QWidget *parent)
    : QFrame(parent), _body(body), _chips(std::move(chips))
{
    setProperty("macCard", true);
    setObjectName(QStringLiteral("declareSection"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 16, 18, 18);
    column->setSpacing(6);
    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    _title = plainLabel(title, "declareSectionTitle", this);
    head->addWidget(_title, 1);
    // Walks the member, because the parameter was emptied by the move in the initialiser list. A
    // chip must not be null.
    for (StatusChip *chip : _chips) {
        chip->setParent(this);
        head->addWidget(chip, 0, Qt::AlignVCenter);
    }
    column->addLayout(head);
    _subtitle = wrappedLabel(subtitle, "declareSectionSubtitle", this);
    column->addWidget(_subtitle);
    column->addSpacing(6);
    // The body is dereferenced here, so it must not be null.
    body->setParent(this);
    column->addWidget(body);
}

QString DeclareSection::title() const
{
    return _title->text();
}

QString DeclareSection::subtitle() const
{
    return _subtitle->text();
}

QVBoxLayout *declareColumn(QWidget *owner, int spacing)
{
    // Installs the column as the owner's layout, so the owner must not have one yet.
    auto *column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

QWidget *declareKeyValueRow(const QString &label, const QString &value, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("declareKeyValue"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    QLabel *caption = plainLabel(label, "declareKey", row);
    // The fixed width makes the values of stacked rows start at the same x position.
    caption->setFixedWidth(88);
    line->addWidget(caption, 0, Qt::AlignTop);
    line->addWidget(wrappedLabel(value, "declareValue", row), 1);
    return row;
}
