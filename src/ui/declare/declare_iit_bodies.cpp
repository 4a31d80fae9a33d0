/*
 * Builds the three bodies of the individual income tax section: the legal person's fields, the
 * partner list and the employee roster. Each constructor lays out its widgets once from an inputs
 * struct and wires the buttons to the callbacks in it; the bodies save and send nothing
 * themselves. Handlers copy the callback and the record they concern, so they do not depend on the
 * inputs after construction. For the roster, a single column table decides headers, alignment,
 * fonts and widths, and rosterCells must supply its texts in the same order.
 */
#include "ui/declare/declare_iit_bodies.h"

#include "ui/declare/declare_section.h"
#include "util/amount.h"
#include "util/period_util.h"
#include "widgets/app_theme.h"
#include "widgets/elided_label.h"
#include "widgets/mac_button.h"
#include "widgets/mac_text_field.h"
#include "widgets/plain_label.h"
#include "widgets/sticky_header_table.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// A box of the given height with its text in the middle, for an empty list.
QFrame *iitEmptyBox(const QString &text, int height, QWidget *parent)
{
    // The fixed height keeps the box the same size whatever the text, and the layout's alignment
    // centres the label both ways.
    auto *box = new QFrame(parent);
    box->setObjectName(QStringLiteral("declareEmptyBox"));
    box->setFixedHeight(height);
    auto *layout = new QVBoxLayout(box);
    layout->addWidget(plainLabel(text, "declareEmptyText", box), 0, Qt::AlignCenter);
    return box;
}

QLabel *iitCountLabel(std::size_t count, QWidget *parent)
{
    return plainLabel(QStringLiteral("共 ") + QString::number(count) + QStringLiteral(" 人"), "declareCount", parent);
}

MacButton *iitButton(const QString &label, MacButtonStyle style, DeclareBodyAction action, QWidget *parent)
{
    auto *button = new MacButton(label, style, parent);
    // The action is moved into the button, which keeps it for as long as the handler is set;
    // callers may pass an empty one for a button without an effect.
    button->setOnPressed(std::move(action));
    return button;
}

QString rosterRoleText(const QString &role)
{
    const QString trimmed = role.trimmed();
    if (trimmed == QLatin1String("legal"))
        return QStringLiteral("法人");
    if (trimmed == QLatin1String("partner"))
        return QStringLiteral("股东");
    // Every other role, an empty one included, is shown as an employee. The comparison is
    // case-sensitive, so "Legal" ends up here too.
    return QStringLiteral("员工");
}

// How a roster column takes its width: as the table's spec gives it; exactly as wide as its
// widest text and never narrower (the figures); or as wide as its widest text but giving way first
// when that spares the card a sideways scroll (the name and the ID number, whole in the tooltip
// when cut). Where the table scrolls all the same they keep their width of the table below.
enum class RosterFit { fixed, figures, givesWay };

// How width is used depends on fit: a fixed column takes it as its width, while a giveway column
// takes it as the base of the width it keeps once the table scrolls. Setting right aligns both
// header and cells to the right and also selects the amount font for the cells.
struct RosterColumn {
    const char *header;
    int width;
    bool right;
    RosterFit fit;
};

// The order is shared with rosterCells and kRosterIdColumn, so moving or adding a column means
// changing those as well. The last column has no header or text because it holds the remove
// button.
const RosterColumn kRosterColumns[] = {
    {"#", 40, false, RosterFit::fixed},       {"类型", 48, false, RosterFit::fixed},
    {"姓名", 72, false, RosterFit::givesWay},  {"证件号码", 140, false, RosterFit::givesWay},
    {"收入额", 80, true, RosterFit::figures},  {"专项小计", 72, true, RosterFit::figures},
    {"养老", 72, true, RosterFit::figures},    {"医疗", 64, true, RosterFit::figures},
    {"失业", 64, true, RosterFit::figures},    {"公积金", 64, true, RosterFit::figures},
    {"电话", 64, false, RosterFit::fixed},     {"", 48, false, RosterFit::fixed},
};
// Taken from the array, so the model, the width loop and the button column follow when a column is
// added.
constexpr int kRosterColumnCount = int(std::size(kRosterColumns));
// Counted from zero: "#" is 0, the type 1, the name 2 and the ID number 3.
constexpr int kRosterIdColumn = 3;
// What a name or an ID number narrows to: two characters and the ellipsis.
constexpr double kRosterTextLeast = 48;
// An ID number as long as a resident identity card's: 18 characters, the last one possibly an X.
const char *const kRosterWidestIdNumber = "33010619900101123X";

QFont rosterHeaderFont()
{
    return appFont(13, QFont::DemiBold);
}

