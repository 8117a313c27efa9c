// HUD notices: the plate's size around its text, the placement of a text change before and
// after centring, the stacking after a reset, the fading and its timer, and the manager's rules
// (nine at most, faded notices dropped, muted shows nothing, only the window that starts a live
// resize loses its HUD), the HUD window covering only its notices (a clear window over the
// whole parent is drawn black where no compositing manager runs) and a notice's change
// repainting only where it was and where it is.

#include "ProjectControllerUI/VKTHudManager.h"

#include "Platform/AppKit/AnimationContext.h"
#include "ProjectControllerUI/VKTHudLayer.h"
#include "ProjectControllerUI/VKTHudWindow.h"
#include "ProjectControllerUI/VKTWindow.h"

#include "TestSupport/TavrelTest.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cstdlib>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

class Hud : public ::testing::Test
{
protected:
    Hud()
    {
        Platform::AnimationContext::setDurationScale(0);
        window.setGeometry(100, 100, 500, 400);
        window.makeKeyAndOrderFront();
    }
    ~Hud() override
    {
        window.closeWindow();
        Platform::AnimationContext::setDurationScale(1);
    }

    static Platform::Size textBox(const QString &text)
    {
        const QSizeF drawn = QFontMetricsF(VKTHudLayer::textFont()).size(Qt::TextSingleLine, text);
        return { drawn.width() + 2, drawn.height() + 2 };
    }

    VKTWindow window;
};

TEST_F(Hud, PlateIsTwentyWiderAndTenHigherThanItsTextBox)
{
    VKTHudLayer hud(u"Undo: Typing"_s, 1.0);
    const Platform::Size text = textBox(u"Undo: Typing"_s);
    EXPECT_DOUBLE_EQ(hud.frame().size.width, text.width + 20);
    EXPECT_DOUBLE_EQ(hud.frame().size.height, text.height + 10);
    EXPECT_DOUBLE_EQ(hud.hudview().frame().size.width, text.width + 20);
    // The text centred on the plate.
    EXPECT_DOUBLE_EQ(hud.textFrame().origin.x, 10);
    EXPECT_DOUBLE_EQ(hud.textFrame().origin.y, 5);
    // Placed inside the 400 × 100 box it starts as.
    EXPECT_DOUBLE_EQ(hud.frame().origin.x, (400 - hud.frame().size.width) * 0.5);
    EXPECT_DOUBLE_EQ(hud.frame().origin.y,
                     (100 - hud.frame().size.height) * static_cast<double>(0.16f));
    EXPECT_DOUBLE_EQ(hud.opacity(), VKTHudLayer::initialOpacity);
    EXPECT_TRUE(hud.hasHudTimer());
}

TEST_F(Hud, TextChangesKeepTheNoticeCentred)
{
    VKTHudLayer hud(u"Short"_s, 1.0);
    const Platform::Rect before = hud.frame();
    hud.setText(u"Short"_s);
    EXPECT_EQ(hud.frame(), before) << "an equal text changes nothing";

    // Before centring: on its previous frame.
    hud.setText(u"A somewhat longer text"_s);
    EXPECT_DOUBLE_EQ(hud.frame().origin.x + hud.frame().size.width / 2,
                     before.origin.x + before.size.width / 2);

    // After centring: in the parent's width.
    hud.centerOn(1000);
    hud.setText(u"Another text"_s);
    EXPECT_DOUBLE_EQ(hud.frame().origin.x, (1000 - hud.frame().size.width) * 0.5);
}

TEST_F(Hud, NoticesStackDownwardsAfterAReset)
{
    VKTHudWindow hudWindow(&window);
    EXPECT_EQ(VKTHudWindow::scrollLayerName, u"hudscroller"_s);
    EXPECT_EQ(hudWindow.scrollLayerFrame().size, Platform::Size(500, 400));
    EXPECT_TRUE(hudWindow.ignoresMouseEvents());
    EXPECT_FALSE(hudWindow.canBecomeKeyWindow());

    auto *first = new VKTHudLayer(u"Undo: Typing"_s, 1.0);
    auto *second = new VKTHudLayer(u"Redo: Typing"_s, 1.0);
    hudWindow.resetContentview();
    hudWindow.addFirstHud(first);
    const double h = first->frame().size.height;
    EXPECT_DOUBLE_EQ(first->frame().origin.y, -1);
    EXPECT_DOUBLE_EQ(hudWindow.contentsRect().size.height, 1 + h + 10);
    EXPECT_DOUBLE_EQ(first->frame().origin.x, (500 - first->frame().size.width) * 0.5);
    EXPECT_DOUBLE_EQ(hudWindow.scrollPosition().y, -(1 + h + 10));

    hudWindow.addHud(second);
    EXPECT_DOUBLE_EQ(second->frame().origin.y, -(1 + h + 10));
    EXPECT_EQ(hudWindow.huds(), QList<VKTHudLayer *>({ first, second }));
    // Painted top-left: the newer one below the older, the newest just above the bottom edge.
    const QRectF older = hudWindow.widgetRectOfHud(first);
    const QRectF newer = hudWindow.widgetRectOfHud(second);
    EXPECT_DOUBLE_EQ(newer.top() - older.bottom(), 10);
    EXPECT_DOUBLE_EQ(400 - newer.bottom(), h + 10);

    hudWindow.resetContentview();
    EXPECT_EQ(hudWindow.contentsRect(), Platform::Rect(0, 0, 1, 1));
    EXPECT_DOUBLE_EQ(hudWindow.scrollPosition().y, 0);
}

