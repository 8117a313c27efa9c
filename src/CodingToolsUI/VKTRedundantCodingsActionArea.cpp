/*
 * Builds a bar of three validated buttons from a small table of titles, tool tips and action
 * names. The command target may be given before or after the view loads: setCommandTarget stores
 * it and passes it to buttons that exist, and loadView passes the stored one to the buttons it
 * makes. The bar places the buttons itself whenever it is resized.
 */
#include "CodingToolsUI/VKTRedundantCodingsActionArea.h"

#include "Externals/WZFoundation/Views/WZValidatedButton.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "Platform/AppKit/Responder.h"
#include "Presentation/VKTEntity+VKTView.h"

#include <QCoreApplication>
#include <QEvent>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

QString actionAreaText(const char *english)
{
    return QCoreApplication::translate("VKTRedundantCodingsActionArea_", english);
}

// Lays the three buttons out: 10 points in from either side, the middle one centred, 5 down.
class PairActionBar : public WZView
{
public:
    using WZView::WZView;
    QPushButton *left = nullptr;
    QPushButton *center = nullptr;
    QPushButton *right = nullptr;

protected:
    // The centre and right positions depend on the width, so they are worked out again on each
    // resize. In a bar 600 wide, a right button 150 wide starts at 600 - 10 - 150 = 440.
    void resizeEvent(QResizeEvent *event) override
    {
        WZView::resizeEvent(event);
        // The pointers stay null until loadView has made the buttons; a resize before then has
        // nothing to place.
        for (QPushButton *button : { left, center, right })
            if (button)
                button->resize(button->sizeHint());
        if (left)
            left->move(10, 5);
        if (center)
            center->move((width() - center->width()) / 2, 5);
        if (right)
            right->move(width() - 10 - right->width(), 5);
    }
};

} // namespace

VKTRedundantCodingsActionArea::VKTRedundantCodingsActionArea(QObject *parent)
    : VKTArea({}, parent)
{
    // Equal minimum and maximum heights fix the bar at 28 points, while the width can grow from
    // 400 without a limit.
    setCollapsible(false);
    setMinSize(QSizeF(400, 28));
    setMaxSize(QSizeF(std::numeric_limits<double>::max(), 28));
}

VKTRedundantCodingsActionArea::~VKTRedundantCodingsActionArea() = default;

void VKTRedundantCodingsActionArea::setCommandTarget(Platform::Responder *target)
{
    m_target = target;
    for (QPushButton *button : { m_leftButton.data(), m_centerButton.data(), m_rightButton.data() })
        if (auto *validated = dynamic_cast<WZValidatedButton *>(button))
            validated->setTarget(target);
}

QPushButton *VKTRedundantCodingsActionArea::leftButton() const
{
    return m_leftButton;
}

QPushButton *VKTRedundantCodingsActionArea::centerButton() const
{
    return m_centerButton;
}

QPushButton *VKTRedundantCodingsActionArea::rightButton() const
{
    return m_rightButton;
}

void VKTRedundantCodingsActionArea::loadView()
{
    auto *bar = new PairActionBar(Platform::Rect(0, 0, 200, 200));
    bar->resize(200, 200);
    const struct
    {
        const char *title;
        const char *toolTip;
        QString action;
        bool shared;
    } buttons[] = {
        { "Unlink from Left Quotation",
          "Unlink the selected code from the quotation on the left-hand side of the selected "
          "quotation pair.",
          u"removeLeftCoding:"_s, false },
        { "Merge Quotations", "Merge the selected pair of quotations.", u"mergeQuotations:"_s,
          true },
        { "Unlink from Right Quotation",
          "Unlink the selected code from the quotation on the right-hand side of the selected "
          "quotation pair.",
          u"removeRightCoding:"_s, false },
    };
    QList<WZValidatedButton *> made;
    for (const auto &spec : buttons) {
        // The shared title is looked up in the "Localizable" context, the other titles and the
        // tool tips in this area's own.
        const QString title = spec.shared ? QCoreApplication::translate("Localizable", spec.title)
                                          : actionAreaText(spec.title);
        auto *button = new WZValidatedButton(title, bar);
        button->setObjectName(spec.action);
        button->setToolTip(actionAreaText(spec.toolTip));
        QFont font = button->font();
        font.setPointSizeF(
            VKTEntityView::systemFontSizeForControlSize(VKTEntityView::ControlSizeSmall));
        button->setFont(font);
        button->setAction(spec.action);
        if (m_target)
            button->setTarget(m_target);
        made.append(button);
    }
    // The order of the table above decides which button is which: entry 0 is left, 1 centre, 2
    // right.
    m_leftButton = bar->left = made[0];
    m_centerButton = bar->center = made[1];
    m_rightButton = bar->right = made[2];
    setView(bar);
}
