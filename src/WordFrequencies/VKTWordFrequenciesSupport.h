#pragma once

#include "Common/NSString+VKTAdditions.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"

#include <QString>

// What the module's counts, lists and actions share.
namespace VKTWordFrequenciesSupport {

// Workbook cells are cut to this many UTF-16 code units.
inline constexpr qint64 workbookCellLength = 32767;

// \a text as the text of a workbook cell: cut, control characters removed, XML-escaped.
inline QString workbookCellText(const QString &text)
{
    return VKTAdditions::vkt_stringByRemovingControlCharactersAndAddingXMLEscapes(
        VKTAdditions::vkt_stringByTruncatingToLength(text, workbookCellLength));
}

// The string table's text for \a english.
inline QString localized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// The thread's progress monitor, or null.
inline VKTProgressMonitor *currentMonitor()
{
    return VKTProgressMonitor::hasCurrentProgressMonitor()
        ? VKTProgressMonitor::currentProgressMonitor()
        : nullptr;
}

} // namespace VKTWordFrequenciesSupport