TEST_F(Hud, FadesInAndOutAndAnEarlyFadeOutStopsTheTimer)
{
    VKTHudLayer hud(u"Undo: Typing"_s, 1.0);
    hud.fadeIn();
    EXPECT_DOUBLE_EQ(hud.opacity(), 1.0);
    hud.fadeOut();
    EXPECT_DOUBLE_EQ(hud.opacity(), 0.0);
    EXPECT_FALSE(hud.hasHudTimer());
}

TEST_F(Hud, TheTimerFadesTheNoticeOut)
{
    auto hud = std::make_unique<VKTHudLayer>(u"Undo: Typing"_s, 1.0);
    hud->fadeIn();
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return hud->opacity() == 0.0; },
                                               std::chrono::seconds(5)));
    EXPECT_FALSE(hud->hasHudTimer());
}

TEST_F(Hud, ManagerKeepsNineAtMost)
{
    VKTHudManager manager;
    for (int index = 0; index < 10; ++index)
        manager.showHudWithText(u"Undo: %1"_s.arg(index), &window);
    ASSERT_NE(window.hudWindow(), nullptr);
    EXPECT_EQ(window.childWindows(), QList<Platform::Window *>({ window.hudWindow() }));
    const QList<VKTHudLayer *> shown = manager.container();
    ASSERT_EQ(shown.size(), 9);
    EXPECT_EQ(shown.first()->text(), u"Undo: 1"_s);
    EXPECT_EQ(shown.last()->text(), u"Undo: 9"_s);
    EXPECT_EQ(window.hudWindow()->huds(), shown);
    EXPECT_EQ(manager.currentParentWindow(), &window);

    // The notices leave the screen with their window.
    ASSERT_TRUE(window.hudWindow()->isVisible());
    window.closeWindow();
    EXPECT_FALSE(window.hudWindow()->isVisible());
}

TEST_F(Hud, ManagerDropsFadedNoticesAndShowsNothingWhileMuted)
{
    VKTHudManager manager;
    manager.showHudWithText(u"Undo: A"_s, &window);
    manager.showHudWithText(u"Undo: B"_s, &window);
    manager.container().first()->fadeOut();
    manager.showHudWithText(u"Undo: C"_s, &window);
    QStringList texts;
    for (VKTHudLayer *hud : manager.container())
        texts << hud->text();
    EXPECT_EQ(texts, QStringList({ u"Undo: B"_s, u"Undo: C"_s }));

    manager.setMute(true);
    manager.showHudWithText(u"Undo: D"_s, &window);
    EXPECT_EQ(manager.container().size(), 2);
    manager.showHudWithText(u"Undo: E"_s, nullptr);
    EXPECT_EQ(manager.container().size(), 2);
}

TEST_F(Hud, ResizingOneWindowLeavesTheOtherWindowsHudAlone)
{
    VKTWindow other;
    other.setGeometry(700, 100, 300, 300);
    other.makeKeyAndOrderFront();
    VKTHudManager manager;
    manager.showHudWithText(u"Undo: A"_s, &window);
    manager.showHudWithText(u"Undo: B"_s, &other);
    QPointer<VKTHudWindow> hudOfWindow = window.hudWindow();
    QPointer<VKTHudWindow> hudOfOther = other.hudWindow();
    ASSERT_TRUE(hudOfWindow && hudOfOther);

    // The window resizing is not the one messages were last shown on.
    window.resize(520, 400);
    EXPECT_EQ(window.hudWindow(), nullptr);
    EXPECT_TRUE(window.childWindows().isEmpty());
    EXPECT_EQ(other.hudWindow(), hudOfOther.data());
    EXPECT_EQ(manager.currentParentWindow(), &other);
    ASSERT_EQ(manager.container().size(), 1);
    EXPECT_EQ(manager.container().first()->text(), u"Undo: B"_s);

    // The next message there makes a new HUD window.
    manager.showHudWithText(u"Undo: C"_s, &window);
    EXPECT_NE(window.hudWindow(), nullptr);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return hudOfWindow.isNull(); }));
    other.closeWindow();
}

