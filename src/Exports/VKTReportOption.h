#pragma once

#include "ModelKit/Model/VKTModelTypes.h"

#include <QList>
#include <QString>

#include <memory>

/*!
    \brief One option of a report's option tree: a title, whether it is ticked (active) and
    whether it can be ticked (enabled), the options below it and the one above.

    The children hold their parent weakly; setOptions() makes this option the parent of each
    child (when this option is held by a shared pointer). copy() answers a new option of the
    same class with the same title and flags and the same child options (a shallow copy of the
    array: the children are shared, and stay the original's children), without parent; each
    subclass copies its own fields too.

    \note Used on one thread at a time; the report window copies a tree before another thread
    reads it.
*/
class VKTReportOption : public std::enable_shared_from_this<VKTReportOption>
{
public:
    VKTReportOption() = default;
    explicit VKTReportOption(const QString &title)
        : m_title(title)
    { }
    virtual ~VKTReportOption();
    VKTReportOption(const VKTReportOption &) = delete;
    VKTReportOption &operator=(const VKTReportOption &) = delete;

    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    bool isActive() const { return m_active; }
    void setActive(bool active) { m_active = active; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }

    const QList<std::shared_ptr<VKTReportOption>> &options() const { return m_options; }
    void setOptions(const QList<std::shared_ptr<VKTReportOption>> &options);
    void addOption(const std::shared_ptr<VKTReportOption> &option);
    // Null for a top option, or once the parent is gone.
    std::shared_ptr<VKTReportOption> parentOption() const { return m_parentOption.lock(); }
    void setParentOption(const std::shared_ptr<VKTReportOption> &parent)
    {
        m_parentOption = parent;
    }

    virtual std::shared_ptr<VKTReportOption> copy() const;

protected:
    // Gives \a copy this option's title, flags and child array.
    void copyBaseInto(VKTReportOption &copy) const;

private:
    QString m_title;
    bool m_active = false;
    bool m_enabled = true;
    QList<std::shared_ptr<VKTReportOption>> m_options;
    std::weak_ptr<VKTReportOption> m_parentOption;
};

/*!
    \brief The option of a related list: the entities of \a resultType related to the entities
    of the level above by a relationship (VKTRelatedEntitiesRelationship, 1 to 9). Simple (no
    active child) it prints as an inline list of the entity above (the relationship's
    VKTReportInfo bit); with an active child it becomes a caption node with the related
    entities as nodes below it.
*/
class VKTEntityReportOption : public VKTReportOption
{
public:
    using VKTReportOption::VKTReportOption;

    VKTResultType resultType() const { return m_resultType; }
    void setResultType(const VKTResultType &type) { m_resultType = type; }
    quint64 relationship() const { return m_relationship; }
    void setRelationship(quint64 relationship) { m_relationship = relationship; }

    std::shared_ptr<VKTReportOption> copy() const override;

private:
    VKTResultType m_resultType;
    quint64 m_relationship = 0;
};

/*!
    \brief Five flags of a report's configuration, all off when made. Nothing reads them yet.
*/
struct VKTReportConfigurationNode
{
    bool ownership = false;
    bool tags = false;
    bool groups = false;
    bool comments = false;
    bool content = false;
};

/*!
    \brief Which options of an option tree start ticked: the info options whose bits are in
    infos (VKTReportInfo), and for each sub-template the entity option of its relationship, with
    the sub-template applied to that option in turn. The relationship of a top template is 0.
*/
struct VKTReportOptionTemplate
{
    quint64 relationship = 0;
    quint64 infos = 0;
    QList<VKTReportOptionTemplate> optionTemplates;

    friend bool operator==(const VKTReportOptionTemplate &, const VKTReportOptionTemplate &)
        = default;
};
