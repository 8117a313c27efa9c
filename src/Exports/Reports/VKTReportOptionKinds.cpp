/*
 * Each kind builds a fresh object and fills it through copyBaseInto(); only info options add a
 * field, their bit.
 */
#include "Exports/Reports/VKTReportOptionKinds.h"

std::shared_ptr<VKTReportOption> VKTInfoReportOption::copy() const
{
    auto made = std::make_shared<VKTInfoReportOption>();
    copyBaseInto(*made);
    made->m_info = m_info;
    return made;
}

std::shared_ptr<VKTReportOption> VKTTitleReportOption::copy() const
{
    auto made = std::make_shared<VKTTitleReportOption>();
    copyBaseInto(*made);
    return made;
}