TEST_F(Hud, TheHudWindowCoversOnlyTheNoticesShowing)
{
    VKTHudManager manager;
    manager.showHudWithText(u"Undo: Change Document Name"_s, &window);
    QPointer<VKTHudWindow> hudWindow = window.hudWindow();
    ASSERT_TRUE(hudWindow);
    ASSERT_EQ(manager.container().size(), 1);
    VKTHudLayer *first = manager.container().first();
    EXPECT_TRUE(hudWindow->isVisible());
    EXPECT_EQ(hudWindow->mask(), QRegion(hudWindow->widgetRectOfHud(first).toAlignedRect()));

    manager.showHudWithText(u"Redo: Change Document Name"_s, &window);
    ASSERT_EQ(manager.container().size(), 2);
    VKTHudLayer *second = manager.container().last();
    EXPECT_EQ(hudWindow->mask(),
              QRegion(hudWindow->widgetRectOfHud(first).toAlignedRect())
                  + QRegion(hudWindow->widgetRectOfHud(second).toAlignedRect()));
    EXPECT_FALSE(hudWindow->mask().contains(QPoint(0, 0))) << "the parent's corner stays visible";

    // Once every notice has faded the window is gone from the screen, and the next notice
    // brings it back.
    first->fadeOut();
    second->fadeOut();
    EXPECT_FALSE(hudWindow->isVisible());
    manager.showHudWithText(u"Undo: Typing"_s, &window);
    EXPECT_TRUE(hudWindow->isVisible());
    EXPECT_FALSE(hudWindow->mask().isEmpty());
}

// Collects the regions painted in the watched widget.
class PaintedRegion : public QObject
{
public:
    explicit PaintedRegion(QWidget *widget) { widget->installEventFilter(this); }
    QRegion painted;
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent *>(event)->region();
            ++paints;
        }
        return false;
    }
};

TEST_F(Hud, AFadeStepRepaintsOnlyItsOwnNotice)
{
    VKTHudManager manager;
    manager.showHudWithText(u"Undo: Change Document Name"_s, &window);
    manager.showHudWithText(u"Redo: Change Document Name"_s, &window);
    QPointer<VKTHudWindow> hudWindow = window.hudWindow();
    ASSERT_TRUE(hudWindow);
    ASSERT_EQ(manager.container().size(), 2);
    VKTHudLayer *first = manager.container().first();
    VKTHudLayer *second = manager.container().last();
    const QRect firstRect = hudWindow->widgetRectOfHud(first).toAlignedRect();
    const QRect secondRect = hudWindow->widgetRectOfHud(second).toAlignedRect();
    ASSERT_FALSE(firstRect.intersects(secondRect));
    PaintedRegion region(hudWindow);
    // The paints of the notices' arrival first.
    hudWindow->repaint();
    QCoreApplication::processEvents();
    region.painted = {};
    region.paints = 0;

    second->setOpacity(0.5);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return region.paints > 0; }));
    // contains() would only say that they overlap.
    EXPECT_TRUE((QRegion(secondRect) - region.painted).isEmpty())
        << "the fading notice is painted again";
    EXPECT_FALSE(region.painted.intersects(firstRect)) << "the other notice is left as it was";
}

