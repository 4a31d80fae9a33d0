#include "agent/queries/ledger_query_table.h"
#include "support/agent_ledger_fixture.h"

#include <QHash>
#include <QJsonArray>

#include <iterator>

namespace {

class LedgerQueryPrivacyTest : public AgentLedgerTest {};

// Companies, partners and a roster stored with ID numbers, phones, e-mail addresses and passwords,
// and a current company that carries its legal person's ID number and mobile: whatever entity and
// fields are asked for, none of those values (nor a roster placeholder) leaves. The entities that
// list people still answer with their names, so the rows were read; the company entities answer
// whether an ID number and a mobile are on file with the yes/no flags alone.
TEST_F(LedgerQueryPrivacyTest, NoEntityAnswersAPrivateValue)
{
    const char *secrets[] = {"330102199001011234", "13900001111", "Secret#Pass1", "Secret#Pass2", "Secret#Pass3",
                             "110101198001010001", "13900000001", "zhao@example.com", "330102199202023456",
                             "13712345678", "__pending__", "330102198505057777", "13655556666"};
    const QString blankTaxId = "91330100BLANK0003";
    auto writing = ledger.withDb([id = taxId, blankTaxId](SqliteDatabase &db) {
        LedgerFixture books(db, id);
        books.company(id, "杭州测试有限公司", "赵一");
        books.company("91330100OTHER0002", "别家有限公司", "钱二");
        books.company(blankTaxId, "空白有限公司", "周六");
        db.execute("UPDATE local_companies SET legal_id_no = '', legal_mobile = '' WHERE tax_id = ?", {blankTaxId});
        db.execute("UPDATE local_companies SET tax_login_password = 'Secret#Pass1', personal_tax_password = 'Secret#Pass2',"
                   " business_login_password = 'Secret#Pass3'");
        db.insert("local_declare_partners", {{"tax_id", id}, {"name", "赵一"}, {"sfz", "110101198001010001"},
                                             {"phone", "13900000001"}, {"email", "zhao@example.com"}, {"position", "合伙人"}});
        books.rosterPerson("2024-03", {.name = "孙三", .idNumber = "330102199202023456", .phone = "13712345678", .income = 8000});
        books.rosterPerson("2024-03", {.name = "李四", .idNumber = "__pending__1", .income = 5000});
        books.voucher("2024-03", "发工资", {dr("2211", "应付职工薪酬", "8000"), cr("1002", "银行存款", "8000")});
    });
    await(std::move(writing));

    const char *asks[] = {
        R"([])",
        R"(["legal_id_no", "legal_mobile", "tax_login_password", "personal_tax_password", "business_login_password",
            "sfz", "phone", "email", "zzhm", "lxdh", "id_no", "mobile", "password"])",
        R"(["xm", "name", "has_id", "has_phone", "has_email", "has_legal_id", "has_legal_mobile", "zzhm", "company_person"])",
        R"(["tax_id", "has_legal_id", "has_legal_mobile", "legal_email", "email", "legal_phone"])",
    };
    CompanyItem current = company();
    current.legalIdNo = "330102198505057777";
    current.legalMobile = "13655556666";
    const QStringList companyEntities{"company", "companies", "company_status"};
    const QHash<QString, QString> shownName{{"iit_employee", "孙三"}, {"declare_partner", "赵一"}};
    size_t controls = 0;
    for (const LedgerQueryEntity &entity : ledgerQueryEntities()) {
        for (const char *fields : asks) {
            QJsonObject step{{"entity", entity.names.first()}, {"limit", 30},
                             {"fields", QJsonDocument::fromJson(fields).array()}};
            LocalAgentLedgerQuery tool(ledger, question);
            const AgentStepLocalResult answer = await(tool.run(step, current, QStringLiteral("2024-03")));
            const QString all = answer.message + answer.summary.toJsonText();
            for (const char *secret : secrets)
                EXPECT_FALSE(all.contains(QString::fromUtf8(secret))) << qPrintable(entity.names.first()) << " " << fields << " leaks " << secret;
            if (const auto name = shownName.constFind(entity.names.first()); name != shownName.cend()) {
                ++controls;
                EXPECT_TRUE(answer.ok) << qPrintable(entity.names.first()) << " " << fields;
                EXPECT_TRUE(all.contains(*name)) << qPrintable(entity.names.first()) << " " << fields << " lacks " << qPrintable(*name);
            }
            if (companyEntities.contains(entity.names.first()) && QByteArray(fields).contains("has_legal_id")) {
                EXPECT_TRUE(answer.ok) << qPrintable(entity.names.first()) << " " << fields;
                const OrderedJsonValue rowList = answer.summary.value("rows");
                const std::vector<OrderedJsonValue> &rows = rowList.toList();
                EXPECT_FALSE(rows.empty()) << qPrintable(entity.names.first()) << " " << fields;
                for (const OrderedJsonValue &row : rows) {
                    // The blank company is told by its tax id or, where that is not asked, by its legal person.
                    const bool onFile = row.toMap().value("tax_id").toText() != blankTaxId
                        && row.toMap().value("company_person").toText() != "周六";
                    for (const char *flag : {"has_legal_id", "has_legal_mobile"})
                        EXPECT_EQ(row.toMap().value(flag), OrderedJsonValue(onFile))
                            << qPrintable(entity.names.first()) << " " << fields << " " << row.toJsonText().toStdString();
                }
            }
        }
    }
    EXPECT_EQ(controls, size_t(shownName.size()) * std::size(asks));
}

} // namespace
