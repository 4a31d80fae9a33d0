#pragma once

#include "models/company_item.h"

#include <QWidget>

#include <functional>

class ElidedLabel;
class MacIconButton;
class StatusChip;

// One company of the list: name (with "当前" on the current company), its details, whether each
// password is filled (told later, the passwords being read after the list shows), and the edit and
// delete buttons. A click anywhere else chooses the company.
class CompanyListTile : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> choose;
        std::function<void()> edit;
        std::function<void()> remove;
    };

    CompanyListTile(const CompanyItem &company, bool current, Actions actions, QWidget *parent = nullptr);

    // "税号 …  ·  正常申报套餐  ·  法人 …", each part left out when empty (the package never is).
    static QString detailLine(const CompanyItem &company);
    // "税局已填  ·  个税未填  ·  工商未填": never the passwords themselves.
    static QString credentialsLine(const CompanyItem &company);
    // The same line while the passwords are still being read: "税局…  ·  个税…  ·  工商…".
    static QString unreadCredentialsLine();

    const CompanyItem &company() const { return _company; }
    bool isCurrent() const { return _current; }
    // The row's company with its passwords, read after the row was built; the tile keeps only the
    // line.
    void showCredentials(const CompanyItem &withPasswords);
    // The session's company changed: only the chip and the fill follow.
    void setCurrent(bool current);
    QString nameText() const;
    QString detailText() const;
    QString credentialsText() const;
    StatusChip *currentChip() const { return _chip; }
    MacIconButton *editButton() const { return _edit; }
    MacIconButton *deleteButton() const { return _delete; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(class QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    CompanyItem _company;
    bool _current;
    Actions _actions;
    ElidedLabel *_name;
    StatusChip *_chip;
    ElidedLabel *_detail;
    ElidedLabel *_credentials;
    MacIconButton *_edit;
    MacIconButton *_delete;
};
