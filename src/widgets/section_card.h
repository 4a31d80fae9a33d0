#pragma once

#include <QFrame>

class QLabel;
class QVBoxLayout;

// A full-width card with a bold title, a subtitle in the tertiary text colour and its content
// below; the settings and profile screens stack their sections in such cards.
class SectionCard : public QFrame {
    Q_OBJECT
public:
    SectionCard(const QString &title, const QString &subtitle, QWidget *parent = nullptr);

    // Where the section's content goes.
    QVBoxLayout *body() const { return _body; }
    QString title() const;

private:
    QLabel *_title;
    QVBoxLayout *_body;
};
