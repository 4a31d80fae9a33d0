/*
 * Stacks a title, a wrapping subtitle and an initially empty body layout inside a card.
 */
#include "widgets/section_card.h"

#include "widgets/plain_label.h"

#include <QLabel>
#include <QVBoxLayout>

SectionCard::SectionCard(const QString &title, const QString &subtitle, QWidget *parent) : QFrame(parent)
{
    setProperty("macCard", true);
    setObjectName(QStringLiteral("sectionCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 20);
    column->setSpacing(4);
    _title = plainLabel(title, "sectionCardTitle", this);
    column->addWidget(_title);
    column->addWidget(wrappedLabel(subtitle, "sectionCardSubtitle", this));
    // Comes on top of the column's own spacing and sets the body off from the heading.
    column->addSpacing(12);
    // A layout of its own, so the content is spaced by 10 while the heading lines keep 4.
    _body = new QVBoxLayout;
    _body->setContentsMargins(0, 0, 0, 0);
    _body->setSpacing(10);
    column->addLayout(_body);
}

QString SectionCard::title() const
{
    return _title->text();
}
