#include "widgets/top_toast.h"

#include "widgets/app_theme.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The real banner with shorter durations, so the test waits in proportion; the margins leave
// room for a busy machine.
struct TopToastTest : ::testing::Test {
    static constexpr int kShown = 1000;
    static constexpr int kSlideUp = 22;

    QMainWindow window;

    void SetUp() override
    {
        AppTheme::light().apply();
        topToastTiming() = TopToastTiming{28, kSlideUp, kShown};
        window.resize(800, 600);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override
    {
        topToastTiming() = TopToastTiming{};
        if (TopToastBanner *banner = currentTopToast())
            delete banner;
    }
};

TEST_F(TopToastTest, BannerSlidesDownAcrossTheTopStaysAndRemovesItself)
{
    showTopToast(window.centralWidget() ? window.centralWidget() : &window, QStringLiteral("保存成功"));
    QPointer<TopToastBanner> banner = currentTopToast();
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->parentWidget(), &window);
    EXPECT_EQ(banner->message(), QStringLiteral("保存成功"));
    EXPECT_LT(banner->y(), 0); // starts above its place

    EXPECT_TRUE(QTest::qWaitFor([&] { return banner && banner->y() == 0; }, kShown));
    EXPECT_EQ(banner->width(), window.width());
    window.resize(900, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(banner->width(), 900);

    EXPECT_TRUE(QTest::qWaitFor([&] { return !banner; }, kShown + kSlideUp + 400));
    EXPECT_EQ(currentTopToast(), nullptr);
}

TEST_F(TopToastTest, NoContextShowsNothing)
{
    showTopToast(nullptr, QStringLiteral("网络异常，请检查网络后重试"));
    EXPECT_EQ(currentTopToast(), nullptr);
}

TEST_F(TopToastTest, NewMessageRemovesTheShownOneAtOnceAndStaysItsOwnFullTime)
{
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    showTopToast(&window, QStringLiteral("第一条"));
    QPointer<TopToastBanner> first = currentTopToast();
    QTest::qWait(kShown / 2);

    // The second's own time is far longer, so that only the end of the first's could cut it short,
    // however busy the machine.
    topToastTiming().shownMs = 60 * kShown;
    showTopToast(&window, QStringLiteral("第二条"));
    QPointer<TopToastBanner> second = currentTopToast();
    EXPECT_FALSE(first && first->isVisible());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->message(), QStringLiteral("第二条"));

    // Past the end of the first banner's time, the second is still fully shown.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sinceFirst.elapsed() > kShown + kSlideUp + 400; }, 10 * kShown));
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->isDismissing());
    EXPECT_EQ(currentTopToast(), second.data());
}

TEST_F(TopToastTest, BannerReplacedWhileSlidingUpNeverClearsTheNewerOne)
{
    topToastTiming().slideUpMs = 200;
    showTopToast(&window, QStringLiteral("旧消息"));
    QPointer<TopToastBanner> old = currentTopToast();
    ASSERT_TRUE(QTest::qWaitFor([&] { return old && old->isDismissing(); }, kShown + 1000));

    // The newer one stays far longer than the older one's slide, so that only that slide could end it.
    topToastTiming().shownMs = 60 * kShown;
    showTopToast(&window, QStringLiteral("新消息"));
    QPointer<TopToastBanner> newer = currentTopToast();
    EXPECT_FALSE(old && old->isVisible());

    EXPECT_TRUE(QTest::qWaitFor([&] { return !old; }, 5000));
    ASSERT_TRUE(newer);
    EXPECT_EQ(currentTopToast(), newer.data());
    EXPECT_TRUE(newer->isVisible());
    EXPECT_FALSE(newer->isDismissing());
}

TEST_F(TopToastTest, EmptyMessageStillShowsAndLongOneWrapsDownwards)
{
    showTopToast(&window, QString());
    QPointer<TopToastBanner> empty = currentTopToast();
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isVisible());
    const int oneLine = empty->height();

    showTopToast(&window, QString(60, QChar(0x6570)) + QStringLiteral("，请稍后重试"));
    QPointer<TopToastBanner> wrapped = currentTopToast();
    ASSERT_TRUE(wrapped);
    window.resize(320, 600);
    QCoreApplication::processEvents();
    EXPECT_GT(wrapped->height(), oneLine * 3 / 2);
    EXPECT_EQ(wrapped->width(), 320);
}

} // namespace
