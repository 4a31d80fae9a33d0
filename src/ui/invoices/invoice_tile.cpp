/*
 * Lays out one invoice as a clickable row and reports clicks through two callbacks given at
 * construction. The row keeps its own copy of the invoice, and its labels are filled once, so
 * changed data needs a new tile. Clicking the row runs the edit callback from the mouse release;
 * the delete button has its own click signal.
 */
#include "ui/invoices/invoice_tile.h"

#include "util/amount.h"
#include "widgets/app_theme.h"
#include "widgets/mac_icon_button.h"
#include "widgets/status_chip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

InvoiceTile::InvoiceTile(const LocalInvoice &invoice, std::function<void()> edit, std::function<void()> remove,
                         QWidget *parent)
    : QWidget(parent), _invoice(invoice), _edit(std::move(edit))
{
    setObjectName(QStringLiteral("invoiceTile"));
    setCursor(Qt::PointingHandCursor);
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(18, 12, 12, 12);
    line->setSpacing(12);

    // Direction 1 is shown as output; any other value gets the input chip.
    const bool output = invoice.direction == 1;
    line->addWidget(new StatusChip(output ? QStringLiteral("销项") : QStringLiteral("进项"), StatusChipTone::neutral,
                                   output, this),
                    0, Qt::AlignTop);

    auto *text = new QVBoxLayout;
    text->setSpacing(3);
    text->addWidget(addLabel(invoice.invoiceNo, "invoiceNumber"));
    text->addWidget(addLabel(detailLine(invoice), "invoiceDetail"));
    // An empty counterpart still gets its line, with a dash, whereas an empty remark line is left
    // out.
    const QString counterpart = invoice.counterpart.isEmpty() ? QStringLiteral("对方单位 —") : invoice.counterpart;
    text->addWidget(addLabel(counterpart, "invoiceDetail"));
    if (!invoice.resume.isEmpty())
        text->addWidget(addLabel(invoice.resume, "invoiceRemark"));
    line->addLayout(text, 1);

    auto *money = new QVBoxLayout;
    money->setSpacing(3);
    QLabel *total = addLabel(twoDecimalText(invoice.amountWithTax()), "invoiceTotal");
    QLabel *tax = addLabel(QStringLiteral("税额 ") + twoDecimalText(invoice.taxAmount), "invoiceDetail");
    total->setAlignment(Qt::AlignRight);
    tax->setAlignment(Qt::AlignRight);
    money->addWidget(total);
    money->addWidget(tax);
    money->addStretch(1);
    line->addLayout(money);

    _delete = new MacIconButton(MacIcon::trash, 17, QStringLiteral("删除"), this);
    // The callback is moved into the connection, which is its only holder; an empty one makes the
    // button do nothing.
    connect(_delete, &QAbstractButton::clicked, this, [remove = std::move(remove)] {
        if (remove)
            remove();
    });
    line->addWidget(_delete, 0, Qt::AlignVCenter);
}

// The period is written in every case; code and date appear only when set. With no code the line
// reads like "所属期 2025-03 · 开票 2025-03-08".
QString InvoiceTile::detailLine(const LocalInvoice &invoice)
{
    QStringList parts;
    if (!invoice.invoiceCode.isEmpty())
        parts.append(QStringLiteral("代码 ") + invoice.invoiceCode);
    parts.append(QStringLiteral("所属期 ") + invoice.period);
    if (!invoice.invoiceDate.isEmpty())
        parts.append(QStringLiteral("开票 ") + invoice.invoiceDate);
    return parts.join(QStringLiteral(" · "));
}

QLabel *InvoiceTile::addLabel(const QString &text, const char *objectName)
{
    auto *label = new QLabel(text, this);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setTextFormat(Qt::PlainText); // numbers, names and remarks as typed
    // Records the labels in the order they are created, which is the order texts() returns. The
    // direction chip is not made here and so is not among them.
    _labels.append(label);
    return label;
}

QStringList InvoiceTile::texts() const
{
    QStringList texts;
    for (const QLabel *label : _labels)
        texts.append(label->text());
    return texts;
}

void InvoiceTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The colour is looked up at each paint instead of being stored, so a repaint uses the current
    // one.
    painter.fillRect(rect(), MacColors::of(this).surface);
}

void InvoiceTile::mousePressEvent(QMouseEvent *event)
{
    event->accept(); // taking the press makes the release come here
}

void InvoiceTile::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // Only a left release inside the row counts, so a press can be called off by dragging out
    // before letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _edit)
        _edit();
}