// A notice's change repaints where it is now and what of its old place the window still shows
// (the window's mask drops the rest), and leaves the other notice alone.
TEST_F(Hud, AChangedNoticeRepaintsWhereItWasAndWhereItIs)
{
    struct Case
    {
        const char *name;
        std::function<void(VKTHudLayer *)> change;
    };
    const Case cases[] = {
        { "faded out", [](VKTHudLayer *hud) { hud->setOpacity(0); } },
        { "removed", [](VKTHudLayer *hud) { hud->removeFromSuperlayer(); } },
        { "longer text",
          [](VKTHudLayer *hud) { hud->setText(u"Redo: Change Document Name and Its Notes"_s); } },
        { "moved down",
          [](VKTHudLayer *hud) { hud->setVerticalPosition(hud->frame().origin.y - 30); } },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        VKTWindow parent;
        parent.setGeometry(100, 100, 500, 400);
        parent.makeKeyAndOrderFront();
        VKTHudManager manager;
        manager.showHudWithText(u"Undo: Change Document Name"_s, &parent);
        manager.showHudWithText(u"Redo: Change Document Name"_s, &parent);
        QPointer<VKTHudWindow> hudWindow = parent.hudWindow();
        ASSERT_TRUE(hudWindow);
        ASSERT_EQ(manager.container().size(), 2);
        VKTHudLayer *first = manager.container().first();
        VKTHudLayer *second = manager.container().last();
        const QRect firstRect = hudWindow->widgetRectOfHud(first).toAlignedRect();
        const QRect before = hudWindow->widgetRectOfHud(second).toAlignedRect();
        PaintedRegion region(hudWindow);
        hudWindow->repaint();
        QCoreApplication::processEvents();
        region.painted = {};
        region.paints = 0;

        test.change(second);
        const QRect after = second->superlayer() == hudWindow && second->opacity() > 0
            ? hudWindow->widgetRectOfHud(second).toAlignedRect()
            : QRect();
        // A notice gone leaves its place outside the mask, where nothing is painted.
        if (after.isEmpty())
            QCoreApplication::processEvents();
        else
            EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return region.paints > 0; }));
        EXPECT_TRUE((QRegion(before) - region.painted).intersected(hudWindow->mask()).isEmpty())
            << "where the notice was";
        // Only the window's part of a notice wider than it is painted.
        EXPECT_TRUE((QRegion(after & hudWindow->rect()) - region.painted).isEmpty())
            << "where the notice is";
        EXPECT_FALSE(region.painted.intersects(firstRect)) << "the other notice";
        parent.closeWindow();
    }
}

} // namespace

// A notice is painted from images rendered once: they must give the pixels of its parts drawn
// one by one, at full opacity and in the middle of a fade, at whole and quarter-pixel positions,
// after its text changed and after a paint at another position.
TEST_F(Hud, ANoticePaintedFromItsImagesHasThePixelsOfItsPartsDrawnOneByOne)
{
    struct Case
    {
        const char *name;
        QPointF corner;
        double opacity;
    };
    const Case cases[] = {
        { "shown, whole position", { 12, 9 }, 1.0 },
        { "shown, fractional position", { 12.25, 9.75 }, 1.0 },
        { "fading, fractional position", { 3.5, 20.75 }, 0.45 },
        { "nearly faded", { 7.75, 4.25 }, 0.02 },
    };
    VKTHudLayer hud(u"Undo: Change Document Name"_s, 1.0);
    double ratio = 1;
    const auto painted = [&](const QPointF &corner, bool cached) {
        QImage image(int((hud.frame().size.width + 40) * ratio),
                     int((hud.frame().size.height + 40) * ratio),
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(corner);
        if (cached)
            hud.paint(painter);
        else
            hud.paintUncached(painter);
        return image;
    };
    const auto largestDifference = [](const QImage &a, const QImage &b) {
        int largest = 0;
        for (int y = 0; y < a.height(); ++y) {
            const auto *left = reinterpret_cast<const QRgb *>(a.constScanLine(y));
            const auto *right = reinterpret_cast<const QRgb *>(b.constScanLine(y));
            for (int x = 0; x < a.width(); ++x) {
                largest = std::max({ largest, std::abs(qRed(left[x]) - qRed(right[x])),
                                     std::abs(qGreen(left[x]) - qGreen(right[x])),
                                     std::abs(qBlue(left[x]) - qBlue(right[x])),
                                     std::abs(qAlpha(left[x]) - qAlpha(right[x])) });
            }
        }
        return largest;
    };
    for (const QString &text : { u"Undo: Change Document Name"_s, u"Redo: Typing"_s }) {
        hud.setText(text);
        // The window moved to a screen of twice the pixel ratio, and back, with the same text.
        for (const double eachRatio : { 1.0, 2.0, 1.0 }) {
            ratio = eachRatio;
            for (const Case &test : cases) {
                SCOPED_TRACE(test.name);
                SCOPED_TRACE(text.toStdString());
                SCOPED_TRACE(ratio);
                hud.setOpacity(test.opacity);
                const QImage uncached = painted(test.corner, false);
                const QImage cached = painted(test.corner, true);
                QImage clear(uncached.size(), uncached.format());
                clear.fill(Qt::transparent);
                ASSERT_GT(largestDifference(uncached, clear), 0) << "the notice shows";
                // Only rounding: in a fade the images' pixels are rounded once more before the
                // blend with the opacity. A part misplaced by a pixel differs by far more.
                EXPECT_LE(largestDifference(uncached, cached), test.opacity == 1.0 ? 1 : 2);
                EXPECT_EQ(largestDifference(cached, painted(test.corner, true)), 0)
                    << "a second paint from the same images";
            }
        }
    }
}
