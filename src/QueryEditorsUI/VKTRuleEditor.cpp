#include "QueryEditorsUI/VKTRuleEditor.h"

#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTInterfaceColor.h"
#include "Externals/WZFoundation/ActionBar/WZActionBarItem.h"
#include "Externals/WZFoundation/Observations/WZBlockObservation.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "Platform/AppKit/ClipView.h"
#include "Platform/AppKit/ControlPrototype.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/ScrollView.h"
#include "Platform/AppKit/TextFieldCell.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/ObjectClass.h"
#include "Platform/Text/Font.h"
#include "QueryEditorsUI/QueryEditorsUILogging.h"
#include "QueryEditorsUI/VKTRuleButtonCell.h"
#include "QueryEditorsUI/VKTRuleEditorDelegate.h"
#include "QueryEditorsUI/VKTRuleLists_p.h"
#include "QueryEditorsUI/VKTRuleMenus_p.h"
#include "QueryEditorsUI/VKTRulePopUpButton.h"
#include "QueryEditorsUI/VKTRuleView.h"
#include "QueryEditorsUI/WZActionBarItem+VKTRuleCriterionView.h"

#include <QFontMetricsF>
#include <QIcon>
#include <QLabel>
#include <QSet>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using Platform::EdgeInsets;
using Platform::Rect;
using Platform::Size;