QFont rosterCellFont(int column)
{
    // Used both for drawing a cell and for measuring its text. If the two fonts differed, the
    // computed widths would no longer fit what is shown.
    return kRosterColumns[column].right ? amountFont(12) : appFont(13);
}

QStringList rosterCells(const IitEmployeeRow &row, int position)
{
    // One text per roster column, in column order. The caller uses the position in this list as
    // the column index, so the list must not be longer than the column table. The position counts
    // from zero and is shown from one, and the last text stays empty under the remove button.
    return {QString::number(position + 1),
            rosterRoleText(row.role),
            row.xm,
            row.zzhm,
            twoDecimalText(row.sre),
            twoDecimalText(NormalIitBody::deductionSubtotal(row)),
            twoDecimalText(row.jbylaobxf),
            twoDecimalText(row.jbylbxf),
            twoDecimalText(row.sybxf),
            twoDecimalText(row.zfgjj),
            row.lxdh.isEmpty() ? QStringLiteral("—") : row.lxdh,
            QString()};
}

TableColumnWidth rosterColumnWidth(int column, const QStringList &texts)
{
    const RosterColumn &spec = kRosterColumns[column];
    if (spec.fit == RosterFit::fixed)
        return TableColumnWidth::fixed(spec.width);
    // The wider of header and cells, each measured in its own font, so a long header over short
    // figures is not cut. With an empty list of texts the header still counts.
    const double whole = std::max(wholeTextColumnWidth({QString::fromUtf8(spec.header)}, rosterHeaderFont()),
                                  wholeTextColumnWidth(texts, rosterCellFont(column)));
    if (spec.fit == RosterFit::figures)
        return TableColumnWidth::whole(whole);
    double leastWhenScrolling = AppTheme::inEffect().scaledPixels(spec.width);
    // The ID column keeps room for a full 18-character number when the table scrolls, even if the
    // numbers in this roster are shorter.
    if (column == kRosterIdColumn)
        leastWhenScrolling = std::max(leastWhenScrolling, wholeTextColumnWidth({QString::fromLatin1(kRosterWidestIdNumber)},
                                                                               rosterCellFont(column)));
    // The least width never exceeds what the text needs: a column whose widest text takes 40 may
    // not shrink below 40, while one that needs 130 may shrink to 48.
    return TableColumnWidth::givingWayToFit(whole, std::min(whole, kRosterTextLeast), leastWhenScrolling);
}

