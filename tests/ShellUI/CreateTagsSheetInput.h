#pragma once

// Names entered on the create-codes sheet as a user pastes them: each into the next row, Tab
// between rows.

#include "ProjectControllerUI/VKTCreateTagsWindowController.h"

#include <QStringList>
#include <QTest>

namespace ShellUICreateTagsSheet {

inline void enterRows(VKTCreateTagsWindowController *sheet, const QStringList &names)
{
    for (qsizetype index = 0; index < names.size(); ++index) {
        if (index > 0)
            QTest::keyClick(sheet->textFields().at(index - 1), Qt::Key_Tab);
        sheet->textFields().at(index)->insert(names.at(index));
    }
}

} // namespace ShellUICreateTagsSheet
