#include "QueryEditorsUI/VKTQueryEditorArea.h"

#include "Platform/Foundation/ObjectClass.h"

using namespace Qt::StringLiterals;

const Platform::ObjectClass &VKTQueryEditorArea::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTQueryEditorArea>(u"VKTQueryEditorArea"_s).build();
    return info;
}

VKTQueryEditorArea::VKTQueryEditorArea(QObject *parent)
    : VKTArea(QString(), parent)
{ }

VKTQueryEditorArea::~VKTQueryEditorArea() = default;

void VKTQueryEditorArea::setResultType(const VKTResultType &resultType)
{
    if (m_resultType == resultType)
        return;
    m_resultType = resultType;
    // The title row follows the kind; its objects stay, so a chosen quantifier stays chosen.
    if (!m_titleCriteria.isEmpty())
        m_titleCriteria.first()->setTitle(titleOfTitleCriterionForResultType(resultType));
}

void VKTQueryEditorArea::setManagedObjectContext(Platform::ManagedObjectContext *context)
{
    m_context = context;
}

QList<VKTEntity *> VKTQueryEditorArea::excludedEntities() const
{
    return m_excludedEntities;
}

void VKTQueryEditorArea::setExcludedEntities(const QList<VKTEntity *> &entities)
{
    m_excludedEntities = entities;
}

void VKTQueryEditorArea::setConcreteEntityFilters(
    const QList<std::shared_ptr<VKTConcreteEntityFilter>> &filters)
{
    m_concreteEntityFilters = filters;
}
