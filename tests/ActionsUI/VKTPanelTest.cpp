// The utility panel: Print beeps and its menu item is disabled, other items validate as the
// window does.

#include "ActionsUI/VKTPanel.h"

#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/UserInterfaceItem.h"

#include "TestSupport/TavrelTest.h"

using namespace Qt::StringLiterals;

namespace {

// Counts beeps while it lives. The destructor sets the sink to null and doesn't restore an earlier
// one, so two of these must not overlap.
class PanelBeeps : public Platform::BeepSink
{
public:
    PanelBeeps() { Platform::Application::shared().setBeepSink(this); }
    ~PanelBeeps() override { Platform::Application::shared().setBeepSink(nullptr); }
    void beep() override { ++count; }
    int count = 0;
};

// Carries nothing but an action selector, which is what the panel is given to validate.
class PanelItem : public Platform::UserInterfaceItem
{
public:
    explicit PanelItem(QString selector)
        : selector(std::move(selector))
    { }
    QString action() const override { return selector; }
    QString selector;
};

TEST(Panel, PrintBeepsAndIsDisabled)
{
    PanelBeeps beeps;
    VKTPanel panel;
    EXPECT_TRUE(panel.isPanel());
    // The null sender shows that the selector alone leads to the beep.
    EXPECT_TRUE(panel.tryToPerform(u"print:"_s, nullptr));
    EXPECT_EQ(beeps.count, 1);

    PanelItem print(u"print:"_s);
    EXPECT_FALSE(panel.validateUserInterfaceItem(print));
    PanelItem other(u"performClose:"_s);
    Platform::Window window;
    // Compared with a plain window's answer, not a fixed value, so the test holds whichever way
    // that window validates the selector.
    EXPECT_EQ(panel.validateUserInterfaceItem(other), window.validateUserInterfaceItem(other));
}

} // namespace
