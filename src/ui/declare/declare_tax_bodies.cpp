/*
 * Builds the two enterprise-tax bodies from an inputs struct, entirely in their constructors, so
 * changed inputs need a new body. Both stack the company's facts, a note and the declare button in
 * one column; the body with income adds a row for each statement type between note and button. A
 * blocked note swaps the note's text and the button's caption together, while the action given in
 * the inputs is passed on to the button as it is.
 */
#include "ui/declare/declare_tax_bodies.h"

#include "ui/declare/declare_report_types.h"
#include "ui/declare/declare_section.h"
#include "widgets/elided_label.h"
#include "widgets/mac_button.h"
#include "widgets/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// A missing note and one made only of spaces both come back empty and count as not blocked. The
// note label and the button caption rely on this same test, so they cannot disagree.
QString blockedText(const std::optional<QString> &note)
{
    return note ? note->trimmed() : QString();
}

// The danger-coloured blocked note, or the body's own note in the tertiary colour.
QLabel *taxBodyNote(const std::optional<QString> &blocked, const QString &otherwise, QWidget *parent)
{
    const QString note = blockedText(blocked);
    return note.isEmpty() ? wrappedLabel(otherwise, "declareNote", parent) : wrappedLabel(note, "declareDanger", parent);
}

// The blocked note changes the caption only. Whether the button has something to run depends on
// the action, so a caller that wants it disabled passes an empty one.
MacButton *taxDeclareButton(const std::optional<QString> &blocked, const QString &caption,
                            const DeclareBodyAction &action, QWidget *parent)
{
    const bool isBlocked = !blockedText(blocked).isEmpty();
    auto *button = new MacButton(isBlocked ? QStringLiteral("本属期不可申报企税") : caption, MacButtonStyle::primary, parent);
    button->setObjectName(QStringLiteral("declareTaxButton"));
    button->setExpand(true);
    button->setOnPressed(action);
    return button;
}

} // namespace

ZeroTaxBody::ZeroTaxBody(const ZeroTaxBodyInputs &inputs, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("zeroTaxBody"));
    QVBoxLayout *column = declareColumn(this, 8);
    const CompanyItem &c = inputs.company;
    column->addWidget(declareKeyValueRow(QStringLiteral("企业"), c.companyName, this));
    column->addWidget(declareKeyValueRow(QStringLiteral("税号"), c.taxId, this));
    // An empty taxpayer type is shown as a dash, so the row keeps its place.
    column->addWidget(declareKeyValueRow(QStringLiteral("纳税人类型"),
                                         c.taxType.isEmpty() ? QStringLiteral("—") : c.taxType, this));
    column->addWidget(declareKeyValueRow(QStringLiteral("申报属期"), inputs.period, this));
    column->addWidget(taxBodyNote(inputs.blockedNote,
                                  QStringLiteral("零申报无需上传财务报表；将自动完成账号校验与清册申报。"), this));
    _declare = taxDeclareButton(inputs.blockedNote, QStringLiteral("一键申报"), inputs.declare, this);
    column->addSpacing(4);
    column->addWidget(_declare);
}

// The row takes both actions by value and moves them into its buttons. It does not know its
// statement type; the caller binds that into the actions beforehand.
ReportRow::ReportRow(const QString &title, const std::optional<DeclareReportFile> &file, DeclareBodyAction upload,
                     DeclareBodyAction clear, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("declareReportRow"));
    // The path decides, not the name: an entry with a file name but a blank path is shown as not
    // uploaded and offers "上传" instead of "更换".
    const bool registered = file && !file->filePath.trimmed().isEmpty();
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(12, 8, 10, 8);
    line->setSpacing(8);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(plainLabel(title, "declareReportTitle", this));
    _file = new ElidedLabel(registered ? file->fileName : QStringLiteral("未上传"), 12, QFont::Normal, this);
    _file->setTone(registered ? ElidedLabel::Tone::secondary : ElidedLabel::Tone::tertiary);
    texts->addWidget(_file);
    line->addLayout(texts, 1);
    // Without a stored file there is nothing to clear, so no button is made, the clear action is
    // dropped and clearButton() returns null.
    if (registered) {
        _clear = new MacButton(QStringLiteral("清除"), MacButtonStyle::plain, this);
        _clear->setOnPressed(std::move(clear));
        line->addWidget(_clear);
    }
    _upload = new MacButton(registered ? QStringLiteral("更换") : QStringLiteral("上传"), MacButtonStyle::secondary, this);
    _upload->setOnPressed(std::move(upload));
    line->addWidget(_upload);
}

QString ReportRow::fileText() const
{
    return _file->text();
}

NormalTaxBody::NormalTaxBody(const NormalTaxBodyInputs &inputs, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("normalTaxBody"));
    QVBoxLayout *column = declareColumn(this, 8);
    column->addWidget(declareKeyValueRow(QStringLiteral("企业"), inputs.company.companyName, this));
    column->addWidget(declareKeyValueRow(QStringLiteral("申报属期"), inputs.period, this));
    column->addWidget(taxBodyNote(inputs.blockedNote,
                                  QStringLiteral("一键申报将从本地账本现场计算利润表/资产负债表/现金流量表并提交（无需先导出上传）。"
                                                 "下方上传 Excel 仅为可选兜底。"),
                                  this));
    // Going through the shared list gives the rows its order, whatever the order of the map's
    // keys.
    for (const QString &type : declare_report_types::all()) {
        std::optional<DeclareReportFile> file;
        // Asks contains() first, since value() would return a default-made entry for a missing key
        // and the row could not be told that there is none.
        if (inputs.reportFiles.contains(type))
            file = inputs.reportFiles.value(type);
        // These stay empty when the matching input action is empty. Wrapping an empty
        // std::function in a lambda would give a non-empty one, so the button would seem to have
        // an action and pressing it would throw. The lambdas copy the action and the type because
        // they outlive this constructor and its inputs.
        DeclareBodyAction upload, clear;
        if (inputs.upload)
            upload = [action = inputs.upload, type] { action(type); };
        if (inputs.clear)
            clear = [action = inputs.clear, type] { action(type); };
        auto *row = new ReportRow(declareReportDisplayName(type) + QStringLiteral("（可选）"), file,
                                  std::move(upload), std::move(clear), this);
        // Kept by type for reportRow(), which returns null for a type that has no row.
        _rows.insert(type, row);
        column->addWidget(row);
    }
    _declare = taxDeclareButton(inputs.blockedNote, QStringLiteral("从账本一键申报"), inputs.declare, this);
    column->addSpacing(4);
    column->addWidget(_declare);
}
