#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

// A blue invoice's buyer: an enterprise or a private person.
enum class InvoiceBuyerKind { enterprise = 0, person = 1 };

// What "提交开具" hands back: texts trimmed, the amount read and the rate as a fraction.
struct InvoiceIssueValues {
    QString buyerName;
    QString buyerTaxId; // empty for a person
    QString goodsName;
    double amount = 0;
    double taxRate = 0;
};

// "选择开票对象": none for "取消" or a click beside the card.
QCoro::Task<std::optional<InvoiceBuyerKind>> pickInvoiceBuyerKind(QWidget *context);

// The issue form for the buyer kind, its rate starting at `startRate`. What cannot be issued keeps it
// open with what was typed and the reason: an empty buyer name or (for an enterprise) tax id, an
// amount that does not read or is not above 0, a rate that is blank, negative or above any VAT rate.
// None for "取消" or when the window goes away.
QCoro::Task<std::optional<InvoiceIssueValues>> showInvoiceIssueForm(QWidget *context, InvoiceBuyerKind kind,
                                                                   QString startRate);
