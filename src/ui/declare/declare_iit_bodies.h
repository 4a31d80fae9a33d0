#pragma once

#include "models/declare_partner_item.h"
#include "models/iit_employee_row.h"
#include "ui/declare/declare_tax_bodies.h"

#include <QWidget>

#include <functional>
#include <vector>

class MacTextField;
class StickyHeaderTable;

// The legal person's four fields as the screen holds them while they are edited.
struct LegalPersonFields {
    QString name;
    QString idNo;
    QString mobile;
    QString hireDate;

    // The legal person as the company's record holds it.
    static LegalPersonFields of(const CompanyItem &company);
    // Every field holds more than blanks, as a declaration needs.
    bool isComplete() const;
    // The hire date is blank or a day that exists ("YYYY-MM-DD"); anything else is refused with
    // `hireDateRefusal` before it is stored or sent.
    bool hireDateReads() const;
    inline static const QString hireDateRefusal = QStringLiteral("日期格式应为 YYYY-MM-DD");

    bool operator==(const LegalPersonFields &) const = default;
};

struct ZeroIitBodyInputs {
    LegalPersonFields fields;
    std::function<void(const LegalPersonFields &)> edited; // every keystroke
    DeclareBodyAction save;
    DeclareBodyAction clear;
    DeclareBodyAction declare;
    QString declareLabel;
};

struct PartnersBodyInputs {
    std::vector<DeclarePartnerItem> partners;
    DeclareBodyAction add;
    std::function<void(const DeclarePartnerItem &)> edit; // none disables every "改"
    std::function<void(const DeclarePartnerItem &)> remove;
    DeclareBodyAction sync;
};

struct NormalIitBodyInputs {
    QString period;
    std::vector<IitEmployeeRow> roster;
    DeclareBodyAction sync;
    std::function<void(const IitEmployeeRow &)> remove;
    DeclareBodyAction declare;
    QString declareLabel;
};

// The zero income-tax body: the legal person's fields, edited freely, and its three buttons.
class ZeroIitBody : public QWidget {
    Q_OBJECT
public:
    explicit ZeroIitBody(const ZeroIitBodyInputs &inputs, QWidget *parent = nullptr);
    MacTextField *nameField() const { return _fields[0]; }
    MacTextField *idNoField() const { return _fields[1]; }
    MacTextField *mobileField() const { return _fields[2]; }
    MacTextField *hireDateField() const { return _fields[3]; }

private:
    MacTextField *_fields[4];
};

// The partners of a partnership, one line each with "改" and "删".
class PartnersBody : public QWidget {
    Q_OBJECT
public:
    explicit PartnersBody(const PartnersBodyInputs &inputs, QWidget *parent = nullptr);
    // The shown line of each partner, in list order.
    QStringList lines() const;
};

// The payroll roster of the period with its sync and declare buttons.
class NormalIitBody : public QWidget {
    Q_OBJECT
public:
    explicit NormalIitBody(const NormalIitBodyInputs &inputs, QWidget *parent = nullptr);
    StickyHeaderTable *table() const { return _table; }
    // The text of a cell of the roster table.
    QString cellText(int row, int column) const;

    // Pension, medical, unemployment and housing fund, rounded half away from zero to cents.
    static double deductionSubtotal(const IitEmployeeRow &row);
    // The rows whose trimmed ID number is empty.
    static int missingIdCount(const std::vector<IitEmployeeRow> &roster);

private:
    StickyHeaderTable *_table = nullptr;
};
