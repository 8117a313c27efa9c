#pragma once

#include "Platform/Foundation/Object.h"
#include "Platform/Text/AttributedString.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

namespace Platform {
class ControlPrototype;
}

class VKTRuleCriterion;
using VKTRuleCriterionPtr = std::shared_ptr<VKTRuleCriterion>;
using VKTRuleCriterionList = QList<VKTRuleCriterionPtr>;

/*!
    \brief One choice of a rule row: a menu item of a pop-up (title, styled title, image), a
    separator, or a control shown in the row (`view`), with the choices that follow it.

    Equality is identity. The display variants are what the closed pop-up shows while this
    criterion is chosen; each falls back to its plain counterpart. `view` is a control prototype:
    every row that shows the criterion makes its own copy of it. Criteria trees may share
    criterion objects; nothing points back to a parent.

    Observable keys: "title", "attributedTitle", "image", "displayTitle",
    "displayAttributedTitle", "displayImage", "view", "childCriteria" (the list read as the
    addresses of its elements), "showAsOption", "showIfNecessary", "separator". Every setter
    announces its change, also when the value stays.

    \note Main thread only.
*/
class VKTRuleCriterion : public Platform::Object,
                         public std::enable_shared_from_this<VKTRuleCriterion>
{
    TAVREL_OBJECT(VKTRuleCriterion, Platform::Object)

public:
    using ViewPtr = std::shared_ptr<Platform::ControlPrototype>;

    VKTRuleCriterion();
    ~VKTRuleCriterion() override;

    // The factories. A title must not be empty ("title.length > 0"), a view must be set ("view").
    [[nodiscard]] static VKTRuleCriterionPtr
    criterionWithTitle(const QString &title,
                       const std::optional<Platform::AttributedString> &attributedTitle,
                       const QImage &image, const VKTRuleCriterionList &childCriteria);
    [[nodiscard]] static VKTRuleCriterionPtr criterionWithTitle(const QString &title);
    [[nodiscard]] static VKTRuleCriterionPtr
    criterionWithTitle(const QString &title, const VKTRuleCriterionList &childCriteria);
    [[nodiscard]] static VKTRuleCriterionPtr
    criterionWithView(const ViewPtr &view, const VKTRuleCriterionList &childCriteria);
    [[nodiscard]] static VKTRuleCriterionPtr criterionWithView(const ViewPtr &view);
    [[nodiscard]] static VKTRuleCriterionPtr separatorCriterion();

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    const std::optional<Platform::AttributedString> &attributedTitle() const
    {
        return m_attributedTitle;
    }
    void setAttributedTitle(const std::optional<Platform::AttributedString> &title);
    QImage image() const { return m_image; }
    void setImage(const QImage &image);
    QString displayTitle() const { return m_displayTitle; }
    void setDisplayTitle(const QString &title);
    const std::optional<Platform::AttributedString> &displayAttributedTitle() const
    {
        return m_displayAttributedTitle;
    }
    void setDisplayAttributedTitle(const std::optional<Platform::AttributedString> &title);
    QImage displayImage() const { return m_displayImage; }
    void setDisplayImage(const QImage &image);
    ViewPtr view() const { return m_view; }
    void setView(const ViewPtr &view);
    VKTRuleCriterionList childCriteria() const { return m_childCriteria; }
    void setChildCriteria(const VKTRuleCriterionList &childCriteria);
    QVariant representedObject() const { return m_representedObject; }
    void setRepresentedObject(const QVariant &object);
    bool showAsOption() const { return m_showAsOption; }
    void setShowAsOption(bool show);
    bool showIfNecessary() const { return m_showIfNecessary; }
    void setShowIfNecessary(bool show);
    bool isSeparator() const { return m_separator; }
    void setSeparator(bool separator);

    // The list family of the child criteria.
    void addChildCriterion(const VKTRuleCriterionPtr &childCriterion);
    void removeChildCriterion(const VKTRuleCriterionPtr &childCriterion);
    void addChildCriteriaFromArray(const std::optional<VKTRuleCriterionList> &childCriteria);
    void removeChildCriteriaInArray(const std::optional<VKTRuleCriterionList> &childCriteria);
    void insertChildCriterion(const VKTRuleCriterionPtr &childCriterion,
                              qsizetype childCriterionIndex);
    void replaceChildCriterion(const VKTRuleCriterionPtr &previousChildCriterion,
                               const VKTRuleCriterionPtr &newChildCriterion);

    // The first child whose represented object equals \a object (WZEqual), or null.
    VKTRuleCriterionPtr childCriterionWithRepresentedObject(const QVariant &object) const;
    // This criterion, then the path of first children down to a leaf.
    VKTRuleCriterionList defaultSelectedCriteria();

    // "<base>{title=...}", "<base>{separator=YES}", "<base>{view=...}" or the base.
    QString description() const override;

private:
    QString m_title;
    std::optional<Platform::AttributedString> m_attributedTitle;
    QImage m_image;
    QString m_displayTitle;
    std::optional<Platform::AttributedString> m_displayAttributedTitle;
    QImage m_displayImage;
    ViewPtr m_view;
    VKTRuleCriterionList m_childCriteria;
    QVariant m_representedObject;
    bool m_showAsOption = false;
    bool m_showIfNecessary = false;
    bool m_separator = false;
};

// What key-value observers read for a list of rules or criteria: the elements' addresses.
template<class T> QVariantList VKTRuleListValue(const QList<std::shared_ptr<T>> &list)
{
    QVariantList value;
    value.reserve(list.size());
    for (const auto &element : list)
        value.append(QVariant::fromValue(quintptr(element.get())));
    return value;
}

Q_DECLARE_METATYPE(VKTRuleCriterionPtr)
