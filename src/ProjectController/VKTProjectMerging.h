#pragma once

#include <QString>

/*!
    \brief What the project merge leaves for its report: the changes it made, as an HTML page.

    The merge actions implement it; the project's merge command reads it for the report it
    offers after a successful merge.
*/
class VKTProjectMerging
{
public:
    virtual ~VKTProjectMerging() = default;
    virtual QString changeReportHTML() const = 0;
};
