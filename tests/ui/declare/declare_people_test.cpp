// The legal person and the partners of the declaration screen: the people dialog, the local store
// first and the server after, and the zero income-tax run that sends them.

#include "declare_screen_fixture.h"

#include "widgets/mac_text_field.h"

namespace {

using screen_input::click;
using screen_input::waitToast;

class DeclarePeopleTest : public DeclareScreenFixture {
protected:
    QWidget *peopleDialog() { return sheet_input::waitSheet(&window, QStringLiteral("declarePeopleDialog")); }

    ZeroIitBody *legalBody() const { return page()->iitSection()->findChild<ZeroIitBody *>(); }

    static DeclarePartnerItem partner(const QString &name, const QString &id)
    {
        DeclarePartnerItem item;
        item.name = name;
        item.sfz = id;
        return item;
    }

    static QStringList namesOf(const std::vector<DeclarePartnerItem> &partners)
    {
        QStringList names;
        for (const DeclarePartnerItem &item : partners)
            names << item.name + QStringLiteral(":") + item.sfz;
        return names;
    }

    CompanyItem storedCompany()
    {
        for (const CompanyItem &item : await(ledger.listCompanies())) {
            if (item.taxId == kTaxId)
                return item;
        }
        return {};
    }
};

TEST_F(DeclarePeopleTest, PartnersAreKeptByTheirIdNumberAndAnEditedOneMovesToTheEnd)
{
    useCompany(QStringLiteral("杭州青禾投资合伙企业（有限合伙）"), QStringLiteral("小规模纳税人"), 1);
    await(ledger.replaceDeclarePartners({partner("甲", "330101198001011111"), partner("乙", "33010119800202222x")}, kTaxId));
    openDeclare(QStringLiteral("2025-04"));
    auto *partners = page()->iitSection()->findChild<PartnersBody *>();
    ASSERT_TRUE(partners);
    EXPECT_EQ(partners->lines(), (QStringList{"甲 · 330101198001011111", "乙 · 33010119800202222x"}));

    // A new partner with 乙's ID number in another case replaces 乙, at the end, upper-cased.
    click(button(QStringLiteral("添加股东")));
    QWidget *dialog = peopleDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(sheet_input::field(dialog, QStringLiteral("股东姓名")));
    EXPECT_TRUE(sheet_input::field(dialog, QStringLiteral("入伙/任职日期")));
    sheet_input::fill(dialog, QStringLiteral("股东姓名"), QStringLiteral("丙"));
    sheet_input::fill(dialog, QStringLiteral("证件号码"), QStringLiteral(" 33010119800202222x "));
    sheet_input::fill(dialog, QStringLiteral("联系电话"), QStringLiteral("13700000001"));
    sheet_input::press(dialog, QStringLiteral("保存到本地"));
    EXPECT_TRUE(waitToast(QStringLiteral("股东已保存到本地")));
    EXPECT_EQ(namesOf(page()->partners()), (QStringList{"甲:330101198001011111", "丙:33010119800202222X"}));
    EXPECT_EQ(namesOf(await(ledger.listDeclarePartners(kTaxId))), namesOf(page()->partners()));
    EXPECT_EQ(page()->partners()[1].position, QStringLiteral("合伙人"));
    EXPECT_EQ(page()->iitSection()->findChild<PartnersBody *>()->lines()[1],
              QStringLiteral("丙 · 33010119800202222X · 13700000001"));

    // Editing 甲 to 丙's number: both the old 甲 and 丙 go, the edited one comes last.
    click(page()->iitSection()->findChild<PartnersBody *>()->findChildren<MacButton *>().at(2)); // 甲's "改"
    dialog = peopleDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(sheet_input::field(dialog, QStringLiteral("股东姓名"))->text(), QStringLiteral("甲"));
    sheet_input::fill(dialog, QStringLiteral("证件号码"), QStringLiteral("33010119800202222x"));
    sheet_input::press(dialog, QStringLiteral("保存到本地"));
    EXPECT_TRUE(waitToast(QStringLiteral("股东已更新到本地")));
    EXPECT_EQ(namesOf(page()->partners()), (QStringList{"甲:33010119800202222X"}));

    // A name or number left empty stores nothing.
    click(button(QStringLiteral("添加股东")));
    dialog = peopleDialog();
    sheet_input::fill(dialog, QStringLiteral("股东姓名"), QStringLiteral("丁"));
    sheet_input::press(dialog, QStringLiteral("保存到本地"));
    EXPECT_TRUE(waitToast(QStringLiteral("姓名与证件号码必填")));
    EXPECT_EQ(page()->partners().size(), 1u);

    // Deleting is local; the partner list reaches the server on "同步服务端".
    click(page()->iitSection()->findChild<PartnersBody *>()->findChildren<MacButton *>().at(3)); // "删"
    EXPECT_TRUE(waitToast(QStringLiteral("股东已从本地删除")));
    EXPECT_TRUE(page()->partners().empty());
    EXPECT_TRUE(declare.partnerLists().isEmpty());
    click(button(QStringLiteral("同步服务端")));
    EXPECT_TRUE(waitToast(QStringLiteral("股东信息已保存到本地并同步服务端")));
    ASSERT_EQ(declare.partnerLists().size(), 1);
    EXPECT_TRUE(declare.partnerLists()[0].json()["list"].toArray().isEmpty());
}

TEST_F(DeclarePeopleTest, TheLegalPersonIsStoredLocallyFirstAndKeepsTheCompanysPasswords)
{
    CompanyUpsert upsert;
    upsert.companyName = QStringLiteral("杭州零申报有限公司");
    upsert.taxId = kTaxId;
    upsert.isZero = 1;
    upsert.companyPerson = QStringLiteral("王法人");
    upsert.taxLoginPassword = QStringLiteral("tax-secret");
    upsert.personalTaxPassword = QStringLiteral("iit-secret");
    await(ledger.upsertCompany(upsert));
    session.selectCompany(storedCompany());
    openDeclare(QStringLiteral("2025-04"));
    EXPECT_EQ(legalBody()->nameField()->text(), QStringLiteral("王法人"));

    // A name without an ID number is no archive yet.
    click(button(QStringLiteral("加载零申报人员")));
    EXPECT_TRUE(waitToast(QStringLiteral("本机暂无法人档案，请先点「添加人员」保存")));

    // A name field of spaces: the dialog starts from the stored name.
    screen_input::typeInto(legalBody()->nameField()->lineEdit(), QStringLiteral("   "));
    click(button(QStringLiteral("添加人员")));
    QWidget *dialog = peopleDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(sheet_input::field(dialog, QStringLiteral("法人姓名"))->text(), QStringLiteral("王法人"));
    sheet_input::fill(dialog, QStringLiteral("证件号码"), QStringLiteral("33010119700101123x"));
    sheet_input::fill(dialog, QStringLiteral("联系电话"), QStringLiteral("13800000001"));
    // A date that is no day is refused in place, with what was typed kept.
    sheet_input::fill(dialog, QStringLiteral("任职受雇日期"), QStringLiteral("2020-02-30"));
    sheet_input::press(dialog, QStringLiteral("保存到本地"));
    EXPECT_TRUE(waitToast(QStringLiteral("日期格式应为 YYYY-MM-DD")));
    ASSERT_EQ(peopleDialog(), dialog);
    EXPECT_EQ(sheet_input::field(dialog, QStringLiteral("证件号码"))->text(), QStringLiteral("33010119700101123x"));
    EXPECT_EQ(storedCompany().legalHireDate, QString());
    sheet_input::fill(dialog, QStringLiteral("任职受雇日期"), QStringLiteral("2020-01-01"));
    screenshots(QStringLiteral("declare_people_dialog"));
    sheet_input::press(dialog, QStringLiteral("保存到本地"));
    EXPECT_TRUE(waitToast(QStringLiteral("法人已保存到本地")));
    waitIdle();
    EXPECT_EQ(page()->legalFields(), (LegalPersonFields{"王法人", "33010119700101123X", "13800000001", "2020-01-01"}));
    EXPECT_EQ(legalBody()->idNoField()->text(), QStringLiteral("33010119700101123X"));
    const CompanyItem stored = storedCompany();
    EXPECT_EQ(stored.legalIdNo, QStringLiteral("33010119700101123X"));
    EXPECT_EQ(stored.taxLoginPassword, QStringLiteral("tax-secret"));
    EXPECT_EQ(stored.personalTaxPassword, QStringLiteral("iit-secret"));
    EXPECT_EQ(session.currentCompany()->legalMobile, QStringLiteral("13800000001"));
    EXPECT_TRUE(declare.legalPersons().isEmpty());

    // "保存到本地" of the body: a lower-case ID number is stored upper-case, then told to the server.
    screen_input::typeInto(legalBody()->idNoField()->lineEdit(), QStringLiteral("33010119700101124x"));
    click(button(QStringLiteral("保存到本地")));
    EXPECT_TRUE(waitToast(QStringLiteral("法人信息已保存到本地并同步服务端")));
    waitIdle();
    ASSERT_EQ(declare.legalPersons().size(), 1);
    EXPECT_EQ(declare.legalPersons()[0].json()["legal_id_no"].toString(), QStringLiteral("33010119700101124X"));
    EXPECT_EQ(storedCompany().legalIdNo, QStringLiteral("33010119700101124X"));

    // The server refusing: stored all the same, and said so.
    server->on("POST", "/api/v1/declare/legal_person", TestReply::failure(500, QStringLiteral("税局通道维护中")));
    screen_input::typeInto(legalBody()->mobileField()->lineEdit(), QStringLiteral("13800000002"));
    click(button(QStringLiteral("保存到本地")));
    EXPECT_TRUE(waitToast(QStringLiteral("已保存到本地；同步服务端失败：税局通道维护中")));
    waitIdle();
    EXPECT_EQ(storedCompany().legalMobile, QStringLiteral("13800000002"));

    // A blank field stores nothing.
    screen_input::typeInto(legalBody()->hireDateField()->lineEdit(), QStringLiteral(" "));
    click(button(QStringLiteral("保存到本地")));
    EXPECT_TRUE(waitToast(QStringLiteral("请完整填写法人姓名、证件号码、电话、任职受雇日期")));
    EXPECT_EQ(storedCompany().legalHireDate, QStringLiteral("2020-01-01"));
    // Nor does a hire date that is no day, and nothing is sent.
    const qsizetype sent = declare.legalPersons().size();
    screen_input::typeInto(legalBody()->hireDateField()->lineEdit(), QStringLiteral("2020-13-01"));
    click(button(QStringLiteral("保存到本地")));
    EXPECT_TRUE(waitToast(QStringLiteral("日期格式应为 YYYY-MM-DD")));
    EXPECT_EQ(storedCompany().legalHireDate, QStringLiteral("2020-01-01"));
    EXPECT_EQ(declare.legalPersons().size(), sent);

    // Clearing asks first, empties the four fields and leaves the passwords.
    click(button(QStringLiteral("清除")));
    QWidget *confirm = sheet_input::waitSheet(&window, QStringLiteral("confirmDialog"));
    ASSERT_TRUE(confirm);
    sheet_input::press(confirm, QStringLiteral("清除"));
    EXPECT_TRUE(waitToast(QStringLiteral("法人信息已从本地清除")));
    EXPECT_EQ(page()->legalFields(), LegalPersonFields{});
    EXPECT_EQ(storedCompany().companyPerson, QString());
    EXPECT_EQ(storedCompany().taxLoginPassword, QStringLiteral("tax-secret"));

    // The books closed under the screen: the archive load says why, and the fields stay.
    screen_input::typeInto(legalBody()->nameField()->lineEdit(), QStringLiteral("李法人"));
    await(ledger.bindOwner(0));
    click(button(QStringLiteral("加载零申报人员")));
    EXPECT_TRUE(waitToast(QStringLiteral("LocalLedger 未初始化")));
    EXPECT_EQ(page()->legalFields().name, QStringLiteral("李法人"));
}

TEST_F(DeclarePeopleTest, AZeroIncomeTaxRunSendsThePeopleFirstAndRereadsTheStatuses)
{
    useCompany(QStringLiteral("杭州青禾投资合伙企业（有限合伙）"), QStringLiteral("小规模纳税人"), 1, QStringLiteral("王法人"),
               QStringLiteral("33010119700101123X"));
    openDeclare(QStringLiteral("2025-04"));
    // A hire date that is no day is refused before anything is sent.
    screen_input::typeInto(legalBody()->mobileField()->lineEdit(), QStringLiteral("13800000001"));
    screen_input::typeInto(legalBody()->hireDateField()->lineEdit(), QStringLiteral("2020-02-30"));
    click(button(QStringLiteral("提交个税零申报")));
    EXPECT_TRUE(waitToast(QStringLiteral("日期格式应为 YYYY-MM-DD")));
    EXPECT_TRUE(declare.runs().isEmpty());
    EXPECT_TRUE(declare.legalPersons().isEmpty());
    // So is a partnership without partners.
    screen_input::typeInto(legalBody()->hireDateField()->lineEdit(), QStringLiteral("2020-01-01"));
    click(button(QStringLiteral("提交个税零申报")));
    EXPECT_TRUE(waitToast(QStringLiteral("合伙企业请先添加全部股东后再申报")));
    EXPECT_TRUE(declare.runs().isEmpty());

    await(ledger.replaceDeclarePartners({partner("甲", "330101198001011111")}, kTaxId));
    click(button(QStringLiteral("加载零申报人员")));
    EXPECT_TRUE(waitToast(QStringLiteral("已加载法人与 1 名股东档案")));
    screen_input::typeInto(legalBody()->mobileField()->lineEdit(), QStringLiteral("13800000001"));
    screen_input::typeInto(legalBody()->hireDateField()->lineEdit(), QStringLiteral("2020-01-01"));
    declare.setStatus(kTaxId, DeclareServer::declared(kTaxId, false, true), true);
    server->clearRequests();
    click(button(QStringLiteral("提交个税零申报")));
    EXPECT_TRUE(waitToast(QStringLiteral("个税法人零申报 成功：success")));
    waitIdle();
    QStringList paths;
    for (const RecordedRequest &request : declare.declarationRequests())
        paths << request.path;
    EXPECT_EQ(paths.mid(0, 4), (QStringList{"/api/v1/declare/legal_person", "/api/v1/declare/partners",
                                            "/api/v1/declare/run", "/api/v1/declare/tasks/DCL-1"}));
    EXPECT_EQ(declare.runs()[0].json()["goal"].toString(), QStringLiteral("iit_zero"));
    EXPECT_EQ(declare.legalPersons()[0].json()["legal_mobile"].toString(), QStringLiteral("13800000001"));
    EXPECT_EQ(declare.statusReads().size(), 1);
    EXPECT_EQ(chipLabels(page()->iitSection())[0], QStringLiteral("已申报"));
    EXPECT_EQ(button(QStringLiteral("更正并重新申报")) != nullptr, true);

    // The statuses cannot be reread after the correction: that is told beside the filing, never
    // in its place, so nobody files a third time.
    server->on("GET", "/api/v1/declare/period_status", TestReply::failure(500, QStringLiteral("服务暂不可用")));
    click(button(QStringLiteral("更正并重新申报")));
    EXPECT_TRUE(waitToast(QStringLiteral("申报已提交；状态刷新失败，请稍后刷新")));
    waitIdle();
    EXPECT_EQ(declare.runs().size(), 2);
    EXPECT_EQ(chipLabels(page()->iitSection())[0], QStringLiteral("已申报")); // not replaced by a stand-in
}

} // namespace
