// The legal person and the partners of the declaration screen: kept in the local books first,
// told to the server only when the user saves them while online (or a zero run sends them).

#include "ui/declare/declare_page.h"

#include "api/api_exception.h"
#include "api/declare_api.h"
#include "auth/auth_controller.h"
#include "local/companies/company_upsert.h"
#include "local/local_ledger.h"
#include "session/app_session.h"
#include "ui/declare/declare_people_dialog.h"
#include "util/error_wording.h"
#include "widgets/confirm_dialog.h"
#include "widgets/screen_shown.h"
#include "widgets/top_toast.h"

#include <QPointer>

#include <functional>

namespace {

// Makes ID numbers comparable despite stray blanks or a lower-case letter: " 12x " becomes "12X".
QString normalizedPartnerId(const QString &id)
{
    return id.trimmed().toUpper();
}

// Text of blanks only counts as missing. Otherwise the screen text is returned untrimmed; tidying
// waits until the dialog has been answered.
QString firstNonBlank(const QString &screenText, const QString &stored)
{
    return screenText.trimmed().isEmpty() ? stored : screenText;
}

// The four fields trimmed, the ID number upper-cased.
LegalPersonFields tidiedPeopleFields(const LegalPersonFields &fields)
{
    // Filled by position, so the order must match the declaration of `LegalPersonFields`.
    return {fields.name.trimmed(), fields.idNo.trimmed().toUpper(), fields.mobile.trimmed(), fields.hireDate.trimmed()};
}

} // namespace

// Settles the role, prefills the dialog, waits for the answer and stores it in the local books
// only. A legal person goes through `persistLegalLocal`, a partner through a rebuilt list and
// `persistPartnersLocal`.
QCoro::Task<> DeclarePage::openPeopleDialog(CompanyItem company, QString initialRole,
                                            std::optional<DeclarePartnerItem> editingPartner)
{
    const bool partnership = company.isPartnership();
    const bool editing = editingPartner.has_value();
    // Editing always means a partner. Only a partnership heeds `initialRole`, where anything but
    // "legal" counts as a partner; other companies get "legal" even when "partner" was asked for.
    QString role = QStringLiteral("legal");
    if (editing)
        role = QStringLiteral("partner");
    else if (partnership)
        role = initialRole == QLatin1String("legal") ? QStringLiteral("legal") : QStringLiteral("partner");
    // What is on screen comes first, then the session's company, with the caller's copy used only
    // if the session has none.
    const LegalPersonFields stored = LegalPersonFields::of(_session.currentCompany().value_or(company));
    const LegalPersonFields legalStart{firstNonBlank(_legal.name, stored.name), firstNonBlank(_legal.idNo, stored.idNo),
                                       firstNonBlank(_legal.mobile, stored.mobile),
                                       firstNonBlank(_legal.hireDate, stored.hireDate)};
    PeopleDialogRequest request{partnership, editing, role, {}, legalStart};
    // A new partner matches neither branch and starts with blank fields.
    if (editing)
        request.start = {editingPartner->name, editingPartner->sfz, editingPartner->phone, editingPartner->joinDate};
    else if (role == QLatin1String("legal"))
        request.start = legalStart;
    // Kept because the dialog may change the number, and the old entry must still be found
    // afterwards.
    const QString previousId = editing ? normalizedPartnerId(editingPartner->sfz) : QString();

    QPointer<DeclarePage> self(this);
    auto asking = showDeclarePeopleDialog(this, request);
    const std::optional<PeopleDialogAnswer> answer = co_await asking;
    if (!answer || !screenStillShown(self))
        co_return;
    const LegalPersonFields fields = tidiedPeopleFields(answer->fields);
    // Tested after trimming, so blanks don't pass. A local save needs only these two, while
    // `saveLegalPerson` asks for all four.
    if (fields.name.isEmpty() || fields.idNo.isEmpty()) {
        showTopToast(this, QStringLiteral("姓名与证件号码必填"));
        co_return;
    }
    // The role in the answer counts only for a new entry in a partnership; otherwise it is settled
    // again here.
    QString finalRole = answer->role;
    if (!partnership)
        finalRole = QStringLiteral("legal");
    else if (editing)
        finalRole = QStringLiteral("partner");
    try {
        if (finalRole == QLatin1String("legal")) {
            auto storing = persistLegalLocal(company, fields);
            co_await storing;
            if (screenStillShown(self))
                showTopToast(this, QStringLiteral("法人已保存到本地"));
            co_return;
        }
        std::vector<DeclarePartnerItem> list;
        // Drops the entry being edited and any entry that already has the new number, so that
        // number ends up in the list once. With A, B, C and A edited to C's number, only B is kept
        // and the edited entry follows it. The test for an empty `previousId` keeps an addition
        // from dropping partners whose number is blank.
        for (const DeclarePartnerItem &partner : _partners) {
            const QString id = normalizedPartnerId(partner.sfz);
            if ((!previousId.isEmpty() && id == previousId) || id == fields.idNo)
                continue;
            list.push_back(partner);
        }
        DeclarePartnerItem added;
        added.name = fields.name;
        added.sfz = fields.idNo;
        added.phone = fields.mobile;
        added.joinDate = fields.hireDate;
        list.push_back(added);
        auto storing = persistPartnersLocal(company, std::move(list));
        co_await storing;
        if (screenStillShown(self))
            showTopToast(this, editing ? QStringLiteral("股东已更新到本地") : QStringLiteral("股东已保存到本地"));
    } catch (...) {
        if (screenStillShown(self))
            showTopToast(this, errorDisplayText(std::current_exception()));
    }
}

