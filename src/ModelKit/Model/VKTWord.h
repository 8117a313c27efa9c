#pragma once

#include "ModelKit/Model/Categories/VKTOwnUUID.h"
#include "ModelKit/Model/Generated/_VKTWord.h"

#include <QStringList>

// The four built-in exclusion patterns (the name keeps its historical spelling).
inline const QString VKTWordExludeSingleCharacter = QStringLiteral("\\b(\\w)\\b");
inline const QString VKTWordExludeNumbers = QStringLiteral("(\\d+)(((.|,)\\d+)+)?");
inline const QString VKTWordExludeHyphens = QStringLiteral("-+");
inline const QString VKTWordExludeUnderscores = QStringLiteral("_+");

/*!
    \brief One entry of a word list (VKTWordList): a literal word or, when regularExpression is
    set, a regular expression; it takes part in filtering only while enabled, and may carry a
    plain-text remark. The word's UUID is its own (VKTOwnUUID).

    \note Thread: the context's queue.
*/
class VKTWord : public VKTOwnUUID<_VKTWord>
{
    TAVREL_OBJECT(VKTWord, VKTOwnUUID<_VKTWord>)
public:
    using VKTOwnUUID<_VKTWord>::VKTOwnUUID;

    // The four expressions every new stop list starts with: a single word character standing
    // alone, numbers (digit groups joined by one character each), runs of hyphens and runs of
    // underscores.
    static const QStringList &defaultRegularExpressions();

    // An expression entry whose text is one of the four exactly; never a literal word.
    bool isDefaultRegularExpression() const;
};
