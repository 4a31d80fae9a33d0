#pragma once

#include "widgets/mac_icons.h"

#include <QWidget>

#include <optional>

// The body of a section whose screen is not part of the program yet: its icon and title, quietly
// in the middle of the page.
class EmptySectionPage : public QWidget {
    Q_OBJECT
public:
    EmptySectionPage(const QString &title, std::optional<MacIcon> icon, QWidget *parent = nullptr);

    QString title() const { return _title; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _title;
    std::optional<MacIcon> _icon;
};