// Writes the company row, reads it back into the session, then updates the screen. Errors pass to
// the caller, which words the message; the typed text is untouched in that case.
QCoro::Task<> DeclarePage::persistLegalLocal(CompanyItem company, LegalPersonFields fields)
{
    QPointer<DeclarePage> self(this);
    LocalLedger &ledger = _ledger;
    AppSession &session = _session;
    // The tax-service passwords are left out, so the stored ones stay as they are.
    CompanyUpsert upsert;
    // The upsert carries the whole company, so the fields that aren't edited here are copied over
    // from the caller's record.
    upsert.companyName = company.companyName;
    upsert.taxId = company.taxId;
    upsert.isZero = company.isZero;
    upsert.taxType = company.taxType;
    upsert.companyIndustry = company.companyIndustry;
    upsert.accountingStandard = company.accountingStandard;
    upsert.enablePeriod = company.enablePeriod;
    upsert.companyPerson = fields.name;
    upsert.legalIdNo = fields.idNo;
    upsert.legalMobile = fields.mobile;
    upsert.legalHireDate = fields.hireDate;
    auto storing = ledger.upsertCompany(upsert);
    co_await storing;
    // The session gets the row as stored, not the partial record built above. This goes through
    // the local references, so it happens even if the page has closed meanwhile.
    auto finding = storedCompany(ledger, company.taxId);
    if (const std::optional<CompanyItem> stored = co_await finding)
        session.selectCompany(*stored);
    if (screenStillShown(self)) {
        _legal = fields;
        redraw();
    }
}

QCoro::Task<> DeclarePage::clearLegalLocal(CompanyItem company)
{
    QPointer<DeclarePage> self(this);
    auto asking = showConfirmDialog(this, {QStringLiteral("清除法人信息"),
                                           QStringLiteral("将清除本机保存的法人姓名、证件号、电话与任职日期。确定？"),
                                           QStringLiteral("清除"), true});
    if (!co_await asking || !screenStillShown(self))
        co_return;
    try {
        // Empty braces stand for four empty fields, which overwrite the stored ones. The server
        // isn't told.
        auto clearing = persistLegalLocal(company, {});
        co_await clearing;
        if (screenStillShown(self))
            showTopToast(this, QStringLiteral("法人信息已从本地清除"));
    } catch (...) {
        if (screenStillShown(self))
            showTopToast(this, errorDisplayText(std::current_exception()));
    }
}

QCoro::Task<> DeclarePage::saveLocalThenServer(QString subject, std::function<QCoro::Task<>()> store,
                                               std::function<QCoro::Task<>()> send)
{
    // Set before the first wait, so the rebuilt buttons have no callbacks while the save runs.
    setBusy(true);
    QPointer<DeclarePage> self(this);
    // Decided once, before storing; a connection gained or lost during the store doesn't change
    // the path.
    const bool offline = isOffline();
    try {
        // `store` is called before any suspension, so it may capture the page. `send` may be
        // called after the page is gone and must capture only things that outlive it.
        auto storing = store();
        co_await storing;
        if (offline) {
            if (screenStillShown(self))
                showTopToast(this, subject + QStringLiteral("已保存到本地"));
        } else {
            // An `ApiException` here means the local copy held and only the server step failed,
            // and the toast says so. A failed store skips sending and lands in the outer handler,
            // as does any other kind of error.
            try {
                auto sending = send();
                co_await sending;
                if (screenStillShown(self))
                    showTopToast(this, subject + QStringLiteral("已保存到本地并同步服务端"));
            } catch (const ApiException &error) {
                if (screenStillShown(self))
                    showTopToast(this, QStringLiteral("已保存到本地；同步服务端失败：") + error.message());
            }
        }
    } catch (...) {
        if (screenStillShown(self))
            showTopToast(this, errorDisplayText(std::current_exception()));
    }
    // Reached after success and after either handler, so the busy state can't stick while the page
    // is shown.
    if (screenStillShown(self))
        setBusy(false);
}

