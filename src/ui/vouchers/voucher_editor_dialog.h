#pragma once

#include "models/local_voucher.h"
#include "ui/vouchers/voucher_draft.h"

#include <QCoroTask>
#include <QDialog>

#include <optional>
#include <vector>

class ChoiceChip;
class MacButton;
class MacIconButton;
class MacTextField;
class QLabel;
class QVBoxLayout;

// The modal dialog in which a voucher is typed by hand or an existing one changed. "保存" hands back
// a VoucherDraft, its amounts as the plain decimals read, for the screen to give to the ledger; a
// draft of fewer than two lines with an amount, an amount that does not read, or one the books would
// read as unbalanced is refused in place, with the ledger's own words.
class VoucherEditorDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kContentWidth = 520;

    struct Line {
        QWidget *row = nullptr;
        QLabel *caption = nullptr;
        ChoiceChip *debit = nullptr;
        ChoiceChip *credit = nullptr;
        MacIconButton *remove = nullptr;
        MacTextField *classId = nullptr;
        MacTextField *className = nullptr;
        MacTextField *amount = nullptr;
        int side = 0;
    };

    // existing: the voucher to change, none for a new one; defaultPeriod: the screen's month.
    VoucherEditorDialog(const std::optional<LocalVoucher> &existing, const QString &defaultPeriod,
                        QWidget *parent = nullptr);

    MacTextField *dateField() const { return _date; }
    MacTextField *resumeField() const { return _resume; }
    MacIconButton *calendarButton() const { return _calendar; }
    const std::vector<Line> &lines() const { return _lines; }
    MacButton *addLineButton() const { return _addLine; }
    MacButton *saveButton() const { return _save; }
    MacButton *cancelButton() const { return _cancel; }
    QString title() const { return _title; }

    void addLine();
    void removeLine(int index);
    void setSide(int index, int side);
    // The draft of what is typed now.
    VoucherDraft draft() const;
    // The draft "保存" handed back, none otherwise.
    const std::optional<VoucherDraft> &submitted() const { return _result; }

private:
    void appendLine(const QString &classId, const QString &className, const QString &amount, int side);
    void renumber();
    void submit();
    QCoro::Task<> pickMonth();

    QString _title;
    MacTextField *_date;
    MacIconButton *_calendar;
    MacTextField *_resume;
    QVBoxLayout *_linesColumn;
    std::vector<Line> _lines;
    MacButton *_addLine;
    MacButton *_cancel;
    MacButton *_save;
    std::optional<VoucherDraft> _result;
};

// Shows the editor over the context's window; the draft of "保存", or none when it was cancelled
// or went away in any other way.
QCoro::Task<std::optional<VoucherDraft>> openVoucherEditor(QWidget *context, std::optional<LocalVoucher> existing,
                                                           QString defaultPeriod);
