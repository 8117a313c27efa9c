#include "ShellUI/VKTPasswordText.h"

#include <QLineEdit>

#include <algorithm>

namespace VKTPasswordText {

void wipe(QString &text)
{
    if (!text.isEmpty()) {
        // data() detaches, so other holders of the same characters keep theirs.
        QChar *begin = text.data();
        std::fill(begin, begin + text.size(), QChar(u'\0'));
    }
    text = QString();
}

void wipe(QLineEdit *field)
{
    if (!field)
        return;
    field->clear();
    // clear() is undoable: a new text without undo drops the history holding the old one.
    field->setText(QString());
    field->setModified(false);
}

} // namespace VKTPasswordText
