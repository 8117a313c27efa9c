#pragma once

#include "Exports/VKTReportOption.h"
#include "Presentation/VKTEntity+VKTRelatedEntities.h"

#include <QStringList>
#include <QVariantList>

// The related lists of a report, as numbers: the same numbers as the related entities'
// relationships. Its VKTReportInfo bit is VKTReportInfoForRelationship().
using VKTReportRelationship = VKTRelatedEntitiesRelationship;
enum : VKTReportRelationship {
    // The reported entities themselves (the root option).
    VKTReportRelationshipNone = 0,
    // The document of a quotation, the documents a code is used in.
    VKTReportRelationshipDocuments = 1,
    // The quotations of a document.
    VKTReportRelationshipQuotations = 2,
    // The codes used in a document.
    VKTReportRelationshipCodes = 3,
    // Linked documents: no entity type offers them.
    VKTReportRelationshipLinkedDocuments = 4,
    // The hyperlinked quotations of a quotation, the quotations linked to a memo or coded with
    // a code.
    VKTReportRelationshipLinkedQuotations = 5,
    VKTReportRelationshipLinkedMemos = 6,
    // The codes of a quotation, the codes linked to a memo or a code.
    VKTReportRelationshipLinkedCodes = 7,
    // The groups an entity belongs to.
    VKTReportRelationshipGroups = 8,
    // The members of a group.
    VKTReportRelationshipMembers = 9,
};

/*!
    \brief An option that prints one detail of the entities of its parent list: info() is one
    VKTReportInfo bit.
*/
class VKTInfoReportOption : public VKTReportOption
{
public:
    using VKTReportOption::VKTReportOption;

    quint64 info() const { return m_info; }
    void setInfo(quint64 info) { m_info = info; }

    std::shared_ptr<VKTReportOption> copy() const override;

private:
    quint64 m_info = 0;
};

/*!
    \brief The option of a grouping whose values are no entities: only its title is shown, and
    it has no children. The value lists are kept for callers that name the values.
*/
class VKTTitleReportOption : public VKTReportOption
{
public:
    using VKTReportOption::VKTReportOption;

    const QStringList &valueTitles() const { return m_valueTitles; }
    void setValueTitles(const QStringList &titles) { m_valueTitles = titles; }
    const QVariantList &values() const { return m_values; }
    void setValues(const QVariantList &values) { m_values = values; }

    // Carries the base fields only.
    std::shared_ptr<VKTReportOption> copy() const override;

private:
    QStringList m_valueTitles;
    QVariantList m_values;
};
