// The wheel over a form's controls, in the program as the root sets it up: without focus it scrolls
// the form; once the user clicked into a control it changes the control.

#include "support/test_server.h"
#include "theme/recording_window_channel.h"
#include "ui/orvane_app.h"
#include "util/preferences.h"
#include "util/secure_store.h"
#include "widgets/mac_choice_box.h"

#include <QDateEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Puts each of four input controls into a scrolling form and sends it the same wheel notch twice,
// first without focus and then with it, checking whether the form or the control moved. The
// fixture builds the application root beforehand, so the controls run under its setup. Each
// WheelCase pairs a factory with a reader that gives the value as text, which lets one loop
// compare controls of different types.
struct WheelCase {
    const char *name;
    std::function<QWidget *()> make;
    std::function<QString(QWidget *)> value;
};

// One notch of the wheel turned towards the user, over the middle of the widget.
void turnWheelDown(QWidget *widget)
{
    const QPointF local(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent wheel(local, widget->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Delivery is synchronous, so callers can read the result at once. A wheel event the control
    // ignores is passed on to its parents, which is how it reaches the scroll area.
    QCoreApplication::sendEvent(widget, &wheel);
}

class FormWheelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = std::make_unique<OrvaneApp>(
            AppConfig{AppFlavor::user, QStringLiteral("Orvane财务智能体"), server.baseUrl()},
            OrvaneAppStores{SecureStore::createInMemory(), Preferences::createInMemory(), dir.path(), &channel});
        home.reset(reinterpret_cast<QWidget *>(root->build(nullptr)));
    }

    void TearDown() override
    {
        // The widget goes before the root that built it; the server, folder and channel given to
        // the root outlive both.
        home.reset();
        root.reset();
    }

    TestServer server;
    QTemporaryDir dir;
    RecordingWindowChannel channel;
    std::unique_ptr<OrvaneApp> root;
    std::unique_ptr<QWidget> home;
};

TEST_F(FormWheelTest, ScrollsTheFormUntilTheControlHasFocus)
{
    const WheelCase cases[] = {
        {"drop-down",
         [] {
             auto *box = new MacChoiceBox;
             // The first entry becomes current, which leaves the downward notch a second one to
             // move to.
             box->addItems({QStringLiteral("小规模纳税人"), QStringLiteral("一般纳税人")});
             return box;
         },
         [](QWidget *w) { return static_cast<QComboBox *>(w)->currentText(); }},
        {"spin box",
         [] {
             auto *spin = new QSpinBox;
             spin->setRange(0, 100);
             // Starting mid-range leaves room for a step; at 0 a downward notch would change
             // nothing.
             spin->setValue(50);
             return spin;
         },
         [](QWidget *w) { return QString::number(static_cast<QSpinBox *>(w)->value()); }},
        {"date picker", [] { return new QDateEdit(QDate(2024, 5, 31)); },
         [](QWidget *w) { return static_cast<QDateEdit *>(w)->date().toString(Qt::ISODate); }},
        {"slider",
         [] {
             auto *slider = new QSlider(Qt::Horizontal);
             slider->setRange(0, 100);
             slider->setValue(50);
             return slider;
         },
         [](QWidget *w) { return QString::number(static_cast<QSlider *>(w)->value()); }},
    };
    for (const WheelCase &each : cases) {
        SCOPED_TRACE(each.name);
        QScrollArea area;
        // Needs no delete: the area takes over the form, and the form its layout and control, so
        // all go when the iteration ends.
        auto *form = new QWidget;
        auto *column = new QVBoxLayout(form);
        column->addSpacing(300);
        QWidget *control = each.make();
        column->addWidget(control);
        column->addSpacing(1200);
        // The layout must be filled by now, because the area sizes the form from its size hint
        // here. The spacings alone make 1500 pixels against a height of 500, so there is room to
        // scroll.
        area.setWidget(form);
        area.resize(400, 500);
        area.show();
        area.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
        control->clearFocus(); // the window's activation handed it the focus; the user has not
        ASSERT_FALSE(control->hasFocus());
        const QString before = each.value(control);
        // Under Qt::WheelFocus the first notch would itself focus the control, defeating the check
        // below.
        EXPECT_EQ(control->focusPolicy(), Qt::StrongFocus) << "the wheel gives no focus";

        turnWheelDown(control);
        EXPECT_EQ(each.value(control), before);
        EXPECT_GT(area.verticalScrollBar()->value(), 0) << "the form scrolled instead";

        control->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(control->hasFocus());
        // The first notch already moved the bar, so the second is measured from here, not from 0.
        const int scrolled = area.verticalScrollBar()->value();
        turnWheelDown(control);
        EXPECT_NE(each.value(control), before);
        EXPECT_EQ(area.verticalScrollBar()->value(), scrolled);
    }
}

} // namespace
