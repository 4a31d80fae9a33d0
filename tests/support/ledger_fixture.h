/*
 * Turns short calls into rows of one company's books through the database connection given at
 * construction. Vouchers, subjects, opening balances, flows, open items, invoices, partners and
 * roster people are stamped with the fixture's tax id, while a company row takes the tax id it is
 * given. A voucher's header row goes in first, because the id it returns links the voucher's lines
 * and is what audits, attachments, flows and invoices refer to later. Amounts and totals are
 * stored as passed: nothing here balances debits with credits, so a test can also set up books
 * that do not add up.
 */
#pragma once

#include "local/db/sqlite_database.h"

#include <QString>

#include <initializer_list>
#include <optional>
#include <vector>

// Builds small books for the books, statements and agent tests: chart subjects, vouchers with their
// lines (live, voided or in the recycle bin; audited; with a source file), and imported opening
// balances, written with plain bound inserts into a real ledger file.
struct FixtureLine {
    QString code;
    QString name;
    int side = 0; // 0 debit, 1 credit
    QString amount;
    // Belongs to this line alone: the voucher's own resume is a separate column and is not copied
    // here when this is empty.
    QString resume = {};
};

// The amount stays text and is stored exactly as written, so a test can pass "3,000.00" with its
// separator as well as "45".
inline FixtureLine dr(const QString &code, const QString &name, const QString &amount, const QString &resume = {})
{
    return {code, name, 0, amount, resume};
}

// The counterpart of dr() with side 1. Capital of 5000 paid into the bank is the pair
// dr("1002001", name, "5000") and cr("4001", name, "5000").
inline FixtureLine cr(const QString &code, const QString &name, const QString &amount, const QString &resume = {})
{
    return {code, name, 1, amount, resume};
}

// A bank flow of the company; direction 1 is money in, 2 money out.
struct FixtureFlow {
    QString tradeDate;
    int direction = 2;
    // Stored as given. The direction does not change its sign.
    double amount = 0;
    QString counterpart = {};
    QString resume = {};
    std::optional<qint64> voucherId = {}; // the voucher the flow is written off to
    bool needAccrue = false;
    // Not worked out from earlier flows, so a test that needs a running balance has to give each
    // flow its own figure.
    double balance = 0; // the account's balance after the flow
};

// An accrued item still open by `remaining`.
struct FixtureOpenItem {
    QString period;
    double remaining = 0;
    QString classId = QStringLiteral("2203");
    QString className = QStringLiteral("预收账款");
    QString counterpart = {};
    QString resume = {};
    QString itemType = QStringLiteral("other");
    // Independent of `remaining`: setting 2 does not bring the remaining amount to zero, so a
    // finished item needs both fields set.
    int status = 0; // 2 fully written off
    QString expectPayPeriod = {};
};

// An invoice of the register; direction 1 is an output invoice.
struct FixtureInvoice {
    QString invoiceDate;
    int direction = 1;
    double amount = 0;
    QString counterpart = {};
    QString resume = {};
    QString buyerTaxId = {};
    QString goodsName = {};
    QString period = {}; // the first seven characters of the date when empty
    // Not derived from the amount and the rate; a test that relies on the three agreeing must pass
    // figures that agree.
    double taxAmount = 0;
    double taxRate = 0; // as stored: 0.13 or 13
    QString issueStatus = {};
    std::optional<qint64> voucherId = {}; // the voucher that covers the invoice
    QString pdfPath = {};
    QString invoiceNo = {}; // numbered F00000001, F00000002, … when empty
};

// A person of the month's income-tax roster.
struct FixtureRosterPerson {
    QString name;
    QString status = QStringLiteral("雇员");
    QString role = QStringLiteral("employee");
    QString idNumber = {};
    // Stays empty when not given, unlike the ID number, which is generated.
    QString phone = {};
    double income = 0; // the month's taxable income (sre)
};

class LedgerFixture {
public:
    // A trashed voucher is also a voided one: live stores voided 0, voided stores 1, and trashed
    // stores 1 together with a deletion time. Only the deletion time tells the last two apart.
    enum class State { live, voided, trashed };

    // Keeps a reference to the database, which must outlive the fixture. Two fixtures built with
    // the default tax id write into the same company's books; give one of them another tax id to
    // test that companies stay apart.
    explicit LedgerFixture(SqliteDatabase &db, QString taxId = QStringLiteral("91310000FIXTURE01"))
        : _db(db), _taxId(std::move(taxId))
    {
    }

    const QString &taxId() const { return _taxId; }