namespace {

using RuleItemPtr = std::shared_ptr<WZActionBarItem>;

const VKTRuleLists::Texts editorRuleTexts {
    "rule",         "rules",   "ruleIndex <= [previousRules count]",
    "previousRule", "newRule", "Compound rule does not contain rule",
};

const EdgeInsets ruleCriterionInsets { 4, 2, 3, 2 };
const EdgeInsets ruleTrailingInsets { 2, 2, 2, 2 };

QImage ruleButtonImage(const QString &name)
{
    const QString path
        = Platform::Bundle::mainBundle().pathForResource(u"Icons/"_s + name, u"svg"_s);
    return path.isEmpty() ? QImage() : QIcon(path).pixmap(QSize(15, 15)).toImage();
}

// Text width of \a text run by run: a run's own font wins over \a base, in \a base's size.
double ruleAttributedWidth(const Platform::AttributedString &text, const QFont &base)
{
    return VKTRuleMenus::styledRunsWidth(VKTRuleMenus::styledRuns(text, base));
}

double ruleImageWidth(const VKTRuleCriterion &criterion)
{
    const QImage &image
        = criterion.displayImage().isNull() ? criterion.image() : criterion.displayImage();
    return image.isNull() ? 0 : image.deviceIndependentSize().width() + 4;
}

// The result count field: the label's text width and the cell's margins.
double ruleCountNaturalWidth(const QLabel &label)
{
    return std::ceil(QFontMetricsF(label.font()).horizontalAdvance(label.text()) + 4);
}

QString ruleToolTipPart(const VKTRuleCriterion &c)
{
    QString t = c.title();
    if (!c.displayTitle().isEmpty())
        t = c.displayTitle();
    if (c.attributedTitle())
        t = c.attributedTitle()->string();
    if (c.displayAttributedTitle())
        t = c.displayAttributedTitle()->string();
    return t;
}

Platform::Menu *ruleEmbedMenu(QWidget *button)
{
    return button ? button->findChild<Platform::Menu *>(QString(), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

} // namespace

struct VKTRuleEditor::RowBuild
{
    VKTRuleView *row = nullptr;
    VKTRulePtr rule;
    WZActionBar::ItemList oldCriteriaItems;
    WZActionBar::ItemList criteriaItems;
    WZActionBar::ItemList items;
    QString toolTip;
};

const Platform::ObjectClass &VKTRuleEditor::staticObjectClass()
{
    static const auto info = [] {
        Platform::ObjectClass::Builder<VKTRuleEditor> builder(u"VKTRuleEditor"_s);
        builder.add(
            u"rules"_s,
            [](const Platform::Object &o) {
                return QVariant(VKTRuleListValue(static_cast<const VKTRuleEditor &>(o).rules()));
            },
            {}, false);
        builder.readOnly(u"ruleHeight"_s, &VKTRuleEditor::ruleHeight)
            .readOnly(u"showResultCount"_s, &VKTRuleEditor::showResultCount)
            .readOnly(u"showAddRule"_s, &VKTRuleEditor::showAddRule)
            .readOnly(u"showRemoveRule"_s, &VKTRuleEditor::showRemoveRule)
            .readOnly(u"showEmbedInRule"_s, &VKTRuleEditor::showEmbedInRule)
            .readOnly(u"numberOfAllRules"_s, &VKTRuleEditor::numberOfAllRules);
        return builder.build();
    }();
    return info;
}

VKTRuleEditor::VKTRuleEditor(const Rect &frame, QWidget *parent)
    : WZView(frame, parent)
{
    setFlipped(true);
    const QPointer<VKTRuleEditor> self(this);
    m_updateViewInvocation = WZDelayedInvocation::delayedInvocationWithBlock(
        [self] {
            if (self)
                self->updateView();
        },
        u"VKTRuleEditor UVI"_s);
    addActionHandler(u"selectCriterion:"_s, [this](QObject *sender) { selectCriterion(sender); });
    addActionHandler(u"selectAddRule:"_s, [this](QObject *sender) { selectAddRule(sender); });
    addActionHandler(u"selectRemoveRule:"_s, [this](QObject *sender) { selectRemoveRule(sender); });
    addActionHandler(u"selectEmbedInRule:"_s,
                     [this](QObject *sender) { selectEmbedInRule(sender); });
    addActionHandler(u"selectCriterionForEmbedIn:"_s,
                     [this](QObject *sender) { selectCriterionForEmbedIn(sender); });
    addActionHandler(u"selectEmbedOutRule:"_s,
                     [this](QObject *sender) { selectEmbedOutRule(sender); });
}

VKTRuleEditor::~VKTRuleEditor()
{
    m_updateViewInvocation->cancel();
    for (auto it = m_observedRules.cbegin(); it != m_observedRules.cend(); ++it)
        WZObservations::removeAllObservationsForContext(this, it.key());
    m_observedRules.clear();
}

// Rules ---------------------------------------------------------------------------------------

void VKTRuleEditor::setRules(const VKTRuleList &rules)
{
    if (!VKTRule::reparentRules(m_rules, rules, nullptr, "Unexpected parent rule"))
        return;
    changeValueForKey(u"rules"_s, [&] { m_rules = rules; });
    scheduleUpdate();
}

void VKTRuleEditor::addRule(const VKTRulePtr &rule)
{
    setRules(VKTRuleLists::adding(m_rules, rule, editorRuleTexts));
}

void VKTRuleEditor::removeRule(const VKTRulePtr &rule)
{
    if (auto list = VKTRuleLists::removing(m_rules, rule))
        setRules(*list);
}

void VKTRuleEditor::addRulesFromArray(const std::optional<VKTRuleList> &rules)
{
    setRules(VKTRuleLists::addingArray(m_rules, rules, editorRuleTexts));
}

void VKTRuleEditor::removeRulesInArray(const std::optional<VKTRuleList> &rules)
{
    if (auto list = VKTRuleLists::removingArray(m_rules, rules))
        setRules(*list);
}

void VKTRuleEditor::insertRule(const VKTRulePtr &rule, qsizetype ruleIndex)
{
    setRules(VKTRuleLists::inserting(m_rules, rule, ruleIndex, editorRuleTexts));
}

void VKTRuleEditor::replaceRule(const VKTRulePtr &previousRule, const VKTRulePtr &newRule)
{
    if (auto list = VKTRuleLists::replacing(m_rules, previousRule, newRule, editorRuleTexts))
        setRules(*list);
}

void VKTRuleEditor::setRuleHeight(double height)
{
    if (m_ruleHeight == height)
        return;
    changeValueForKey(u"ruleHeight"_s, [&] { m_ruleHeight = height; });
    scheduleUpdate();
}

void VKTRuleEditor::setShowResultCount(bool show)
{
    if (m_showResultCount == show)
        return;
    changeValueForKey(u"showResultCount"_s, [&] { m_showResultCount = show; });
    scheduleUpdate();
}

void VKTRuleEditor::setShowAddRule(bool show)
{
    if (m_showAddRule == show)
        return;
    changeValueForKey(u"showAddRule"_s, [&] { m_showAddRule = show; });
    scheduleUpdate();
}

void VKTRuleEditor::setShowRemoveRule(bool show)
{
    if (m_showRemoveRule == show)
        return;
    changeValueForKey(u"showRemoveRule"_s, [&] { m_showRemoveRule = show; });
    scheduleUpdate();
}

void VKTRuleEditor::setShowEmbedInRule(bool show)
{
    if (m_showEmbedInRule == show)
        return;
    changeValueForKey(u"showEmbedInRule"_s, [&] { m_showEmbedInRule = show; });
    scheduleUpdate();
}

VKTRuleView *VKTRuleEditor::viewForRule(const VKTRulePtr &rule) const
{
    if (!rule)
        return nullptr;
    return m_viewForRules.value(VKTWeakReferenceKey(rule.get())).data();
}

QList<VKTRuleView *> VKTRuleEditor::ruleViews() const
{
    QList<VKTRuleView *> rows;
    for (const QPointer<VKTRuleView> &row : m_rows) {
        if (row)
            rows.append(row.data());
    }
    return rows;
}

VKTRuleList VKTRuleEditor::observedRules() const
{
    return m_observedRules.values();
}

void VKTRuleEditor::reloadRules()
{
    scheduleUpdate();
}

void VKTRuleEditor::scheduleUpdate()
{
    if (m_updatingView)
        return;
    m_updateViewInvocation->schedule();
}

// Observation -----------------------------------------------------------------------------------

void VKTRuleEditor::observeRule(const VKTRulePtr &rule, QHash<VKTRule *, VKTRulePtr> &newSet)
{
    if (newSet.contains(rule.get()))
        return;
    if (!m_observedRules.contains(rule.get())) {
        const QPointer<VKTRuleEditor> self(this);
        WZObservations::addObservationWithObject(
            this, rule.get(), QStringList { u"childRules"_s, u"criteria"_s, u"selectedCriteria"_s },
            WZKeyValueObservingOptionEqualCheck,
            [self](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
                if (self)
                    self->scheduleUpdate();
            },
            rule.get());
    }
    newSet.insert(rule.get(), rule);
    for (const VKTRulePtr &child : rule->childRules())
        observeRule(child, newSet);
}

void VKTRuleEditor::observeRules()
{
    QHash<VKTRule *, VKTRulePtr> newSet;
    for (const VKTRulePtr &rule : std::as_const(m_rules))
        observeRule(rule, newSet);
    for (auto it = m_observedRules.cbegin(); it != m_observedRules.cend(); ++it) {
        if (!newSet.contains(it.key()))
            WZObservations::removeAllObservationsForContext(this, it.key());
    }
    m_observedRules = newSet;
}

// The layout pass -------------------------------------------------------------------------------

double VKTRuleEditor::labelWidthOfCriterion(const VKTRuleCriterion &c)
{
    const QFont font = Platform::systemFontForControlSize(Platform::ControlSize::Small);
    double width = 0;
    if (c.displayAttributedTitle())
        width = std::ceil(ruleAttributedWidth(*c.displayAttributedTitle(), font));
    else if (c.attributedTitle())
        width = std::ceil(ruleAttributedWidth(*c.attributedTitle(), font));
    else if (!c.displayTitle().isEmpty())
        width = std::ceil(QFontMetricsF(font).horizontalAdvance(c.displayTitle()));
    else if (!c.title().isEmpty())
        width = std::ceil(QFontMetricsF(font).horizontalAdvance(c.title()));
    return width + ruleImageWidth(c);
}

RuleItemPtr VKTRuleEditor::criterionItem(RowBuild &build, qsizetype level,
                                         const VKTRuleCriterionList &list,
                                         const VKTRuleCriterionPtr &chosen)
{
    const RuleItemPtr old
        = level < build.oldCriteriaItems.size() ? build.oldCriteriaItems.at(level) : nullptr;
    const quint64 priority = quint64(99999 - level);

    if (const VKTRuleCriterion::ViewPtr prototype = chosen->view()) {
        RuleItemPtr item;
        Platform::ControlView *copy = nullptr;
        if (old && VKTRuleCriterionView::originalView(*old) == prototype) {
            item = old;
            copy = qobject_cast<Platform::ControlView *>(old->view());
        } else {
            copy = prototype->instantiate();
            item = std::make_shared<WZActionBarItem>();
            item->setView(copy);
            VKTRuleCriterionView::setOriginalView(*item, prototype);
            item->setEdgeInsets(ruleCriterionInsets);
            item->setPriorityIndex(priority);
            item->setAutovalidates(false);
        }
        if (copy && m_delegate)
            m_delegate->willUpdateView(*this, *copy, chosen, build.rule);
        const Size size = copy ? copy->frame().size : Size();
        item->setMinSize(size);
        item->setMaxSize(size);
        return item;
    }

    RuleItemPtr item;
    VKTRulePopUpButton *popUp = nullptr;
    if (old) {
        if (auto *holder = qobject_cast<Platform::ControlView *>(old->view()))
            popUp = qobject_cast<VKTRulePopUpButton *>(holder->control());
        if (popUp)
            item = old;
    }
    if (!item) {
        popUp = new VKTRulePopUpButton;
        popUp->setTarget(this);
        popUp->setAction(u"selectCriterion:"_s);
        popUp->setTag(level);
        auto *holder = new Platform::ControlView(popUp, Rect(0, 0, 74, 17));
        item = std::make_shared<WZActionBarItem>();
        item->setView(holder);
        item->setEdgeInsets(ruleCriterionInsets);
        item->setPriorityIndex(priority);
        item->setAutovalidates(false);
    }
    const qsizetype selIndex = list.indexOf(chosen);
    popUp->setCriteria(list, selIndex);

    Platform::MenuItem *face = popUp->faceItem();
    const QImage image = chosen->displayImage().isNull() ? chosen->image() : chosen->displayImage();
    face->setIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
    const QString title
        = chosen->displayTitle().isEmpty() ? chosen->title() : chosen->displayTitle();
    const auto &attributed = chosen->displayAttributedTitle() ? chosen->displayAttributedTitle()
                                                              : chosen->attributedTitle();
    VKTRuleMenus::setItemTitles(*face, title, attributed);

    const QString part = ruleToolTipPart(*chosen);
    if (!part.isEmpty()) {
        if (!build.toolTip.isEmpty())
            build.toolTip += u' ';
        build.toolTip += part;
    }

    const double w = labelWidthOfCriterion(*chosen);
    const bool option = chosen->showAsOption();
    popUp->setBordered(option);
    popUp->setEnabled(option);
    const double wanted = option ? std::max(w + 24, 40.0) : std::max(w + 4, 10.0);
    const double width = std::ceil(wanted);
    if (item != old)
        item->setMinSize(Size(std::min(width, option ? 40.0 : 20.0), 17));
    item->setMaxSize(Size(width, 17));
    return item;
}

void VKTRuleEditor::appendTrailingItems(RowBuild &build)
{
    VKTRuleView *row = build.row;
    const VKTRulePtr &rule = build.rule;
    if (!(m_showResultCount || m_showAddRule || m_showRemoveRule || m_showEmbedInRule))
        return;

    if (!row->spacerItem()) {
        auto spacer = std::make_shared<WZActionBarItem>();
        spacer->setView(new WZView(Rect()));
        spacer->setAutovalidates(false);
        row->setSpacerItem(spacer);
    }
    build.items.append(row->spacerItem());

    if (m_showResultCount) {
        if (!row->resultCountItem()) {
            auto *label = new QLabel;
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            label->setAttribute(Qt::WA_TranslucentBackground);
            QFont font = Platform::systemFontForControlSize(Platform::ControlSize::Small);
            font.setBold(true);
            label->setFont(font);
            const Rect b = bounds();
            auto *field = new Platform::ControlView(
                label,
                Rect(b.origin.x + 20, b.origin.y + b.size.height - 23, b.size.width - 40, 19));
            auto item = std::make_shared<WZActionBarItem>();
            item->setView(field);
            item->setMinSize(Size(40, 14));
            item->setMaxSize(Size(40, 14));
            item->setEdgeInsets(ruleTrailingInsets);
            item->setPriorityIndex(999996);
            item->setAutovalidates(false);
            row->setResultCountItem(item);
        }
        const RuleItemPtr &item = row->resultCountItem();
        auto *field = qobject_cast<Platform::ControlView *>(item->view());
        auto *label = field ? qobject_cast<QLabel *>(field->control()) : nullptr;
        if (label) {
            const QVariant count
                = m_delegate ? m_delegate->resultCountOfRule(*this, rule) : QVariant();
            const QString text = count.isValid() ? QString::number(count.toULongLong()) : QString();
            if (label->text() != text)
                label->setText(text);
            const QColor color = count.toULongLong() != 0
                ? VKTInterfaceColor::calibratedWhite_0_45_alpha_1_0()
                : VKTInterfaceColor::red();
            QPalette palette = label->palette();
            if (palette.color(QPalette::WindowText) != color) {
                palette.setColor(QPalette::WindowText, color);
                label->setPalette(palette);
            }
            const QString toolTip
                = m_delegate ? m_delegate->resultCountToolTipOfRule(*this, rule) : QString();
            if (label->toolTip() != toolTip)
                label->setToolTip(toolTip);
            const double width = ruleCountNaturalWidth(*label);
            item->setMinSize(Size(width, 14));
            item->setMaxSize(Size(width, 14));
        }
        build.items.append(item);
    }

    const auto makeButton = [this](const QString &image, const QString &action,
                                   const QString &toolTip, quint64 priority) {
        auto *button = new VKTRuleButtonCell(Rect(0, 0, 15, 15));
        button->setImage(ruleButtonImage(image));
        button->setTarget(this);
        button->setAction(action);
        button->setToolTip(toolTip);
        auto item = std::make_shared<WZActionBarItem>();
        item->setView(button);
        item->setMinSize(Size(16, 20));
        item->setMaxSize(Size(16, 20));
        item->setEdgeInsets(ruleTrailingInsets);
        item->setPriorityIndex(priority);
        item->setAutovalidates(false);
        return item;
    };

    if (m_showEmbedInRule) {
        if (!row->embedInButtonItem()) {
            RuleItemPtr item = makeButton(
                u"VKTRuleEmbedIn"_s, u"selectEmbedInRule:"_s,
                VKTLocalization::VKTLocalizedString("Embed rule", u"Embed rule"_s), 999997);
            static_cast<VKTRuleButtonCell *>(item->view())->setSendsActionOnMouseDown(true);
            row->setEmbedInButtonItem(item);
        }
        const RuleItemPtr &item = row->embedInButtonItem();
        QWidget *button = item->view();
        Platform::Menu *menu = ruleEmbedMenu(button);
        if (!menu) {
            menu = new Platform::Menu(QString(), button);
            menu->setFont(Platform::systemFontForControlSize(Platform::ControlSize::Small));
        }
        const VKTRuleCriterionList criteria
            = m_delegate ? m_delegate->criteriaForEmbedInRule(*this, rule) : VKTRuleCriterionList();
        VKTRuleMenus::SyncOptions options;
        options.action = u"selectCriterionForEmbedIn:"_s;
        options.target = this;
        VKTRuleMenus::synchronizeMenu(*menu, criteria, options);
        const std::optional<bool> can
            = m_delegate ? m_delegate->canEmbedInRule(*this, rule) : std::nullopt;
        const bool hidden = can ? !*can : criteria.isEmpty();
        if (item->isHidden() != hidden)
            item->setHidden(hidden);
        build.items.append(item);
    }

    if (m_showRemoveRule) {
        if (!row->removeButtonItem())
            row->setRemoveButtonItem(makeButton(
                u"VKTRuleRemove"_s, u"selectRemoveRule:"_s,
                VKTLocalization::VKTLocalizedString("Remove rule", u"Remove rule"_s), 999998));
        const RuleItemPtr &item = row->removeButtonItem();
        const bool hidden = m_delegate ? !m_delegate->canRemoveRule(*this, rule) : false;
        if (item->isHidden() != hidden)
            item->setHidden(hidden);
        build.items.append(item);
    }

    if (m_showAddRule) {
        if (!row->addButtonItem())
            row->setAddButtonItem(
                makeButton(u"VKTRuleAdd"_s, u"selectAddRule:"_s,
                           VKTLocalization::VKTLocalizedString("Add rule", u"Add rule"_s), 999999));
        const RuleItemPtr &item = row->addButtonItem();
        const bool hidden = m_delegate ? !m_delegate->canAddRuleAfterRule(*this, rule) : false;
        if (item->isHidden() != hidden)
            item->setHidden(hidden);
        build.items.append(item);
    }
}

void VKTRuleEditor::updateView()
{
    if (m_updatingView)
        return;
    m_updatingView = true;
    const double h = m_ruleHeight;
    const Rect b = bounds();

    VKTRuleList queue = m_rules;
    QSet<VKTRule *> queued;
    for (const VKTRulePtr &rule : std::as_const(queue))
        queued.insert(rule.get());
    QHash<VKTWeakReferenceKey, QPointer<VKTRuleView>> newMap;
    QList<QPointer<VKTRuleView>> rows;

    for (qsizetype i = 0; i < queue.size(); ++i) {
        const VKTRulePtr rule = queue.at(i);
        qsizetype at = i + 1;
        for (const VKTRulePtr &child : rule->childRules()) {
            if (!child || queued.contains(child.get()))
                continue;
            queued.insert(child.get());
            queue.insert(at++, child);
        }
        const qsizetype depth = rule->depth();

        const Rect frame = i == 0
            ? Rect(b.origin.x, b.origin.y, b.size.width, h - 1)
            : Rect(b.origin.x, b.origin.y + double(i) * h - 1, b.size.width, h);
        const VKTWeakReferenceKey key(rule.get());
        VKTRuleView *row = m_viewForRules.value(key).data();
        if (row) {
            if (row->frame() != frame)
                row->setFrame(frame);
        } else {
            row = new VKTRuleView(frame);
            row->setStyle(WZActionBarStyleRule);
            row->setEdgeInsets(EdgeInsets { 0, 2, 0, 2 });
            row->setRule(rule);
        }
        if (row->indentation() != quint64(depth))
            row->setIndentation(quint64(depth));
        const bool bordered = depth > 0 || i > 0;
        if (row->isBordered() != bordered)
            row->setBordered(bordered);
        const QColor background
            = rule->backgroundColor().value_or(VKTInterfaceColor::calibratedWhite_0_91_alpha_1_0());
        if (row->backgroundColor() != background)
            row->setBackgroundColor(background);

        RowBuild build;
        build.row = row;
        build.rule = rule;
        build.oldCriteriaItems = row->selectedCritionItems();
        VKTRuleCriterionList path;
        if (!rule->criteria().isEmpty()) {
            const VKTRuleCriterionList old = rule->selectedCriteria();
            VKTRuleCriterionList list = rule->criteria();
            for (qsizetype level = 0; !list.isEmpty(); ++level) {
                const VKTRuleCriterionPtr chosen
                    = level < old.size() && list.contains(old.at(level)) ? old.at(level)
                                                                         : list.first();
                path.append(chosen);
                const RuleItemPtr item = criterionItem(build, level, list, chosen);
                build.criteriaItems.append(item);
                build.items.append(item);
                list = chosen->childCriteria();
            }
        }
        if (path != rule->selectedCriteria())
            rule->setSelectedCriteria(path);
        row->setToolTip(build.toolTip);
        appendTrailingItems(build);
        row->setItems(build.items);
        // After the bar has let go of the items it no longer shows: the row deletes their views.
        row->setSelectedCritionItems(build.criteriaItems);
        newMap.insert(key, row);
        rows.append(row);
    }

    // Rows of rules that left the tree go; the new ones join in row order.
    for (const QPointer<VKTRuleView> &old : std::as_const(m_rows)) {
        if (old && !rows.contains(old)) {
            old->removeFromSuperview();
            old->deleteLater();
        }
    }
    QList<Platform::View *> current = subviews();
    bool orderChanged = false;
    for (const QPointer<VKTRuleView> &row : std::as_const(rows)) {
        if (row->superview() != this) {
            addSubview(row);
            row->show();
            orderChanged = true;
        }
    }
    if (!orderChanged) {
        QList<Platform::View *> wanted;
        for (const QPointer<VKTRuleView> &row : std::as_const(rows))
            wanted.append(row.data());
        orderChanged = current != wanted;
    }
    if (orderChanged) {
        for (const QPointer<VKTRuleView> &row : std::as_const(rows))
            row->raise();
    }
    m_viewForRules = newMap;
    m_rows = rows;

    const quint64 count = quint64(queue.size());
    if (m_numberOfAllRules != count)
        changeValueForKey(u"numberOfAllRules"_s, [&] { m_numberOfAllRules = count; });
    observeRules();
    fitToScrollView(double(queue.size()) * h);
    m_updatingView = false;
}

void VKTRuleEditor::fitToScrollView(double height)
{
    // Only as the document view of a scroll view: its clip view is the editor's superview.
    auto *clip = qobject_cast<Platform::ClipView *>(superview());
    Platform::ScrollView *scroll = nullptr;
    for (QWidget *w = clip ? clip->parentWidget() : nullptr; w && !scroll; w = w->parentWidget())
        scroll = qobject_cast<Platform::ScrollView *>(w);
    if (!scroll || scroll->contentView() != clip || scroll->documentView() != this)
        return;
    // A clip view that grows later (a pane uncollapsed, a window widened) widens the editor too.
    if (m_fittedClipView != clip) {
        if (m_fittedClipView)
            m_fittedClipView->removeEventFilter(this);
        m_fittedClipView = clip;
        clip->installEventFilter(this);
    }
    const Size wanted(clip->bounds().size.width, height);
    if (frame().size != wanted)
        setFrameSize(wanted);
}

void VKTRuleEditor::resizeEvent(QResizeEvent *event)
{
    WZView::resizeEvent(event);
    // The rows keep the editor's width.
    const double width = bounds().size.width;
    for (const QPointer<VKTRuleView> &row : std::as_const(m_rows)) {
        if (row && row->frame().size.width != width)
            row->setFrameSize(Size(width, row->frame().size.height));
    }
    if (!m_updatingView)
        fitToScrollView(double(m_numberOfAllRules) * m_ruleHeight);
}

bool VKTRuleEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_fittedClipView && event->type() == QEvent::Resize && !m_updatingView)
        fitToScrollView(double(m_numberOfAllRules) * m_ruleHeight);
    return WZView::eventFilter(watched, event);
}

