#pragma once

// What the report tests share: the result types they report and finding an option by title.

#include "Exports/Reports/VKTReportOptionTree.h"

#include "TestSupport/TavrelTest.h"

namespace ReportTest {

using OptionPointer = VKTReportOptionTree::OptionPointer;

inline constexpr VKTResultType documents { 3, 0, 0, 0 }, quotations { 6, 0, 0, 0 },
    memos { 7, 0, 0, 0 }, codes { 8, 0, 0, 0 }, codeGroups { 11, 8, 0, 0 },
    networks { 12, 0, 0, 0 }, users { 4, 0, 0, 0 }, projects { 1, 0, 0, 0 },
    codeLinks { 9, 0, 1, 0 };

// The option of \a options titled \a title; a failure and a fresh option when there is none.
inline OptionPointer optionTitled(const QList<OptionPointer> &options, const QString &title)
{
    for (const OptionPointer &option : options)
        if (option->title() == title)
            return option;
    ADD_FAILURE() << "no option " << title.toStdString();
    return std::make_shared<VKTReportOption>();
}

} // namespace ReportTest
