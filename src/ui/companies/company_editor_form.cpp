/*
 * Builds the company editor's scrolling column of fields and turns what they hold back into a
 * CompanyItem. The constructor fills each input from the stored company or from defaults, and
 * addText and addChoice register it under its visible label. values() finds the inputs again by
 * those same labels, so the label is the key that ties the two together. The start month is the
 * exception: it lives in _period, which the picker updates. Nothing is stored here; the buttons
 * only emit signals, and setSaving attaches or removes their handlers.
 */
#include "ui/companies/company_editor_form.h"

#include "util/period_util.h"
#include "widgets/mac_button.h"
#include "widgets/mac_choice_box.h"
#include "widgets/mac_text_field.h"
#include "widgets/month_period_picker.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Both the entry shown in the package box and the text values() compares with, so the two places
// must share this constant.
const QString kZeroPackage = QStringLiteral("零申报套餐");
const QString kNormalPackage = QStringLiteral("正常申报套餐");
const QStringList kTaxTypes = {QStringLiteral("小规模纳税人"), QStringLiteral("一般纳税人")};
const QStringList kStandards = {QStringLiteral("小企业会计准则"), QStringLiteral("企业会计准则")};

// A stored text that is not exactly one of the choices opens at the first.
QString oneOf(const QStringList &choices, const QString &stored)
{
    // The match is exact: "一般纳税人" is kept, while an empty text or one with a trailing space falls
    // back to the first choice.
    return choices.contains(stored) ? stored : choices.first();
}

QLabel *fieldCaption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("macFieldLabel"));
    return label;
}

// The scroll area's height: the whole form when the window is tall enough.
int scrollHeightFor(const QWidget *parent)
{
    // 260 pixels are kept back from the window's height and the rest is held between 240 and 620:
    // a window of 800 gives 540, one of 1000 gives 620 and one of 400 gives 240. Without a parent
    // the height is taken as 800.
    const int windowHeight = parent && parent->window() ? parent->window()->height() : 800;
    return std::clamp(windowHeight - 260, 240, 620);
}

} // namespace

CompanyEditorForm::CompanyEditorForm(const std::optional<CompanyItem> &existing, const QString &currentMonth,
                                     QWidget *parent)
    : QWidget(parent), _isNew(!existing), _currentMonth(currentMonth)
{
    setObjectName(QStringLiteral("companyEditor"));
    setFixedWidth(kWidth);
    const CompanyItem start = existing.value_or(CompanyItem{});
    const QString storedPeriod = PeriodUtil::normalize(start.enablePeriod);
    // A stored month that normalises to nothing counts as missing, so the form opens at the
    // current month instead.
    _period = storedPeriod.isEmpty() ? currentMonth : storedPeriod;

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(14);
    _title = new QLabel(_isNew ? QStringLiteral("新增客户企业") : QStringLiteral("编辑客户企业"), this);
    _title->setObjectName(QStringLiteral("dialogTitle"));
    outer->addWidget(_title);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("companyEditorScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("companyEditorBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 14, 0); // room for the scroll bar
    column->setSpacing(12);

    addText(column, QStringLiteral("企业名称"), start.companyName);
    // The tax id can be typed only for a new company. For an existing one the field is disabled
    // but still filled, and values() returns its text like the others.
    addText(column, QStringLiteral("税号"), start.taxId)->setEnabled(_isNew);
    addText(column, QStringLiteral("法人"), start.companyPerson);
    // Only 1 selects the zero package; every other stored number opens as the normal one and is
    // saved as 0.
    addChoice(column, QStringLiteral("申报套餐"), {kZeroPackage, kNormalPackage},
              start.isZero == 1 ? kZeroPackage : kNormalPackage);
    addChoice(column, QStringLiteral("纳税人类型"), kTaxTypes, oneOf(kTaxTypes, start.taxType));
    addChoice(column, QStringLiteral("会计准则"), kStandards, oneOf(kStandards, start.accountingStandard));
    addText(column, QStringLiteral("所属行业"), start.companyIndustry);

    column->addWidget(fieldCaption(QStringLiteral("账套启用年月"), body));
    _enablePeriod = new MonthPeriodPicker(body);
    _enablePeriod->setPickerTitle(QStringLiteral("选择账套启用年月"));
    _enablePeriod->setPeriod(_period);
    // The chosen month is kept in _period for values() to read, and is also set on the picker so
    // that it shows the new choice.
    connect(_enablePeriod, &MonthPeriodPicker::changed, this, [this](const QString &period) {
        _period = period;
        _enablePeriod->setPeriod(period);
    });
    auto *pickerRow = new QHBoxLayout;
    pickerRow->addWidget(_enablePeriod);
    pickerRow->addStretch(1);
    column->addLayout(pickerRow);

    addCaption(column, QStringLiteral("个税法人信息（零申报用，可暂空）"));
    addText(column, QStringLiteral("法人证件号码"), start.legalIdNo, QStringLiteral("居民身份证号"));
    addText(column, QStringLiteral("法人联系电话"), start.legalMobile);
    addText(column, QStringLiteral("任职受雇日期"), start.legalHireDate, QStringLiteral("YYYY-MM-DD"));

    addCaption(column, QStringLiteral("申报密码（可暂空，后期必填）"));
    const QString later = QStringLiteral("可暂不填写");
    addText(column, QStringLiteral("税局登陆密码"), start.taxLoginPassword, later)->setPassword(true);
    addText(column, QStringLiteral("个税申报密码"), start.personalTaxPassword, later)->setPassword(true);
    addText(column, QStringLiteral("工商登陆密码"), start.businessLoginPassword, later)->setPassword(true);
    column->addStretch(1);

    scroll->setWidget(body);
    // QScrollArea::setWidget turns on the widget's own background fill, so switching it off has to
    // come after that call.
    body->setAutoFillBackground(false); // the card shows through
    scroll->viewport()->setAutoFillBackground(false);
    // The size hint is read once the column is complete. A form shorter than the allowed height
    // gets just its own height, and a longer one scrolls.
    scroll->setFixedHeight(std::min(scrollHeightFor(parent), body->sizeHint().height()));
    outer->addWidget(scroll);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    _cancel = new MacButton(QStringLiteral("取消"), MacButtonStyle::secondary, this);
    _save = new MacButton(QStringLiteral("保存"), MacButtonStyle::primary, this);
    actions->addWidget(_cancel);
    actions->addWidget(_save);
    outer->addLayout(actions);
    // Attaches the press handlers for the first time, so both buttons must exist by now.
    setSaving(false);
}

