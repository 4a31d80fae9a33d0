/*
 * Builds the form that takes the name, ID, phone and date of a legal person or a partner. One
 * shared state holds the role and the widgets: a chip click changes the role, refills the fields
 * and then relabels them, and saving reads role and fields back into the answer. Nothing is stored
 * here; the caller gets the answer and decides.
 */
#include "ui/declare/declare_people_dialog.h"

#include "ui/vouchers/choice_chip.h"
#include "widgets/mac_button.h"
#include "widgets/mac_text_field.h"
#include "widgets/form_sheet.h"
#include "widgets/plain_label.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <array>
#include <memory>

namespace {

constexpr int kPeopleDialogWidth = 420;

// The dialog's live state: the chosen role and the widgets that show it.
struct PeopleDialogForm {
    QString role;
    LegalPersonFields legalStart;
    // Fixed order: name, ID, phone, date. The labels, fill and values all rely on these positions,
    // and the pointers are null until the dialog has created the fields.
    std::array<MacTextField *, 4> fields{};
    // The two chips exist together or not at all, so showRole tests only this one.
    ChoiceChip *legalChip = nullptr;
    ChoiceChip *partnerChip = nullptr;

    // Call it after each change of role, and only once the fields exist. Any role other than
    // "partner" is shown as the legal person.
    void showRole()
    {
        const bool partner = role == QLatin1String("partner");
        fields[0]->setLabel(partner ? QStringLiteral("股东姓名") : QStringLiteral("法人姓名"));
        fields[3]->setLabel(partner ? QStringLiteral("入伙/任职日期") : QStringLiteral("任职受雇日期"));
        if (legalChip) {
            legalChip->setChosen(!partner);
            partnerChip->setChosen(partner);
        }
    }
    void fill(const LegalPersonFields &values)
    {
        fields[0]->setText(values.name);
        fields[1]->setText(values.idNo);
        fields[2]->setText(values.mobile);
        fields[3]->setText(values.hireDate);
    }
    LegalPersonFields values() const
    {
        return {fields[0]->text(), fields[1]->text(), fields[2]->text(), fields[3]->text()};
    }
};

QString peopleDialogTitle(const PeopleDialogRequest &request)
{
    if (request.editing)
        return QStringLiteral("编辑股东");
    return request.partnership ? QStringLiteral("添加法人/股东") : QStringLiteral("添加法人");
}

} // namespace

QCoro::Task<std::optional<PeopleDialogAnswer>> showDeclarePeopleDialog(QWidget *context, PeopleDialogRequest request)
{
    if (!context)
        co_return std::nullopt;
    // Shared by the lambdas below, so the role set by a chip click is the one the save step reads.
    auto form = std::make_shared<PeopleDialogForm>();
    form->role = request.role;
    form->legalStart = request.legalStart;

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("declarePeopleDialog"));
    content->setFixedWidth(kPeopleDialogWidth);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(wrappedLabel(peopleDialogTitle(request), "dialogTitle", content));
    column->addWidget(wrappedLabel(QStringLiteral("信息保存在本机，下次打开自动带出；申报时再同步服务端。"), "dialogBody", content));
    // Without chips the role stays the one in the request.
    if (request.partnership && !request.editing) {
        auto *chips = new QHBoxLayout;
        chips->setSpacing(8);
        form->legalChip = new ChoiceChip(QStringLiteral("法人"), content);
        form->partnerChip = new ChoiceChip(QStringLiteral("股东"), content);
        chips->addWidget(form->legalChip);
        chips->addWidget(form->partnerChip);
        chips->addStretch(1);
        column->addLayout(chips);
        QObject::connect(form->legalChip, &QAbstractButton::clicked, content, [form] {
            form->role = QStringLiteral("legal");
            // Puts the starting values back on every click, even if this role was already chosen;
            // what was typed is dropped.
            form->fill(form->legalStart);
            form->showRole();
        });
        QObject::connect(form->partnerChip, &QAbstractButton::clicked, content, [form] {
            form->role = QStringLiteral("partner");
            form->fill({});
            form->showRole();
        });
    }
    for (int i = 0; i < 4; ++i) {
        form->fields[i] = new MacTextField(content);
        column->addWidget(form->fields[i]);
    }
    form->fields[1]->setLabel(QStringLiteral("证件号码"));
    form->fields[1]->setHint(QStringLiteral("居民身份证"));
    form->fields[2]->setLabel(QStringLiteral("联系电话"));
    form->fields[3]->setHint(QStringLiteral("YYYY-MM-DD"));
    // Needs the fields made above, and uses the request's own start, not legalStart.
    form->fill(request.start);
    form->showRole();

    auto answering = runFormSheet<PeopleDialogAnswer>(
        context, content, column, QStringLiteral("保存到本地"),
        [form] { return PeopleDialogAnswer{form->role, form->values()}; },
        [](const PeopleDialogAnswer &answer) -> std::optional<QString> {
            // Only the date is judged here; blank fields are left to the caller, as submitZeroIit
            // does before a zero declaration.
            if (!answer.fields.hireDateReads())
                return LegalPersonFields::hireDateRefusal;
            return std::nullopt;
        });
    co_return co_await answering;
}
