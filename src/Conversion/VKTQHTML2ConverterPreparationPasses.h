#pragma once

#include "Conversion/VKTQHTML2ConverterContext.h"

#include <QSet>
#include <QString>

namespace Platform::DOM {
class Element;
}

/*!
    \brief The first passes of a conversion, made before any element moves.

    1. Comments inside the body go (those of the head and outside the body stay).
    2. The root element keeps only its head and body; the head's style sheets are cleaned
       (VKTQHTML2StyleCleaner) and each holds the table rule
       "table { table-layout: fixed; word-wrap: break-word; border-collapse: collapse; }"; the
       head gets a title when it has none, the UTF-8 declarations when it lacks them, and the
       converter's three identifying meta elements (generator, application, application
       version), which replace any of those names already there (a text converted again keeps
       one set). An empty head ends as: Content-Type meta, version, application, generator,
       charset meta, title, style sheet. Head elements carry no id.
    3. Every element inside the body gets a positive id no other element has: unique QHTML1 ids
       stay; when one is used twice the whole body is numbered afresh in document order (the
       body 0); an element without an id (or with one that is not a positive number) gets the
       next one above the highest. `currentID` ends at the highest id in use.

    Each always succeeds.
*/
class VKTQHTML2ConverterRemoveCommentPass final : public VKTAbstractQHTML2ConverterPass
{
public:
    bool performWithContext(VKTQHTML2ConverterContext &context, Platform::Error *error) override;
};

class VKTQHTML2ConverterPrePassAndHeaderCheck final : public VKTAbstractQHTML2ConverterPass
{
public:
    static const QString &tableRule();

    bool performWithContext(VKTQHTML2ConverterContext &context, Platform::Error *error) override;
    // The table-rule step of the head check.
    static void checkForCorrectTableStyle(Platform::DOM::Element *head);

private:
    void checkStructure();
    void checkHead();

    VKTQHTML2ConverterContext *m_context = nullptr;
};

class VKTQHTML2ConverterCheckIDsPass final : public VKTAbstractQHTML2ConverterPass
{
public:
    bool performWithContext(VKTQHTML2ConverterContext &context, Platform::Error *error) override;

private:
    void getHighestID();
    void searchID(const Platform::DOM::Element *element);
    void correctIDs();
    void checkChildNodesOf(Platform::DOM::Element *body);
    void checkForID(Platform::DOM::Element *element);

    VKTQHTML2ConverterContext *m_context = nullptr;
    QSet<quint32> m_usedIDs;
    bool m_idsAreUnique = true;
};
