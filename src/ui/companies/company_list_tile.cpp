/*
 * Draws one company as a clickable row and reports clicks through the callbacks it was given. The
 * static functions turn a company into the two lines of small text; the constructor shows the
 * details at once and a placeholder for the passwords, which showCredentials later replaces. The
 * current state is held in _current, which drives both the chip and the painted background. The
 * row itself stores nothing and opens nothing: choosing, editing and removing are left to the
 * callbacks.
 */
#include "ui/companies/company_list_tile.h"

#include "widgets/app_theme.h"
#include "widgets/elided_label.h"
#include "widgets/mac_icon_button.h"
#include "widgets/status_chip.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

const QString kJoin = QStringLiteral("  ·  ");

QString prefixed(const QString &prefix, const QString &text)
{
    // A blank text gives an empty string without the prefix, so detailLine drops the whole part
    // instead of showing a lone "税号".
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? QString() : QString(prefix + trimmed);
}

} // namespace

QString CompanyListTile::detailLine(const CompanyItem &company)
{
    const QStringList parts = {
        prefixed(QStringLiteral("税号 "), company.taxId),
        company.packageLabel(),
        prefixed(QStringLiteral("法人 "), company.companyPerson),
        company.taxType.trimmed(),
        company.accountingStandard.trimmed(),
        company.companyIndustry.trimmed(),
        prefixed(QStringLiteral("启用 "), company.enablePeriodLabel()),
    };
    QStringList shown;
    for (const QString &part : parts) {
        // Empty parts are dropped before joining, so no separator is left dangling: with only a
        // tax id and a package, the line has two parts and one separator.
        if (!part.trimmed().isEmpty())
            shown.append(part);
    }
    return shown.join(kJoin);
}

QString CompanyListTile::credentialsLine(const CompanyItem &company)
{
    return QStringList{QStringLiteral("税局") + CompanyItem::filledLabel(company.taxLoginPassword),
                       QStringLiteral("个税") + CompanyItem::filledLabel(company.personalTaxPassword),
                       QStringLiteral("工商") + CompanyItem::filledLabel(company.businessLoginPassword)}
        .join(kJoin);
}

QString CompanyListTile::unreadCredentialsLine()
{
    return QStringList{QStringLiteral("税局…"), QStringLiteral("个税…"), QStringLiteral("工商…")}.join(kJoin);
}

CompanyListTile::CompanyListTile(const CompanyItem &company, bool current, Actions actions, QWidget *parent)
    : QWidget(parent), _company(company), _current(current), _actions(std::move(actions))
{
    setObjectName(QStringLiteral("companyTile"));
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(18, 12, 12, 12);
    row->setSpacing(12);

    auto *text = new QVBoxLayout;
    text->setSpacing(4);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    // Only a truly empty name gets the substitute; one made of spaces is shown as it is.
    const QString name = company.companyName.isEmpty() ? QStringLiteral("未命名企业") : company.companyName;
    _name = new ElidedLabel(name, 15, QFont::DemiBold, this);
    nameRow->addWidget(_name, 0);
    _chip = new StatusChip(QStringLiteral("当前"), StatusChipTone::neutral, true, this);
    _chip->setVisible(current);
    nameRow->addWidget(_chip, 0, Qt::AlignVCenter);
    // The stretch takes the spare width, which keeps the chip right beside the name.
    nameRow->addStretch(1);
    text->addLayout(nameRow);
    _detail = new ElidedLabel(detailLine(company), 13, QFont::Normal, this);
    _detail->setTone(ElidedLabel::Tone::secondary);
    text->addWidget(_detail);
    _credentials = new ElidedLabel(unreadCredentialsLine(), 12, QFont::Normal, this);
    _credentials->setTone(ElidedLabel::Tone::tertiary);
    text->addWidget(_credentials);
    row->addLayout(text, 1);

    _edit = new MacIconButton(MacIcon::pencil, 17, QStringLiteral("编辑"), this);
    _delete = new MacIconButton(MacIcon::trash, 17, QStringLiteral("删除"), this);
    // Calling an empty std::function throws, so each callback is tested first and a missing one
    // makes its button do nothing.
    connect(_edit, &QAbstractButton::clicked, this, [this] {
        if (_actions.edit)
            _actions.edit();
    });
    connect(_delete, &QAbstractButton::clicked, this, [this] {
        if (_actions.remove)
            _actions.remove();
    });
    row->addWidget(_edit, 0, Qt::AlignVCenter);
    row->addWidget(_delete, 0, Qt::AlignVCenter);
}

void CompanyListTile::showCredentials(const CompanyItem &withPasswords)
{
    _credentials->setText(credentialsLine(withPasswords));
}

void CompanyListTile::setCurrent(bool current)
{
    _current = current;
    _chip->setVisible(current);
    // The background is painted from _current, so a change needs a repaint; the chip alone would
    // leave the old fill.
    update();
}

QString CompanyListTile::nameText() const
{
    return _name->text();
}

QString CompanyListTile::detailText() const
{
    return _detail->text();
}

QString CompanyListTile::credentialsText() const
{
    return _credentials->text();
}

void CompanyListTile::paintEvent(QPaintEvent *)
{
    const MacPalette &colors = MacColors::of(this);
    QPainter painter(this);
    painter.fillRect(rect(), _current ? colors.controlFill : colors.surface);
}

void CompanyListTile::mousePressEvent(QMouseEvent *event)
{
    // Taking the press makes the release come here.
    event->accept();
}

void CompanyListTile::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // A click counts only when the left button is released inside the row, so dragging off before
    // letting go cancels it. The callback comes last, and nothing of the tile is used after it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _actions.choose)
        _actions.choose();
}
