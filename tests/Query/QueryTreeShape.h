#pragma once

// A computation tree in short form for table tests: "op:entityType[/itemType][arguments](sub-
// terms)", object IDs written as the names the test gave them, numbers as numbers.

#include "Query/VKTComputationQueryTerm.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace QueryTest {

inline QString treeShape(const VKTComputationQueryTermPointer &term,
                         const QHash<Platform::ObjectID, QString> &names)
{
    if (!term)
        return QStringLiteral("null");
    QString text
        = QStringLiteral("%1:%2").arg(term->operation()).arg(term->resultType().entityType);
    if (term->resultType().itemEntityType)
        text += QStringLiteral("/%1").arg(term->resultType().itemEntityType);
    QStringList arguments;
    for (const VKTQueryArgument &argument : term->arguments())
        arguments << (argument.kind() == VKTQueryArgument::Kind::ObjectID
                          ? names.value(argument.objectIDValue(), QStringLiteral("?"))
                          : QString::number(argument.numberValue()));
    if (!arguments.isEmpty())
        text += u'[' + arguments.join(u',') + u']';
    QStringList subTerms;
    for (const VKTComputationQueryTermPointer &subTerm : term->subTerms())
        subTerms << treeShape(subTerm, names);
    if (!subTerms.isEmpty())
        text += u'(' + subTerms.join(u',') + u')';
    return text;
}

} // namespace QueryTest