MacTextField *CompanyEditorForm::addText(QVBoxLayout *column, const QString &label, const QString &text,
                                         const QString &hint)
{
    // The column is the body's layout, so its parent widget is the scrolled body and not the form
    // itself.
    auto *field = new MacTextField(column->parentWidget());
    field->setLabel(label);
    field->setHint(hint);
    field->setText(text);
    column->addWidget(field);
    _fields.append(field);
    return field;
}

QComboBox *CompanyEditorForm::addChoice(QVBoxLayout *column, const QString &label, const QStringList &items,
                                        const QString &selected)
{
    column->addWidget(fieldCaption(label, column->parentWidget()));
    auto *box = new MacChoiceBox(column->parentWidget());
    box->setAccessibleName(label);
    box->addItems(items);
    // The items go in first, since a text can only be matched against entries the box already has.
    box->setCurrentText(selected);
    column->addWidget(box);
    _choices.append({label, box});
    return box;
}

void CompanyEditorForm::addCaption(QVBoxLayout *column, const QString &text)
{
    auto *caption = new QLabel(text, column->parentWidget());
    caption->setObjectName(QStringLiteral("dialogSectionTitle"));
    column->addSpacing(4);
    column->addWidget(caption);
}

// The label must match exactly, and an unknown one gives null. values() uses the result without
// testing it, so a label renamed in the constructor has to be renamed there too.
MacTextField *CompanyEditorForm::field(const QString &label) const
{
    for (MacTextField *field : _fields) {
        if (field->label() == label)
            return field;
    }
    return nullptr;
}

QComboBox *CompanyEditorForm::choice(const QString &label) const
{
    for (const auto &[name, box] : _choices) {
        if (name == label)
            return box;
    }
    return nullptr;
}

CompanyItem CompanyEditorForm::values() const
{
    // Starts from a blank item, not from the edited company: whatever the form has no input for
    // keeps its default here, and a caller that needs the stored value must carry it over.
    CompanyItem item;
    item.companyName = field(QStringLiteral("企业名称"))->text().trimmed();
    item.taxId = field(QStringLiteral("税号"))->text().trimmed();
    item.companyPerson = field(QStringLiteral("法人"))->text();
    item.isZero = choice(QStringLiteral("申报套餐"))->currentText() == kZeroPackage ? 1 : 0;
    item.taxType = choice(QStringLiteral("纳税人类型"))->currentText();
    item.accountingStandard = choice(QStringLiteral("会计准则"))->currentText();
    item.companyIndustry = field(QStringLiteral("所属行业"))->text();
    // _period may hold the month passed to the constructor or the picker's text, so it is
    // normalised on the way out as well.
    const QString period = PeriodUtil::normalize(_period);
    item.enablePeriod = period.isEmpty() ? _currentMonth : period;
    item.legalIdNo = field(QStringLiteral("法人证件号码"))->text();
    item.legalMobile = field(QStringLiteral("法人联系电话"))->text();
    item.legalHireDate = field(QStringLiteral("任职受雇日期"))->text();
    item.taxLoginPassword = field(QStringLiteral("税局登陆密码"))->text();
    item.personalTaxPassword = field(QStringLiteral("个税申报密码"))->text();
    item.businessLoginPassword = field(QStringLiteral("工商登陆密码"))->text();
    return item;
}

void CompanyEditorForm::setSaving(bool saving)
{
    _save->setLoading(saving);
    if (saving) {
        // An empty handler makes a press do nothing, so a second save cannot start while the first
        // is being checked. The later setSaving(false) puts both handlers back.
        _cancel->setOnPressed({});
        _save->setOnPressed({});
        return;
    }
    _cancel->setOnPressed([this] { Q_EMIT cancelled(); });
    _save->setOnPressed([this] { Q_EMIT saveRequested(); });
}
