/*
 * Holds the built-in exclusion expressions and recognizes a word entry that is one of them.
 */
#include "ModelKit/Model/VKTWord.h"

using namespace Qt::StringLiterals;

const Platform::ObjectClass &VKTWord::staticObjectClass()
{
    static const auto info = objectClassWithOwnUUIDKeys<VKTWord>(u"VKTWord"_s);
    return info;
}

const QStringList &VKTWord::defaultRegularExpressions()
{
    static const QStringList expressions { VKTWordExludeSingleCharacter, VKTWordExludeNumbers,
                                           VKTWordExludeHyphens, VKTWordExludeUnderscores };
    return expressions;
}

bool VKTWord::isDefaultRegularExpression() const
{
    // Both conditions count: an entry with the same text that is not flagged as a regular
    // expression is no default, and the text must match exactly, including case.
    return regularExpressionValue() && defaultRegularExpressions().contains(text());
}