// Fills the model first and collects each column's texts on the way, since a column's width
// depends on all its rows. The widths are then worked out and handed to the table together with
// the model, and the remove buttons are placed last. The model is a child of the table and goes
// away with it.
StickyHeaderTable *rosterTable(const NormalIitBodyInputs &inputs, QWidget *parent)
{
    auto *table = new StickyHeaderTable(parent);
    table->setObjectName(QStringLiteral("declareRosterTable"));
    auto *model = new QStandardItemModel(0, kRosterColumnCount, table);
    for (int c = 0; c < kRosterColumnCount; ++c) {
        // The headers are plain char pointers holding Chinese text, so they have to be decoded as
        // UTF-8.
        auto *header = new QStandardItem(QString::fromUtf8(kRosterColumns[c].header));
        header->setTextAlignment((kRosterColumns[c].right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        header->setFont(rosterHeaderFont());
        model->setHorizontalHeaderItem(c, header);
    }
    std::vector<QStringList> columnTexts(kRosterColumnCount);
    for (std::size_t i = 0; i < inputs.roster.size(); ++i) {
        QList<QStandardItem *> items;
        const QStringList cells = rosterCells(inputs.roster[i], int(i));
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QStandardItem(cells[c]);
            // Items of a standard model are editable by default; without this a double click would
            // open an editor in the cell.
            item->setEditable(false);
            item->setTextAlignment((kRosterColumns[c].right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            item->setFont(rosterCellFont(c));
            items.append(item);
            columnTexts[c] << cells[c];
        }
        model->appendRow(items);
    }
    TableColumnWidths widths;
    for (int c = 0; c < kRosterColumnCount; ++c)
        widths.insert(c, rosterColumnWidth(c, columnTexts[c]));
    // The model has to be set before the remove buttons are placed, because the view accepts an
    // index widget only for an index of its current model.
    table->setModel(model);
    table->setColumnWidths(widths);
    // The figures show whole or not at all; a card too narrow for them with the name and the ID
    // number at their least scrolls sideways.
    table->setTextElideMode(Qt::ElideRight);
    table->setWordWrap(false);
    table->setBorder(TableBorder::all(MacColors::of(table).separator));
    // A fixed height makes a long roster scroll inside the table instead of stretching the page.
    table->setFixedHeight(320);
    for (std::size_t i = 0; i < inputs.roster.size(); ++i) {
        auto *remove = new MacButton(QStringLiteral("删"), MacButtonStyle::plain, table);
        remove->setObjectName(QStringLiteral("rosterRemoveButton"));
        // The handler keeps its own copy of the row, so it removes the person shown beside it
        // whatever happens to the inputs later. Without a callback the button is still drawn but
        // gets no handler.
        if (inputs.remove)
            remove->setOnPressed([action = inputs.remove, row = inputs.roster[i]] { action(row); });
        table->setIndexWidget(model->index(int(i), kRosterColumnCount - 1), remove);
    }
    return table;
}

} // namespace

LegalPersonFields LegalPersonFields::of(const CompanyItem &company)
{
    // The values are matched by position, so they must follow the order of the struct's members:
    // name, ID number, mobile, hire date.
    return {company.companyPerson, company.legalIdNo, company.legalMobile, company.legalHireDate};
}

bool LegalPersonFields::hireDateReads() const
{
    // A blank date passes here, as it is merely not filled in yet; isComplete is what rejects it.
    // The two checks answer different questions: "abc" as a date can be complete and still not
    // read.
    return hireDate.trimmed().isEmpty() || PeriodUtil::isCalendarDate(hireDate);
}

bool LegalPersonFields::isComplete() const
{
    // Spaces alone do not count as filled. Only presence is tested, not whether an ID number or a
    // mobile is well formed.
    for (const QString &field : {name, idNo, mobile, hireDate}) {
        if (field.trimmed().isEmpty())
            return false;
    }
    return true;
}

ZeroIitBody::ZeroIitBody(const ZeroIitBodyInputs &inputs, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("zeroIitBody"));
    QVBoxLayout *column = declareColumn(this, 10);
    column->addWidget(wrappedLabel(QStringLiteral("法人信息保存在本机，下次自动带出；可修改后点「保存到本地」。申报时会同步服务端。"),
                                   "declareNote", this));
    // The order of these four entries fixes what _fields[0] to _fields[3] mean, and the edited
    // callback below builds its values from those positions.
    const struct {
        QString label;
        QString hint;
        QString text;
    } specs[4] = {{QStringLiteral("法人姓名"), QString(), inputs.fields.name},
                  {QStringLiteral("证件号码"), QStringLiteral("居民身份证"), inputs.fields.idNo},
                  {QStringLiteral("联系电话"), QString(), inputs.fields.mobile},
                  {QStringLiteral("任职受雇日期"), QStringLiteral("YYYY-MM-DD"), inputs.fields.hireDate}};
    for (int i = 0; i < 4; ++i) {
        auto *field = new MacTextField(this);
        field->setLabel(specs[i].label);
        if (!specs[i].hint.isEmpty())
            field->setHint(specs[i].hint);
        field->setText(specs[i].text);
        _fields[i] = field;
        column->addWidget(field);
    }
    // Connected in a second loop, after all four fields exist and hold their first text. That way
    // filling the form does not report an edit, and the handler can read every field from the
    // first change on.
    for (MacTextField *field : _fields) {
        connect(field->lineEdit(), &QLineEdit::textChanged, this, [this, edited = inputs.edited] {
            // Each change reports all four texts, not just the one typed in, so the receiver can
            // replace its whole set of values.
            if (edited)
                edited({_fields[0]->text(), _fields[1]->text(), _fields[2]->text(), _fields[3]->text()});
        });
    }
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto *save = iitButton(QStringLiteral("保存到本地"), MacButtonStyle::secondary, inputs.save, this);
    save->setExpand(true);
    buttons->addWidget(save, 1);
    buttons->addWidget(iitButton(QStringLiteral("清除"), MacButtonStyle::surface, inputs.clear, this), 0);
    auto *declare = iitButton(inputs.declareLabel, MacButtonStyle::primary, inputs.declare, this);
    declare->setObjectName(QStringLiteral("declareIitButton"));
    declare->setExpand(true);
    buttons->addWidget(declare, 1);
    column->addLayout(buttons);
}

PartnersBody::PartnersBody(const PartnersBodyInputs &inputs, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("partnersBody"));
    QVBoxLayout *column = declareColumn(this, 8);
    column->addWidget(plainLabel(QStringLiteral("合伙企业股东"), "declareSubheading", this));
    column->addWidget(wrappedLabel(QStringLiteral("股东保存在本机，可随时添加、修改、删除；「同步服务端」仅在申报前需要。"),
                                   "declareNote", this));
    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addWidget(iitButton(QStringLiteral("添加股东"), MacButtonStyle::secondary, inputs.add, this));
    actions->addWidget(iitButton(QStringLiteral("同步服务端"), MacButtonStyle::surface, inputs.sync, this));
    actions->addStretch(1);
    actions->addWidget(iitCountLabel(inputs.partners.size(), this));
    column->addLayout(actions);
    if (inputs.partners.empty()) {
        column->addWidget(iitEmptyBox(QStringLiteral("暂无股东"), 72, this));
        // Without partners the body ends with the empty box, and lines() then returns an empty
        // list.
        return;
    }
    for (const DeclarePartnerItem &partner : inputs.partners) {
        auto *line = new QFrame(this);
        line->setObjectName(QStringLiteral("declarePartnerLine"));
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(12, 6, 6, 6);
        row->setSpacing(4);
        // The phone joins with its own separator only when there is one, so a partner without it
        // reads "name · number" with nothing trailing.
        QString text = partner.name + QStringLiteral(" · ") + partner.sfz;
        if (!partner.phone.isEmpty())
            text += QStringLiteral(" · ") + partner.phone;
        auto *label = new ElidedLabel(text, 13, QFont::Normal, line);
        label->setObjectName(QStringLiteral("declarePartnerText"));
        row->addWidget(label, 1);
        // Both start empty and stay so when the inputs bring no callback; otherwise they wrap it
        // with a copy of this partner, turning a callback that takes a partner into one without
        // arguments.
        DeclareBodyAction edit, remove;
        if (inputs.edit)
            edit = [action = inputs.edit, partner] { action(partner); };
        if (inputs.remove)
            remove = [action = inputs.remove, partner] { action(partner); };
        row->addWidget(iitButton(QStringLiteral("改"), MacButtonStyle::plain, std::move(edit), line));
        row->addWidget(iitButton(QStringLiteral("删"), MacButtonStyle::plain, std::move(remove), line));
        column->addWidget(line);
    }
}

