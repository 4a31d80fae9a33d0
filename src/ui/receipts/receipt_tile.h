#pragma once

#include "models/local_bank_receipt.h"

#include <QWidget>

#include <functional>

class ElidedLabel;
class MacIconButton;
class QMenu;

// One archived bank receipt: its name, period, remark and archiving time. A press opens the file;
// the menu at its end opens, shows in the file manager, edits or deletes it.
class ReceiptTile : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> open;
        std::function<void()> reveal;
        std::function<void()> edit;
        std::function<void()> remove;
    };

    ReceiptTile(const LocalBankReceipt &receipt, Actions actions, QWidget *parent = nullptr);

    // "期间 …", the remark when it says more than the file name, and "归档于 …".
    static QString subtitle(const LocalBankReceipt &receipt);
    // A stored local time "2025-03-04T10:20:30.123" as "2025-03-04 10:20"; shorter text unchanged.
    static QString archivedTime(const QString &createdAt);

    const LocalBankReceipt &receipt() const { return _receipt; }
    QString titleText() const;
    QString subtitleText() const;
    MacIconButton *menuButton() const { return _menuButton; }
    QMenu *menu() const { return _menu; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    LocalBankReceipt _receipt;
    Actions _actions;
    ElidedLabel *_title;
    ElidedLabel *_subtitle;
    MacIconButton *_menuButton;
    QMenu *_menu;
};
