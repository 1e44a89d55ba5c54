// Where a window opens: centred over the window it was opened from (its parent's window, else
// the active window, else the screen), frames counted as a window manager draws them, and
// moved only as far as it must to lie wholly on the screen. A window its code placed, or one
// shown again, stays where it was.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <memory>
#include <optional>

#include "support/modal_window.h"
#include "ui/ui_test_support.h"
#include "ui/window_fit.h"

namespace tova::ui {
namespace {

// A window's rectangle with the frame a window manager adds (none offscreen: the allowance).
QRect framed(const QWidget& w) { return w.geometry().marginsAdded(kFrameAllowance); }

// A kit window of a fixed size.
std::unique_ptr<Dialog> windowOfSize(QSize size, QWidget* parent) {
    auto window = std::make_unique<Dialog>(parent);
    window->setWindowTitle("Placed");
    auto* layout = new QVBoxLayout(window.get());
    layout->addWidget(new QLabel("A field", window.get()));
    window->resize(size);
    return window;
}

// Along one axis of the screen: centred over the opener, or flush with the screen's start or end.
enum class Along { Centred, AtStart, AtEnd };

void expectAlong(Along along, int start, int end, int centre, int freeStart, int freeEnd, const char* axis) {
    SCOPED_TRACE(axis);
    switch (along) {
    case Along::Centred: EXPECT_NEAR((start + end) / 2, centre, 1); break;
    case Along::AtStart: EXPECT_EQ(start, freeStart); break;
    case Along::AtEnd: EXPECT_EQ(end, freeEnd); break;
    }
    EXPECT_GE(start, freeStart);
    EXPECT_LE(end, freeEnd);
}

TEST(WindowPlace, AWindowOpensCentredOverItsOpenerAndMovesOnlyToFitTheScreen) {
    testing::app();
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_GE(free.width(), 800);
    ASSERT_GE(free.height(), 600);
    struct Case {
        const char* what;
        std::optional<QRect> opener;   // the parent window's place; none: no parent
        QSize size;
        Along x, y;
    };
    const int right = free.right(), bottom = free.bottom();
    const Case cases[] = {
        {"over a window in the middle", QRect(200, 150, 400, 300), {200, 100}, Along::Centred, Along::Centred},
        {"larger than its opener", QRect(300, 250, 160, 90), {420, 260}, Along::Centred, Along::Centred},
        {"over a window at the right edge", QRect(right - 194, 200, 190, 140), {300, 200}, Along::AtEnd, Along::Centred},
        {"over a window at the bottom edge", QRect(200, bottom - 144, 300, 140), {200, 300}, Along::Centred, Along::AtEnd},
        {"over a window at the top left", QRect(free.left() + 5, free.top() + 25, 120, 80), {400, 300}, Along::AtStart,
         Along::AtStart},
        {"with no window to open over", std::nullopt, {300, 200}, Along::Centred, Along::Centred},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<QWidget> opener;
        QRect over = free;
        if (c.opener) {
            opener = std::make_unique<QWidget>();
            opener->setGeometry(*c.opener);
            opener->show();
            over = framed(*opener);
        }
        auto window = windowOfSize(c.size, opener.get());
        window->show();
        ASSERT_EQ(window->size(), c.size);
        const QRect at = framed(*window);
        expectAlong(c.x, at.left(), at.right(), (over.left() + over.right()) / 2, free.left(), free.right(), "across");
        expectAlong(c.y, at.top(), at.bottom(), (over.top() + over.bottom()) / 2, free.top(), free.bottom(), "down");
    }
}

// A window opened from one without being its child opens over the one the clerk works in.
TEST(WindowPlace, AWindowWithoutAParentOpensOverTheActiveWindow) {
    testing::app();
    QWidget working;
    working.setGeometry(60, 80, 300, 200);
    working.show();
    ASSERT_TRUE(test::activate(&working));
    auto window = windowOfSize({200, 120}, nullptr);
    window->show();
    EXPECT_NEAR(framed(*window).center().x(), framed(working).center().x(), 1);
    EXPECT_NEAR(framed(*window).center().y(), framed(working).center().y(), 1);
}

// A window its code put somewhere keeps that place; shown again, a window stays where it was
// (where the clerk moved it), only kept on the screen.
TEST(WindowPlace, AWindowPlacedOrShownAgainKeepsItsPlace) {
    testing::app();
    QWidget opener;
    opener.setGeometry(200, 150, 400, 300);
    opener.show();
    auto placed = windowOfSize({200, 100}, &opener);
    placed->move(30, 60);
    placed->show();
    EXPECT_EQ(placed->pos(), QPoint(30, 60));

    auto again = windowOfSize({200, 100}, &opener);
    again->show();
    again->hide();
    again->move(40, 70);
    again->show();
    EXPECT_EQ(again->pos(), QPoint(40, 70));
}

}  // namespace
}  // namespace tova::ui