QStringList PartnersBody::lines() const
{
    QStringList texts;
    // The labels sit inside the line frames rather than directly in the body. The search goes
    // through all descendants and picks them by object name, so the name here must match the one
    // set in the constructor.
    for (ElidedLabel *label : findChildren<ElidedLabel *>(QStringLiteral("declarePartnerText")))
        texts << label->text();
    return texts;
}

NormalIitBody::NormalIitBody(const NormalIitBodyInputs &inputs, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("normalIitBody"));
    QVBoxLayout *column = declareColumn(this, 10);
    column->addWidget(wrappedLabel(QStringLiteral("属期 ") + inputs.period
                                       + QStringLiteral(" · 从工资表同步人员与收入；同属期社保表自动合并专项扣除（养老/医疗/失业/公积金）。提交时一并上报。"),
                                   "declareNote", this));
    // Counted from the roster at construction; the warning appears only when at least one person
    // lacks a number, and it does not disable the declare button below.
    const int missing = missingIdCount(inputs.roster);
    if (missing > 0)
        column->addWidget(wrappedLabel(QStringLiteral("有 ") + QString::number(missing)
                                           + QStringLiteral(" 人缺证件号，申报前请补全（可删后手动重加）。"),
                                       "declareDanger", this));
    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addWidget(iitButton(QStringLiteral("从工资表同步"), MacButtonStyle::surface, inputs.sync, this));
    actions->addStretch(1);
    actions->addWidget(iitCountLabel(inputs.roster.size(), this));
    column->addLayout(actions);
    if (inputs.roster.empty()) {
        column->addWidget(iitEmptyBox(QStringLiteral("暂无人员。请先「从工资表同步」。"), 140, this));
    } else {
        // The table is created only for a roster with people in it, which is why cellText tests
        // the pointer first.
        _table = rosterTable(inputs, this);
        column->addWidget(_table);
    }
    auto *declare = iitButton(inputs.declareLabel, MacButtonStyle::primary, inputs.declare, this);
    declare->setObjectName(QStringLiteral("declareIitButton"));
    declare->setExpand(true);
    column->addWidget(declare);
}

QString NormalIitBody::cellText(int row, int column) const
{
    if (!_table)
        return {};
    // A row or column outside the table gives an invalid index, whose data reads as an empty
    // string.
    return _table->model()->index(row, column).data().toString();
}

double NormalIitBody::deductionSubtotal(const IitEmployeeRow &row)
{
    const double sum = row.jbylaobxf + row.jbylbxf + row.sybxf + row.zfgjj;
    // Rounds to whole cents, which removes the remainder binary fractions leave: 0.1 + 0.2 adds up
    // to slightly more than 0.3, becomes 30 after scaling and rounding, and comes back as 0.3.
    return std::round(sum * 100) / 100;
}

int NormalIitBody::missingIdCount(const std::vector<IitEmployeeRow> &roster)
{
    int missing = 0;
    for (const IitEmployeeRow &row : roster) {
        // A number made only of spaces counts as missing, while any other text counts as present
        // whatever its length.
        if (row.zzhm.trimmed().isEmpty())
            ++missing;
    }
    return missing;
}
