// The shared colour and font panels: what reaches their owners. A pick by the user is sent
// (colour: the action to the target; font: the change handler), a value the owner puts in is
// not, and a target that went away receives nothing.

#include "Platform/AppKit/FontPanels.h"

#include "Platform/AppKit/View.h"
#include "TestSupport/TavrelTest.h"

#include <QColorDialog>
#include <QFontDatabase>
#include <QFontDialog>

using namespace Platform;
using namespace Qt::StringLiterals;

TEST(ColorPanel, SendsTheUsersPicksToItsTargetOnly)
{
    ColorPanel &panel = ColorPanel::shared();
    EXPECT_TRUE(ColorPanel::sharedExists());
    QList<QColor> received;
    auto target = std::make_unique<View>();
    target->addActionHandler(u"changeColor:"_s, [&](QObject *sender) {
        EXPECT_EQ(sender, &panel);
        received.append(panel.color());
    });
    panel.setTarget(target.get());
    panel.setAction(u"changeColor:"_s);

    panel.setColor(Qt::red);
    EXPECT_TRUE(received.isEmpty()) << "the owner's colour is not a pick";
    EXPECT_EQ(panel.color(), QColor(Qt::red));
    // The dialog's continuous changes are picks.
    panel.dialog()->setCurrentColor(Qt::green);
    EXPECT_EQ(received, QList<QColor> { QColor(Qt::green) });
    panel.setContinuous(false);
    panel.dialog()->setCurrentColor(Qt::blue);
    EXPECT_EQ(received.size(), 1) << "not continuous: only a chosen colour";
    panel.setContinuous(true);

    panel.setShowsAlpha(false);
    EXPECT_FALSE(panel.showsAlpha());
    target.reset();
    EXPECT_EQ(panel.target(), nullptr);
    panel.userDidChooseColor(Qt::yellow); // nobody to send to
    EXPECT_EQ(panel.color(), QColor(Qt::yellow));
    panel.setAction({});
}

TEST(FontPanel, TellsItsHandlerAboutTheUsersPicks)
{
    FontPanel &panel = FontPanel::shared();
    int changes = 0;
    panel.setChangeHandler([&](FontPanel &) { ++changes; });
    const Font serif(u"DejaVu Serif"_s, 14, Font::BoldTrait);
    panel.setPanelFont(serif);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(panel.panelFont(), serif);
    EXPECT_EQ(panel.panelConvertFont(Font(u"DejaVu Sans"_s, 9)), serif);
    panel.dialog()->setCurrentFont(QFont(u"DejaVu Sans"_s, 20));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(panel.panelFont().family(), u"DejaVu Sans"_s);
    panel.setChangeHandler({});
}

TEST(FontPanel, ColourFontsAreTheFamiliesFontconfigMarksAsColour)
{
    // The machine may have no colour font; whatever is reported is an installed family.
    const QStringList families = QFontDatabase::families();
    for (const QString &family : FontPanel::colorFontFamilies())
        EXPECT_TRUE(families.contains(family)) << family.toStdString();
    EXPECT_FALSE(FontPanel::colorFontFamilies().contains(u"DejaVu Sans"_s));
}
