#include "QueryEditorsUI/VKTRuleCriterion.h"

#include "Externals/WZFoundation/Observations/WZEqual.h"
#include "Platform/AppKit/ControlPrototype.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/ObjectClass.h"
#include "QueryEditorsUI/VKTRuleLists_p.h"

using namespace Qt::StringLiterals;

namespace {

const VKTRuleLists::Texts criterionChildTexts {
    "childCriterion",
    "childCriteria",
    "childCriterionIndex <= [previousChildCriteria count]",
    "previousChildCriterion",
    "newChildCriterion",
    "Compound childCriterion does not contain childCriterion",
};

QVariant criterionAttributedValue(const std::optional<Platform::AttributedString> &title)
{
    return title ? QVariant(title->description()) : QVariant();
}

} // namespace

const Platform::ObjectClass &VKTRuleCriterion::staticObjectClass()
{
    static const auto info = [] {
        Platform::ObjectClass::Builder<VKTRuleCriterion> builder(u"VKTRuleCriterion"_s);
        builder.readOnly(u"title"_s, &VKTRuleCriterion::title)
            .readOnly(u"image"_s, &VKTRuleCriterion::image)
            .readOnly(u"displayTitle"_s, &VKTRuleCriterion::displayTitle)
            .readOnly(u"displayImage"_s, &VKTRuleCriterion::displayImage)
            .readOnly(u"representedObject"_s, &VKTRuleCriterion::representedObject)
            .readOnly(u"showAsOption"_s, &VKTRuleCriterion::showAsOption)
            .readOnly(u"showIfNecessary"_s, &VKTRuleCriterion::showIfNecessary)
            .readOnly(u"separator"_s, &VKTRuleCriterion::isSeparator);
        builder.add(
            u"attributedTitle"_s,
            [](const Platform::Object &o) {
                return criterionAttributedValue(
                    static_cast<const VKTRuleCriterion &>(o).attributedTitle());
            },
            {}, false);
        builder.add(
            u"displayAttributedTitle"_s,
            [](const Platform::Object &o) {
                return criterionAttributedValue(
                    static_cast<const VKTRuleCriterion &>(o).displayAttributedTitle());
            },
            {}, false);
        builder.add(
            u"view"_s,
            [](const Platform::Object &o) {
                return QVariant::fromValue(
                    quintptr(static_cast<const VKTRuleCriterion &>(o).view().get()));
            },
            {}, false);
        builder.add(
            u"childCriteria"_s,
            [](const Platform::Object &o) {
                return QVariant(
                    VKTRuleListValue(static_cast<const VKTRuleCriterion &>(o).childCriteria()));
            },
            {}, false);
        return builder.build();
    }();
    return info;
}

VKTRuleCriterion::VKTRuleCriterion() = default;
VKTRuleCriterion::~VKTRuleCriterion() = default;

VKTRuleCriterionPtr VKTRuleCriterion::criterionWithTitle(
    const QString &title, const std::optional<Platform::AttributedString> &attributedTitle,
    const QImage &image, const VKTRuleCriterionList &childCriteria)
{
    if (title.isEmpty())
        VKTRuleLists::failParameter("title.length > 0");
    auto criterion = std::make_shared<VKTRuleCriterion>();
    criterion->m_title = title;
    criterion->m_attributedTitle = attributedTitle;
    criterion->m_image = image;
    criterion->m_childCriteria = childCriteria;
    criterion->m_showAsOption = true;
    return criterion;
}

VKTRuleCriterionPtr VKTRuleCriterion::criterionWithTitle(const QString &title)
{
    return criterionWithTitle(title, std::nullopt, QImage(), {});
}

VKTRuleCriterionPtr VKTRuleCriterion::criterionWithTitle(const QString &title,
                                                         const VKTRuleCriterionList &childCriteria)
{
    return criterionWithTitle(title, std::nullopt, QImage(), childCriteria);
}

VKTRuleCriterionPtr VKTRuleCriterion::criterionWithView(const ViewPtr &view,
                                                        const VKTRuleCriterionList &childCriteria)
{
    if (!view)
        VKTRuleLists::failParameter("view");
    auto criterion = std::make_shared<VKTRuleCriterion>();
    criterion->m_view = view;
    criterion->m_childCriteria = childCriteria;
    return criterion;
}

VKTRuleCriterionPtr VKTRuleCriterion::criterionWithView(const ViewPtr &view)
{
    return criterionWithView(view, {});
}

VKTRuleCriterionPtr VKTRuleCriterion::separatorCriterion()
{
    auto criterion = std::make_shared<VKTRuleCriterion>();
    criterion->m_separator = true;
    criterion->m_showAsOption = true;
    return criterion;
}