QCoro::Task<> DeclarePage::saveLegalPerson(CompanyItem company)
{
    // Tidied once, so the books and the server receive the same values.
    const LegalPersonFields fields = tidiedPeopleFields(_legal);
    // Must come before the date check, which accepts a blank date.
    if (!fields.isComplete()) {
        showTopToast(this, QStringLiteral("请完整填写法人姓名、证件号码、电话、任职受雇日期"));
        co_return;
    }
    if (!fields.hireDateReads()) {
        showTopToast(this, LegalPersonFields::hireDateRefusal);
        co_return;
    }
    DeclareApi &api = _declareApi;
    auto saving = saveLocalThenServer(
        QStringLiteral("法人信息"), [this, company, fields] { return persistLegalLocal(company, fields); },
        [&api, company, fields] {
            // The order is hire date, ID number, mobile, name, tax id. All are strings, so a
            // swapped pair would still compile.
            return api.saveLegalPerson(fields.hireDate, fields.idNo, fields.mobile, fields.name, company.taxId);
        });
    co_await saving;
}

QCoro::Task<> DeclarePage::persistPartnersLocal(CompanyItem company, std::vector<DeclarePartnerItem> partners)
{
    QPointer<DeclarePage> self(this);
    // Takes the company's complete list, not a change to it: a partner left out by the caller is
    // dropped. The screen's list follows only once the store has succeeded.
    auto storing = _ledger.replaceDeclarePartners(partners, company.taxId);
    co_await storing;
    if (screenStillShown(self)) {
        _partners = std::move(partners);
        redraw();
    }
}

QCoro::Task<> DeclarePage::savePartners(CompanyItem company)
{
    DeclareApi &api = _declareApi;
    // One snapshot serves both steps, so the server is sent exactly what was stored. An empty list
    // is stored and sent like any other.
    const std::vector<DeclarePartnerItem> partners = _partners;
    auto saving = saveLocalThenServer(
        QStringLiteral("股东信息"), [this, company, partners] { return persistPartnersLocal(company, partners); },
        [&api, company, partners] { return api.savePartners(partners, company.taxId); });
    co_await saving;
}

QCoro::Task<> DeclarePage::deletePartner(DeclarePartnerItem partner)
{
    const std::optional<CompanyItem> company = _session.currentCompany();
    if (!company)
        co_return;
    QPointer<DeclarePage> self(this);
    std::vector<DeclarePartnerItem> kept;
    for (const DeclarePartnerItem &other : _partners) {
        // Compares the numbers exactly as held, since the partner comes from this same list. Every
        // entry sharing the number goes, so two partners with blank numbers would be removed
        // together.
        if (other.sfz != partner.sfz)
            kept.push_back(other);
    }
    try {
        // Only the local books change; the server sees the shorter list at the next
        // `savePartners`.
        auto storing = persistPartnersLocal(*company, std::move(kept));
        co_await storing;
        if (screenStillShown(self))
            showTopToast(this, QStringLiteral("股东已从本地删除"));
    } catch (...) {
        if (screenStillShown(self))
            showTopToast(this, errorDisplayText(std::current_exception()));
    }
}

// Refills the legal person and the partners from the local books, replacing unsaved typing. Both
// reads finish before the page is touched, so a failure leaves the screen as it was.
QCoro::Task<> DeclarePage::loadZeroPersonArchive(CompanyItem company)
{
    QPointer<DeclarePage> self(this);
    LocalLedger &ledger = _ledger;
    CompanyItem record = _session.currentCompany().value_or(company);
    std::vector<DeclarePartnerItem> partners;
    try {
        auto finding = storedCompany(ledger, company.taxId);
        // The stored row is preferred, then the session's company, then the caller's copy.
        record = (co_await finding).value_or(record);
        auto reading = ledger.listDeclarePartners(company.taxId);
        partners = co_await reading;
    } catch (...) {
        if (screenStillShown(self))
            showTopToast(this, errorDisplayText(std::current_exception()));
        co_return;
    }
    if (!screenStillShown(self))
        co_return;
    _legal = LegalPersonFields::of(record);
    _partners = partners;
    redraw();
    // Name and ID number must both be present to count as a record. With only a name, the fields
    // are still filled above but the toast asks the user to add the person first.
    if (!record.companyPerson.trimmed().isEmpty() && !record.legalIdNo.trimmed().isEmpty()) {
        if (company.isPartnership())
            showTopToast(this, QStringLiteral("已加载法人与 ") + QString::number(partners.size()) + QStringLiteral(" 名股东档案"));
        else
            showTopToast(this, QStringLiteral("已加载法人档案：") + record.companyPerson);
    } else {
        showTopToast(this, QStringLiteral("本机暂无法人档案，请先点「添加人员」保存"));
    }
}
