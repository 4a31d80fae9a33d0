#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QTimer;
class QVariantAnimation;

// How long a banner slides and stays; tests shorten it.
struct TopToastTiming {
    int slideDownMs = 280;
    int slideUpMs = 220;
    int shownMs = 3000;
};
TopToastTiming &topToastTiming();

// Tells the user the outcome of an action: a banner across the top of the context's window that
// slides down, stays three seconds and slides up. One banner at a time: a new message removes
// the one shown at once. Without a context nothing is shown.
void showTopToast(QWidget *context, const QString &message);

// The banner on screen now, or nullptr.
class TopToastBanner;
TopToastBanner *currentTopToast();

class TopToastBanner : public QWidget {
    Q_OBJECT
public:
    TopToastBanner(QWidget *overlay, const QString &message);
    ~TopToastBanner() override;

    QString message() const;
    bool isDismissing() const { return _dismissing; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutInOverlay();
    void dismiss();
    void remove();

    QLabel *_message;
    QTimer *_timer;
    QVariantAnimation *_slide;
    bool _dismissing = false;
};