void VKTRuleCriterion::setTitle(const QString &title)
{
    changeValueForKey(u"title"_s, [&] { m_title = title; });
}

void VKTRuleCriterion::setAttributedTitle(const std::optional<Platform::AttributedString> &title)
{
    changeValueForKey(u"attributedTitle"_s, [&] { m_attributedTitle = title; });
}

void VKTRuleCriterion::setImage(const QImage &image)
{
    changeValueForKey(u"image"_s, [&] { m_image = image; });
}

void VKTRuleCriterion::setDisplayTitle(const QString &title)
{
    changeValueForKey(u"displayTitle"_s, [&] { m_displayTitle = title; });
}

void VKTRuleCriterion::setDisplayAttributedTitle(
    const std::optional<Platform::AttributedString> &title)
{
    changeValueForKey(u"displayAttributedTitle"_s, [&] { m_displayAttributedTitle = title; });
}

void VKTRuleCriterion::setDisplayImage(const QImage &image)
{
    changeValueForKey(u"displayImage"_s, [&] { m_displayImage = image; });
}

void VKTRuleCriterion::setView(const ViewPtr &view)
{
    changeValueForKey(u"view"_s, [&] { m_view = view; });
}

void VKTRuleCriterion::setChildCriteria(const VKTRuleCriterionList &childCriteria)
{
    changeValueForKey(u"childCriteria"_s, [&] { m_childCriteria = childCriteria; });
}

void VKTRuleCriterion::setRepresentedObject(const QVariant &object)
{
    changeValueForKey(u"representedObject"_s, [&] { m_representedObject = object; });
}

void VKTRuleCriterion::setShowAsOption(bool show)
{
    changeValueForKey(u"showAsOption"_s, [&] { m_showAsOption = show; });
}

void VKTRuleCriterion::setShowIfNecessary(bool show)
{
    changeValueForKey(u"showIfNecessary"_s, [&] { m_showIfNecessary = show; });
}

void VKTRuleCriterion::setSeparator(bool separator)
{
    changeValueForKey(u"separator"_s, [&] { m_separator = separator; });
}

void VKTRuleCriterion::addChildCriterion(const VKTRuleCriterionPtr &childCriterion)
{
    setChildCriteria(VKTRuleLists::adding(m_childCriteria, childCriterion, criterionChildTexts));
}

void VKTRuleCriterion::removeChildCriterion(const VKTRuleCriterionPtr &childCriterion)
{
    if (auto list = VKTRuleLists::removing(m_childCriteria, childCriterion))
        setChildCriteria(*list);
}

void VKTRuleCriterion::addChildCriteriaFromArray(
    const std::optional<VKTRuleCriterionList> &childCriteria)
{
    setChildCriteria(
        VKTRuleLists::addingArray(m_childCriteria, childCriteria, criterionChildTexts));
}

void VKTRuleCriterion::removeChildCriteriaInArray(
    const std::optional<VKTRuleCriterionList> &childCriteria)
{
    if (auto list = VKTRuleLists::removingArray(m_childCriteria, childCriteria))
        setChildCriteria(*list);
}

void VKTRuleCriterion::insertChildCriterion(const VKTRuleCriterionPtr &childCriterion,
                                            qsizetype childCriterionIndex)
{
    setChildCriteria(VKTRuleLists::inserting(m_childCriteria, childCriterion, childCriterionIndex,
                                             criterionChildTexts));
}

void VKTRuleCriterion::replaceChildCriterion(const VKTRuleCriterionPtr &previousChildCriterion,
                                             const VKTRuleCriterionPtr &newChildCriterion)
{
    if (auto list = VKTRuleLists::replacing(m_childCriteria, previousChildCriterion,
                                            newChildCriterion, criterionChildTexts))
        setChildCriteria(*list);
}

VKTRuleCriterionPtr
VKTRuleCriterion::childCriterionWithRepresentedObject(const QVariant &object) const
{
    for (const VKTRuleCriterionPtr &child : m_childCriteria) {
        if (WZEqual(child->representedObject(), object))
            return child;
    }
    return nullptr;
}

VKTRuleCriterionList VKTRuleCriterion::defaultSelectedCriteria()
{
    VKTRuleCriterionList path { shared_from_this() };
    if (!m_childCriteria.isEmpty())
        path.append(m_childCriteria.first()->defaultSelectedCriteria());
    return path;
}

QString VKTRuleCriterion::description() const
{
    const QString base = Platform::Object::description();
    if (!m_title.isEmpty())
        return u"%1{title=%2}"_s.arg(base, m_title);
    if (m_separator)
        return u"%1{separator=YES}"_s.arg(base);
    if (m_view)
        return u"%1{view=%2}"_s.arg(base, m_view->description());
    return base;
}
