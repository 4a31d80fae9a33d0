/*
 * Uses MacTextField as a person would, typing into its inner line edit and clicking its eye
 * button, then compares the stored text with what is displayed. It also checks the caption's
 * spacing and that a disabled field refuses input. Fields are shown before they are clicked or
 * measured.
 */
#include "widgets/mac_text_field.h"

#include "widgets/app_theme.h"
#include "widgets/mac_icon_button.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct MacTextFieldTest : ::testing::Test {
    // Runs before each test body, so the fields made there start out in the light theme.
    void SetUp() override { AppTheme::light().apply(); }
};

TEST_F(MacTextFieldTest, PasswordStartsHiddenAndTheEyeShowsItUntilTheUserHidesItAgain)
{
    MacTextField field;
    field.setLabel(QStringLiteral("密码"));
    field.setHint(QStringLiteral("请输入密码"));
    field.setPassword(true);
    field.resize(320, field.sizeHint().height());
    field.show();
    QTest::keyClicks(field.lineEdit(), QStringLiteral("s3cret"));

    EXPECT_EQ(field.text(), QStringLiteral("s3cret"));
    EXPECT_EQ(field.lineEdit()->echoMode(), QLineEdit::Password);
    // One bullet for each of the six characters typed, while text() still returns the real ones.
    EXPECT_EQ(field.lineEdit()->displayText(), QString(6, QChar(0x2022)));
    ASSERT_NE(field.visibilityToggle(), nullptr);
    EXPECT_EQ(field.visibilityToggle()->toolTip(), QStringLiteral("显示密码"));

    QTest::mouseClick(field.visibilityToggle(), Qt::LeftButton);
    EXPECT_EQ(field.lineEdit()->displayText(), QStringLiteral("s3cret"));
    EXPECT_EQ(field.visibilityToggle()->toolTip(), QStringLiteral("隐藏密码"));

    // The screen rebuilds with the same description: the text the user chose to see stays visible.
    field.setPassword(true);
    EXPECT_FALSE(field.isObscured());

    QTest::mouseClick(field.visibilityToggle(), Qt::LeftButton);
    EXPECT_EQ(field.lineEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(field.visibilityToggle()->toolTip(), QStringLiteral("显示密码"));
}

TEST_F(MacTextFieldTest, SwitchingPasswordOffShowsTheTextAndOnHidesItAgain)
{
    MacTextField field;
    field.setPassword(true);
    field.setText(QStringLiteral("abc"));
    field.show();

    field.setPassword(false);
    EXPECT_EQ(field.lineEdit()->displayText(), QStringLiteral("abc"));
    // The toggle may be missing or merely hidden, so the pointer is checked first.
    EXPECT_FALSE(field.visibilityToggle() && field.visibilityToggle()->isVisible());

    field.setPassword(true);
    // Switching from off to on hides the text afresh, unlike repeating true, which keeps the
    // user's choice.
    EXPECT_TRUE(field.isObscured());
    EXPECT_NE(field.lineEdit()->displayText(), QStringLiteral("abc"));
    EXPECT_TRUE(field.visibilityToggle()->isVisible());
}

TEST_F(MacTextFieldTest, CaptionSitsSixPixelsAboveTheFieldAndWithoutItThereIsNoGap)
{
    MacTextField labelled;
    labelled.setLabel(QStringLiteral("手机号"));
    MacTextField bare;
    for (MacTextField *field : {&labelled, &bare}) {
        field->resize(300, field->sizeHint().height());
        field->show();
    }
    QCoreApplication::processEvents();

    auto *caption = labelled.findChild<QLabel *>();
    ASSERT_NE(caption, nullptr);
    EXPECT_TRUE(caption->isVisible());
    EXPECT_EQ(caption->text(), QStringLiteral("手机号"));
    // The bottom of a QRect is its last row, so 1 is added to reach the first row below: a caption
    // at 0 that is 16 high ends at 15, and the gap counts from 16.
    EXPECT_EQ(labelled.lineEdit()->y(), caption->geometry().bottom() + 1 + MacTextField::kLabelGap);
    EXPECT_EQ(bare.lineEdit()->y(), 0);
    EXPECT_EQ(bare.height(), bare.lineEdit()->height());
}

TEST_F(MacTextFieldTest, DisabledFieldCanNeitherTakeFocusNorBeEdited)
{
    MacTextField field;
    field.setText(QStringLiteral("13800000000"));
    field.setEnabled(false);
    field.show();

    QTest::mouseClick(field.lineEdit(), Qt::LeftButton);
    // The keys go straight to the line edit, focused or not, so the unchanged text shows that the
    // disabled field itself ignores them.
    QTest::keyClicks(field.lineEdit(), QStringLiteral("9"));

    EXPECT_FALSE(field.lineEdit()->hasFocus());
    EXPECT_EQ(field.text(), QStringLiteral("13800000000"));
}

} // namespace
