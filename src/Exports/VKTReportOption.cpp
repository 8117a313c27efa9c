/*
 * Links options into trees with strong child lists and weak parent pointers, so parent and child
 * never keep each other alive, and copies one node at a time.
 */
#include "Exports/VKTReportOption.h"

VKTReportOption::~VKTReportOption() = default;

void VKTReportOption::setOptions(const QList<std::shared_ptr<VKTReportOption>> &options)
{
    m_options = options;
    const std::weak_ptr<VKTReportOption> self = weak_from_this();
    for (const auto &option : std::as_const(m_options))
        if (option)
            option->m_parentOption = self;
}

void VKTReportOption::addOption(const std::shared_ptr<VKTReportOption> &option)
{
    // Null is dropped here, whereas setOptions() keeps a null entry in the list and only skips its
    // parent link.
    if (!option)
        return;
    m_options.append(option);
    option->m_parentOption = weak_from_this();
}

std::shared_ptr<VKTReportOption> VKTReportOption::copy() const
{
    auto made = std::make_shared<VKTReportOption>();
    copyBaseInto(*made);
    return made;
}

void VKTReportOption::copyBaseInto(VKTReportOption &copy) const
{
    copy.m_title = m_title;
    copy.m_active = m_active;
    copy.m_enabled = m_enabled;
    // Assigned directly because setOptions() would make the copy the parent of the shared
    // children.
    copy.m_options = m_options;
}

std::shared_ptr<VKTReportOption> VKTEntityReportOption::copy() const
{
    auto made = std::make_shared<VKTEntityReportOption>();
    copyBaseInto(*made);
    made->m_resultType = m_resultType;
    made->m_relationship = m_relationship;
    return made;
}
