/*
 * Draws the number bar once from its inputs. Whether a number is bound selects the text and the
 * caption of the second button, while two separate flags decide which buttons receive their
 * action. Nothing is updated in place, so a changed status needs a new bar.
 */
#include "ui/declare/xphone_status_bar.h"

#include "widgets/mac_button.h"
#include "widgets/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

XphoneStatusBar::XphoneStatusBar(const XphoneStatusBarInputs &inputs, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("xphoneStatusBar"));
    const bool bound = isBound(inputs.status);
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(16, 10, 12, 10);
    line->setSpacing(8);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(plainLabel(QStringLiteral("办税小号（仅企税）"), "declareSubheading", this));
    // The status is dereferenced only in the bound branch, where isBound() has shown that it
    // exists.
    _status = bound ? wrappedLabel(QStringLiteral("已绑定：") + inputs.status->xphone
                                       + QStringLiteral("。企税申报前可点「初始化通道」。个税只需企业管理中的个税申报密码。"),
                                   "declareValue", this)
                    : wrappedLabel(QStringLiteral("企税需绑定办税小号；个税申报不需要小号，填好个税申报密码即可。"),
                                   "declareNote", this);
    texts->addWidget(_status);
    line->addLayout(texts, 1);
    _initialise = new MacButton(QStringLiteral("初始化通道"), MacButtonStyle::surface, this);
    // Has its own flag, so this button can be without an action while the other still opens the
    // dialog.
    if (inputs.initialisationAllowed)
        _initialise->setOnPressed(inputs.initialise);
    line->addWidget(_initialise);
    _open = new MacButton(bound ? QStringLiteral("查看 / 发送") : QStringLiteral("绑定小号"), MacButtonStyle::primary, this);
    if (inputs.actionsAllowed)
        _open->setOnPressed(inputs.open);
    line->addWidget(_open);
}

bool XphoneStatusBar::isBound(const std::optional<DeclareXphoneStatus> &status)
{
    // The flag alone is not enough. A bound status with an empty number counts as unbound, the
    // same case in which the dialog's bootstrap() allocates one.
    return status && status->bound && !status->xphone.isEmpty();
}

QString XphoneStatusBar::statusText() const
{
    return _status->text();
}
