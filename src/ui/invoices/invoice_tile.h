#pragma once

#include "models/local_invoice.h"

#include <QWidget>

#include <functional>

class MacIconButton;
class QLabel;

// One invoice of the register: its direction, number, code, periods and counterpart, and on the
// right the total with tax, the tax and the delete button. A press on the row edits it.
class InvoiceTile : public QWidget {
    Q_OBJECT
public:
    InvoiceTile(const LocalInvoice &invoice, std::function<void()> edit, std::function<void()> remove,
                QWidget *parent = nullptr);

    const LocalInvoice &invoice() const { return _invoice; }
    // "代码 … · 所属期 … · 开票 …" with the empty parts left out.
    static QString detailLine(const LocalInvoice &invoice);
    QStringList texts() const;
    MacIconButton *deleteButton() const { return _delete; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QLabel *addLabel(const QString &text, const char *objectName);

    LocalInvoice _invoice;
    std::function<void()> _edit;
    QList<QLabel *> _labels;
    MacIconButton *_delete;
};
