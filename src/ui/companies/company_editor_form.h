#pragma once

#include "models/company_item.h"

#include <QWidget>

#include <optional>

class MacButton;
class MacTextField;
class MonthPeriodPicker;
class QComboBox;
class QLabel;
class QVBoxLayout;

// The fields of one client company in the editor dialog, filled from the edited company or with a
// new company's defaults. The form only collects: the page decides what a save does.
class CompanyEditorForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 420;

    // currentMonth is the month the dialog opened in: the start month of a new company and of one
    // whose stored start month is no period.
    CompanyEditorForm(const std::optional<CompanyItem> &existing, const QString &currentMonth,
                      QWidget *parent = nullptr);

    bool isNew() const { return _isNew; }
    // What a save writes: tax id and name trimmed, the start month normalised (the opening month
    // when empty), every other text as typed.
    CompanyItem values() const;

    // While the page checks a save, the save button spins and neither button answers.
    void setSaving(bool saving);

    QLabel *title() const { return _title; }
    MacTextField *field(const QString &label) const;
    QComboBox *choice(const QString &label) const;
    MonthPeriodPicker *enablePeriodPicker() const { return _enablePeriod; }
    MacButton *cancelButton() const { return _cancel; }
    MacButton *saveButton() const { return _save; }

Q_SIGNALS:
    void cancelled();
    void saveRequested();

private:
    MacTextField *addText(QVBoxLayout *column, const QString &label, const QString &text,
                          const QString &hint = {});
    QComboBox *addChoice(QVBoxLayout *column, const QString &label, const QStringList &items,
                         const QString &selected);
    void addCaption(QVBoxLayout *column, const QString &text);

    bool _isNew;
    QString _currentMonth;
    QString _period;
    QLabel *_title;
    QList<MacTextField *> _fields;
    QList<QPair<QString, QComboBox *>> _choices;
    MonthPeriodPicker *_enablePeriod;
    MacButton *_cancel;
    MacButton *_save;
};
