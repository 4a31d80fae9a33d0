/*
 * Checks the company list, save and delete calls, the desktop release lookup and the mapping from
 * an accounting standard's text to its code. The API tests register a canned reply, await one call
 * and compare the recorded request and the parsed result with literal values. Company requests
 * must carry the token, while the release lookup must go without it. Unusable replies are covered
 * as well, since some give an empty result and others raise an error.
 */
#include "api/company_api.h"
#include "api/desktop_update_api.h"

#include "endpoint_fixture.h"
#include "models/accounting_standard.h"
#include "models/json_read.h"
#include "support/json_fixture.h"

class CompanyApiTest : public EndpointTest {
protected:
    CompanyApi companies{client};
};

TEST(AccountingStandard, CodeOfTheStandardText)
{
    // "小企业会计准则" contains "企业会计准则" as a substring, so a bare search for the longer-known name would
    // wrongly turn code 1 into 2. Outer blanks and a year suffix do not matter, and empty or
    // unknown text falls back to 1.
    const std::vector<std::pair<QString, int>> cases = {
        {"小企业会计准则", 1}, {"企业会计准则", 2}, {" 企业会计准则（2006） ", 2}, {"", 1}, {"其他", 1},
    };
    for (const auto &[text, code] : cases)
        EXPECT_EQ(accountingStandardCode(text), code) << text.toStdString();
}

TEST_F(CompanyApiTest, ListAsksForTheFirstPage)
{
    // The entries 1 and "x" are not objects and are skipped, which leaves one company out of three
    // entries.
    server.on("GET", "/api/v1/company_list",
              TestReply::envelope(jsonObject(R"({"list": [1, "x", {"tax_id": "T1", "company_name": "甲"}],
                                                 "total": 1, "page": 1, "limit": 100})")));
    const CompanyListPage page = await(companies.list(100));
    ASSERT_EQ(page.list.size(), 1u);
    EXPECT_EQ(page.list[0].companyName, "甲");

    const RecordedRequest request = onlyRequest();
    EXPECT_EQ(request.method, "GET");
    // The caller passes just the limit; page 1 is filled in by the call.
    EXPECT_EQ(request.query, (QMap<QString, QString>{{"page", "1"}, {"limit", "100"}}));
    EXPECT_TRUE(carriesToken(request));
}

TEST_F(CompanyApiTest, ListWithoutAPageObjectIsEmpty)
{
    // Data that is not an object means an empty page, but an object whose list is not an array is
    // a format error.
    server.on("GET", "/api/v1/company_list", TestReply::envelope("nothing"));
    EXPECT_TRUE(await(companies.list(100)).list.empty());
    server.on("GET", "/api/v1/company_list", TestReply::envelope(QJsonObject{{"list", "x"}}));
    EXPECT_THROW(await(companies.list(100)), JsonFormatError);
}

TEST_F(CompanyApiTest, UpsertTrimsAllButThePasswords)
{
    server.on("POST", "/api/v1/company/upsert", TestReply::envelope());
    // Blanks around the values tell trimmed fields from untouched ones. Passwords must keep
    // theirs, since a blank may be part of the password.
    CompanyItem company;
    company.taxId = " T1 ";
    company.companyName = " 甲公司 ";
    company.companyPerson = " 张三 ";
    company.companyIndustry = " 软件 ";
    company.taxType = " 小规模纳税人 ";
    company.accountingStandard = "企业会计准则";
    company.isZero = 2;
    company.enablePeriod = "2024-01";
    company.legalIdNo = " 3301 ";
    company.legalMobile = " 138 ";
    company.legalHireDate = " 2020-01-01 ";
    company.taxLoginPassword = " tax pw ";
    company.personalTaxPassword = "";
    company.businessLoginPassword = " b ";
    await(companies.upsert(company));

    const RecordedRequest request = onlyRequest();
    EXPECT_TRUE(carriesToken(request));
    // The value 2 in isZero is sent as 0, and enablePeriod is set above but has no key in the
    // expected body. The standard goes out as its code, here 2.
    EXPECT_TRUE(bodyIs(request, R"({"tax_id": "T1", "company_name": "甲公司", "company_person": "张三",
        "company_industry": "软件", "tax_type": "小规模纳税人", "standard": 2, "is_zero": 0, "legal_id_no": "3301",
        "legal_mobile": "138", "legal_hire_date": "2020-01-01", "tax_login_password": " tax pw ",
        "personal_tax_password": "", "business_login_password": " b "})"));

    // The other branch of both conversions: isZero 1 stays 1, and an empty standard becomes code
    // 1. Two requests are recorded by now, so the checks read the last one.
    company.isZero = 1;
    company.accountingStandard = "";
    await(companies.upsert(company));
    EXPECT_EQ(server.lastRequest().json().value("is_zero"), QJsonValue(1));
    EXPECT_EQ(server.lastRequest().json().value("standard"), QJsonValue(1));
}

TEST_F(CompanyApiTest, DeleteSendsTheTrimmedTaxId)
{
    server.on("POST", "/api/v1/company/delete", TestReply::envelope());
    await(companies.remove(" T1 "));
    EXPECT_TRUE(bodyIs(onlyRequest(), R"({"tax_id": "T1"})"));
    EXPECT_TRUE(carriesToken(server.lastRequest()));
}

TEST_F(CompanyApiTest, ServerFailuresReachTheCaller)
{
    // A code and message chosen by the server must arrive unchanged, so that callers can tell
    // failures apart and show the text.
    server.on("POST", "/api/v1/company/delete", TestReply::failure(4003, "公司不存在"));
    const ApiException error = failure(companies.remove("T1"));
    EXPECT_EQ(error.code(), 4003);
    EXPECT_EQ(error.message(), "公司不存在");
}

class DesktopUpdateApiTest : public EndpointTest {
protected:
    DesktopUpdateApi updates{client};
};

TEST_F(DesktopUpdateApiTest, AsksForThisPlatformWithoutTheToken)
{
    // The reply uses loose types on purpose: build "27" is read as the number 27, force_update 1
    // as true, and the checksum is lowercased from "ABC" to "abc".
    server.on("GET", "/api/v1/client/desktop_release",
              TestReply::envelope(jsonObject(R"({"version": "1.4.2", "build": "27", "sha256": "ABC",
                                                 "force_update": 1, "platform": "linux"})")));
    const DesktopReleaseInfo release = await(updates.fetchLatest());
    EXPECT_EQ(release.version, "1.4.2");
    EXPECT_EQ(release.build, 27);
    EXPECT_EQ(release.sha256, "abc");
    EXPECT_TRUE(release.forceUpdate);

    const RecordedRequest request = onlyRequest();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.query, (QMap<QString, QString>{{"platform", "linux"}}));
    EXPECT_FALSE(request.hasHeader("authorization"));
}

TEST_F(DesktopUpdateApiTest, ReplyWithoutAReleaseObjectIsInvalid)
{
    // Null, plain text and an array are all refused, even when the text looks like a version. The
    // error has code -1, so it does carry a code.
    for (const QJsonValue &data : {QJsonValue(QJsonValue::Null), QJsonValue("1.4.2"), QJsonValue(QJsonArray{})}) {
        server.on("GET", "/api/v1/client/desktop_release", TestReply::envelope(data));
        const ApiException error = failure(updates.fetchLatest());
        EXPECT_EQ(error.message(), "版本信息无效");
        EXPECT_EQ(error.code(), -1);
    }
}