    // A voucher numbered one above the largest of its month, dated on the 15th unless told.
    qint64 voucher(const QString &period, const QString &resume, const std::vector<FixtureLine> &lines,
                   State state = State::live, QString date = {})
    {
        // MAX is NULL in a month without vouchers, so COALESCE makes the first number 1. After
        // numbers 1, 2 and 5 the next is 6: gaps are not filled, and voided or trashed vouchers
        // count too.
        const qint64 number = _db.scalar(QStringLiteral("SELECT COALESCE(MAX(voucher_no), 0) + 1 FROM local_vouchers"
                                                        " WHERE tax_id = ? AND period = ?"),
                                         {_taxId, period})
                                  .toLongLong();
        return voucherNumbered(period, number, resume, lines, state, date);
    }

    // Takes the number from the caller and does not look whether it is in use, which lets a test
    // leave gaps in a month's numbering.
    qint64 voucherNumbered(const QString &period, qint64 number, const QString &resume,
                           const std::vector<FixtureLine> &lines, State state = State::live, QString date = {})
    {
        // Period "2024-03" gives "2024-03-15". A date that is passed in is not compared with the
        // period, so the two can name different months.
        if (date.isEmpty())
            date = period + QStringLiteral("-15");
        const qint64 id = _db.insert(QStringLiteral("local_vouchers"),
                                     {{"tax_id", _taxId},
                                      {"period", period},
                                      {"voucher_word", QStringLiteral("记")},
                                      {"voucher_no", number},
                                      {"date_record", date},
                                      {"resume", resume},
                                      {"voided", state == State::live ? 0 : 1},
                                      {"deleted_at", state == State::trashed ? QStringLiteral("2024-01-01T00:00:00.000") : QString()},
                                      {"created_at", QStringLiteral("2024-01-01T00:00:00.000")}});
        // Lines are numbered from 1 in the order of the vector. With no lines only the header row
        // is written.
        int lineNo = 0;
        for (const FixtureLine &line : lines)
            _db.insert(QStringLiteral("local_voucher_entries"), {{"voucher_id", id},
                                                                 {"tax_id", _taxId},
                                                                 {"line_no", ++lineNo},
                                                                 {"class_id", line.code},
                                                                 {"class_name", line.name},
                                                                 {"class_side", line.side},
                                                                 {"amount", line.amount},
                                                                 {"resume", line.resume}});
        // This is the row id that audit(), attach() and the voucherId fields expect, not the
        // voucher number.
        return id;
    }

    // The voucher's audit status (1 audited) and stored source file, as the audit and upload set them.
    void audit(qint64 voucherId, int status = 1)
    {
        // Finds the voucher by row id alone; an id that matches no row changes nothing.
        _db.execute(QStringLiteral("UPDATE local_vouchers SET audit_status = ? WHERE id = ?"), {status, voucherId});
    }

    void attach(qint64 voucherId, const QString &path = QStringLiteral("/attachments/invoice.pdf"))
    {
        // Section -1 is the part after the last slash, so "/attachments/invoice.pdf" is stored
        // with the name "invoice.pdf". A path without a slash is its own name.
        _db.execute(QStringLiteral("UPDATE local_vouchers SET attachment_path = ?, attachment_name = ? WHERE id = ?"),
                    {path, path.section(QLatin1Char('/'), -1), voucherId});
    }

    // A company subject; names are the level names from the first level down.
    void subject(const QString &code, int level, std::initializer_list<QString> names, int classType = 0)
    {
        // In level order, because the names are matched to these columns by position. A subject
        // can have at most five names.
        static const char *columns[] = {"class_name_one", "class_name_two", "class_name_three", "class_name_four",
                                        "class_name_five"};
        // The level is stored as passed and not counted from the names, so the caller keeps the
        // two in step.
        SqlFields fields{{"tax_id", _taxId}, {"class_id", code}, {"class_level", level}, {"class_type", classType}};
        int i = 0;
        for (const QString &name : names)
            fields.append({QString::fromLatin1(columns[i++]), name});
        // Columns of levels that got no name are left out of the insert. Replacing on a conflict
        // lets a test define a subject again over a row with the same unique key.
        _db.insert(QStringLiteral("local_company_subjects"), fields, SqlConflict::replace);
    }

    // Debit and credit go into their own columns without being netted; an account with a balance
    // on one side passes 0 for the other.
    void opening(const QString &code, const QString &name, double debit, double credit, const QString &asOfPeriod)
    {
        _db.insert(QStringLiteral("local_opening_balances"), {{"tax_id", _taxId},
                                                              {"class_id", code},
                                                              {"class_name", name},
                                                              {"debit", debit},
                                                              {"credit", credit},
                                                              {"as_of_period", asOfPeriod}});
    }

    qint64 flow(const FixtureFlow &flow)
    {
        // A flow without a voucher passes an empty QVariant instead of 0, so it cannot be mistaken
        // for a link to a voucher with id 0.
        return _db.insert(QStringLiteral("local_bank_flows"),
                          {{"tax_id", _taxId},
                           {"trade_date", flow.tradeDate},
                           {"direction", flow.direction},
                           {"amount", flow.amount},
                           {"counterpart", flow.counterpart},
                           {"resume", flow.resume},
                           {"voucher_id", flow.voucherId ? QVariant(*flow.voucherId) : QVariant()},
                           {"need_accrue", flow.needAccrue ? 1 : 0},
                           {"balance", flow.balance},
                           {"created_at", QStringLiteral("2024-01-01T00:00:00.000")}});
    }