// Actions ---------------------------------------------------------------------------------------

VKTRulePtr VKTRuleEditor::ruleOfSender(QObject *sender) const
{
    VKTRuleView *row = VKTRuleView::rowOfControl(sender);
    if (!row || row->superview() != this)
        return nullptr;
    return row->rule();
}

void VKTRuleEditor::selectCriterion(QObject *sender)
{
    auto *popUp = qobject_cast<VKTRulePopUpButton *>(sender);
    const VKTRulePtr rule = ruleOfSender(sender);
    if (!popUp || !rule)
        return;
    const qint64 level = popUp->tag();
    const VKTRuleCriterionList path = rule->selectedCriteria();
    if (level < 0 || level >= path.size()) {
        TAVREL_LOG(lcQueryEditorsUI, Info).noquote()
            << u"WARNING: incorrect selected criteria for rule %1 at position %2"_s
                   .arg(rule->description())
                   .arg(level);
        return;
    }
    Platform::MenuItem *selected = popUp->selectedItem();
    const VKTRuleCriterionPtr c
        = selected ? selected->representedObject().value<VKTRuleCriterionPtr>() : nullptr;
    if (!c || path.at(level) == c)
        return;

    const Platform::AttributedString *selectedStyled = selected->attributedTitle();
    VKTRuleMenus::setItemTitles(*popUp->faceItem(), selected->title(),
                                selectedStyled && !selectedStyled->isEmpty()
                                    ? std::optional<Platform::AttributedString>(*selectedStyled)
                                    : std::nullopt);

    // Widen at once; the next pass measures as usual. A styled title is measured with its own
    // attributes only, in the pop-up's size.
    if (VKTRuleView *row = VKTRuleView::rowOfControl(popUp)) {
        const WZActionBar::ItemList items = row->selectedCritionItems();
        if (level < items.size() && items.at(level)->view() == popUp->parentWidget()) {
            double w = 0;
            const auto &attributed
                = c->displayAttributedTitle() ? c->displayAttributedTitle() : c->attributedTitle();
            if (attributed)
                w = std::ceil(ruleAttributedWidth(*attributed, popUp->font()));
            else
                w = labelWidthOfCriterion(*c) - ruleImageWidth(*c);
            w += ruleImageWidth(*c);
            items.at(level)->setMaxSize(Size(std::ceil(std::max(w + 22, 40.0)), 17));
        }
    }

    VKTRuleCriterionList newPath = path.mid(0, level);
    newPath.append(c);
    VKTRuleCriterionList list = c->childCriteria();
    while (!list.isEmpty()) {
        qsizetype found = -1;
        for (qsizetype k = level + 1; k < path.size(); ++k) {
            if (list.contains(path.at(k))) {
                found = k;
                break;
            }
        }
        if (found >= 0) {
            newPath.append(path.mid(found));
            break;
        }
        newPath.append(list.first());
        list = list.first()->childCriteria();
    }
    rule->setSelectedCriteria(newPath);
    if (m_delegate)
        m_delegate->didChangeSelectedCriteriaOfRule(*this, rule);
}

