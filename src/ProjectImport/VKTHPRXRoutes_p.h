#pragma once

// The element routing of the version 2 reader and of the version 1 reader that subclasses it:
// both run the rows of their own tables through these.

#include "Actions/VKTActionResult.h"
#include "Platform/XML/XMLEventParser.h"
#include "ProjectImport/VKTHPRX2Parser.h"

#include <optional>

template<class Reader>
void VKTHPRX2Parser::routeStartElement(Reader *reader, const QString &name,
                                       const Attributes &attributes, const StartRow<Reader> *table,
                                       const QHash<QString, int> &routes)
{
    using namespace Qt::StringLiterals;
    const auto route = routes.constFind(name.toLower());
    if (route == routes.cend())
        return;
    const StartRow<Reader> &row = table[*route];
    if (row.guarded && !checkProject())
        return;
    if (row.operation) {
        (reader->*row.operation)(attributes);
    } else if (row.resultOperation) {
        const VKTActionResultPtr result = (reader->*row.resultOperation)(attributes);
        if (result && result->hasNotCompleted())
            setAbortedByActionResult(result);
    } else if (row.documentOperation) {
        const std::optional<QString> docID = HPRXDefinition().name(u"attDocID"_s);
        (reader->*row.documentOperation)(docID ? attributes.value(*docID) : QString());
    }
}

template<class Reader>
void VKTHPRX2Parser::routeEndElement(Reader *reader, Platform::XMLEventParser &parser,
                                     const QString &name, const EndRow<Reader> *table,
                                     const QHash<QString, int> &routes)
{
    if (abortedByActionResult()->hasNotCompleted()) {
        if (!parser.isStopped())
            parser.abort();
        return;
    }
    const auto route = routes.constFind(name.toLower());
    if (route == routes.cend())
        return;
    const EndRow<Reader> &row = table[*route];
    if (row.exact) {
        const std::optional<QString> exact
            = HPRXDefinition().name(QString::fromUtf16(row.property));
        if (!exact || name != *exact)
            return;
    }
    (reader->*row.operation)();
}