    qint64 openItem(const FixtureOpenItem &item)
    {
        // The remaining amount is also written as the item's original amount, so the row never
        // looks partly written off: 3000 remaining means 3000 of 3000.
        return _db.insert(QStringLiteral("local_open_items"), {{"tax_id", _taxId},
                                                                {"item_type", item.itemType},
                                                                {"class_id", item.classId},
                                                                {"class_name", item.className},
                                                                {"amount", item.remaining},
                                                                {"remaining", item.remaining},
                                                                {"period", item.period},
                                                                {"status", item.status},
                                                                {"expect_pay_period", item.expectPayPeriod},
                                                                {"counterpart", item.counterpart},
                                                                {"resume", item.resume},
                                                                {"created_at", QStringLiteral("2024-01-01T00:00:00.000")},
                                                                {"updated_at", QStringLiteral("2024-01-01T00:00:00.000")}});
    }

    qint64 invoice(const FixtureInvoice &invoice)
    {
        // Shared by all fixtures in the process and not reset between tests. It moves on only when
        // a number is generated, so a test that checks an exact number should set invoiceNo
        // itself.
        static qint64 number = 0;
        // An empty period is cut from the date: "2024-03-15" gives "2024-03". Set the period to
        // book an invoice in a month other than its date's.
        return _db.insert(QStringLiteral("local_invoices"),
                          {{"tax_id", _taxId},
                           {"direction", invoice.direction},
                           {"period", invoice.period.isEmpty() ? invoice.invoiceDate.left(7) : invoice.period},
                           {"invoice_date", invoice.invoiceDate},
                           {"invoice_no", invoice.invoiceNo.isEmpty() ? QStringLiteral("F%1").arg(++number, 8, 10, QLatin1Char('0')) : invoice.invoiceNo},
                           {"counterpart", invoice.counterpart},
                           {"amount", invoice.amount},
                           {"resume", invoice.resume},
                           {"buyer_tax_id", invoice.buyerTaxId},
                           {"goods_name", invoice.goodsName},
                           {"tax_amount", invoice.taxAmount},
                           {"tax_rate", invoice.taxRate},
                           {"issue_status", invoice.issueStatus},
                           {"voucher_id", invoice.voucherId ? QVariant(*invoice.voucherId) : QVariant()},
                           {"pdf_path", invoice.pdfPath},
                           {"created_at", QStringLiteral("2024-01-01T00:00:00.000")}});
    }

    // A partner of the company's declaration, with an ID number and phone of its own.
    void partner(const QString &name)
    {
        static qint64 number = 0;
        // Raised once, before the insert, so that the ID number and the phone end in the same
        // digits: the first partner gets 0001 in both. Up to 9999 the padding keeps them at 18 and
        // 11 digits.
        ++number;
        _db.insert(QStringLiteral("local_declare_partners"),
                   {{"tax_id", _taxId}, {"name", name}, {"sfz", QStringLiteral("11010119800101%1").arg(number, 4, 10, QLatin1Char('0'))},
                    {"phone", QStringLiteral("1390000%1").arg(number, 4, 10, QLatin1Char('0'))}});
    }

    void rosterPerson(const QString &period, const FixtureRosterPerson &person)
    {
        static qint64 number = 0;
        // Raised for each person, even one who brings an ID number, so a generated number follows
        // the person's place in the process-wide sequence.
        ++number;
        _db.insert(QStringLiteral("local_iit_employees"),
                   {{"tax_id", _taxId},
                    {"period", period},
                    {"xm", person.name},
                    {"zzhm", person.idNumber.isEmpty() ? QStringLiteral("33010219900101%1").arg(number, 4, 10, QLatin1Char('0')) : person.idNumber},
                    {"lxdh", person.phone},
                    {"sfgy", person.status},
                    {"role", person.role},
                    {"sre", person.income}});
    }

    // A company of the local companies table (any tax id, this fixture's own included).
    void company(const QString &taxId, const QString &name, const QString &person = {})
    {
        // Uses the tax id passed in, not the fixture's. Constructing a fixture writes no company
        // row, so a test that needs one calls this. Companies made here share the same legal ID
        // number and mobile.
        _db.insert(QStringLiteral("local_companies"), {{"tax_id", taxId},
                                                        {"company_name", name},
                                                        {"company_person", person},
                                                        {"legal_id_no", QStringLiteral("330102199001011234")},
                                                        {"legal_mobile", QStringLiteral("13900001111")},
                                                        {"created_at", QStringLiteral("2024-01-01T00:00:00.000")}});
    }

private:
    SqliteDatabase &_db;
    QString _taxId;
};