void VKTRuleEditor::selectAddRule(QObject *sender)
{
    if (const VKTRulePtr rule = ruleOfSender(sender); rule && m_delegate)
        m_delegate->addRuleAfterRule(*this, rule);
}

void VKTRuleEditor::selectRemoveRule(QObject *sender)
{
    if (const VKTRulePtr rule = ruleOfSender(sender); rule && m_delegate)
        m_delegate->removeRule(*this, rule);
}

void VKTRuleEditor::selectEmbedInRule(QObject *sender)
{
    TAVREL_LOG(lcQueryEditorsUI, Info).noquote() << u"Embed in"_s;
    const VKTRulePtr rule = ruleOfSender(sender);
    if (!rule)
        return;
    m_ruleForEmbedInMenu = rule;
    auto *button = qobject_cast<QWidget *>(sender);
    Platform::Menu *menu = ruleEmbedMenu(button);
    if (!menu || menu->items().isEmpty())
        return;
    // The first item just right of the button, 3 points below its top.
    const QPoint at = button->mapToGlobal(QPoint(button->width() + 1, 3));
    menu->popup(at, menu->items().first());
}

void VKTRuleEditor::selectCriterionForEmbedIn(QObject *sender)
{
    auto *item = qobject_cast<Platform::MenuItem *>(sender);
    if (!item || !m_ruleForEmbedInMenu || !m_delegate)
        return;
    const VKTRuleCriterionPtr criterion = item->representedObject().value<VKTRuleCriterionPtr>();
    m_delegate->embedInRule(*this, m_ruleForEmbedInMenu, criterion);
}

void VKTRuleEditor::selectEmbedOutRule(QObject *) { }
