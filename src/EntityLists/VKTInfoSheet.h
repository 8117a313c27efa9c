#pragma once

#include "EntityLists/VKTExcelExporterXMLHelper.h"
#include "Platform/ObjectStore/ObjectID.h"
#include "Query/VKTConcreteEntityFilter.h"
#include "Query/VKTEntityFilter.h"
#include "Query/VKTEphemeralQueryTerm.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace Platform {
class ManagedObjectContext;
} // namespace Platform

class VKTEntity;
class VKTEntityGroup;
class VKTDocument;
class VKTProject;
class VKTTag;
class VKTUser;

// One extra caption-and-value row of an info sheet.
class VKTAuxiliaryInfo
{
public:
    static VKTAuxiliaryInfo infoWithTitle(const QString &title, const QString &value);
    QString title;
    QString value;
};

/*!
    \brief What a table export exported, written as the workbook sheet "Info": a bold caption
    and its value per row, one row per fact that is set (title, project, user, date, search,
    scope, global filter, query term, then the extra rows after an empty row).

    The sheet is filled on the main thread and written on the export's queue, in its own
    context. The entities are therefore kept by object ID and looked up again in the writing
    context; an entity that context does not find (deleted, or of another store) drops its row
    or line.

    \note Fill on the main thread; write on the queue of the writing context.
*/
class VKTInfoSheet
{
public:
    VKTInfoSheet() = default;
    virtual ~VKTInfoSheet() = default;

    QString title;
    QDateTime timestamp;
    QString searchString;
    VKTEphemeralQueryTermPointer searchTerm;
    VKTEphemeralQueryTermPointer queryTerm;
    QList<VKTConcreteEntityFilterPointer> scopeFilter;
    QList<VKTConcreteEntityFilterPointer> globalFilter;
    QList<VKTAuxiliaryInfo> auxiliaryInfos;

    void setProject(const VKTProject *project);
    void setUser(const VKTUser *user);
    void setScopeEntities(const QList<VKTEntity *> &entities);

    // The sheet "Info" (hard assertion "Invalid parameter not satisfying: context" without one).
    VKTXMLElement XMLElementWithContext(Platform::ManagedObjectContext *context) const;
    QByteArray XMLStringWithContext(Platform::ManagedObjectContext *context) const;

    // Appends the rows to \a sheet; subclasses call the base first, then add their own.
    virtual void prepareXMLSheet(VKTXMLElement &sheet,
                                 Platform::ManagedObjectContext *context) const;

    static void appendRowToSheet(VKTXMLElement &sheet, const QString &title, const QString &value);
    static void appendEmptyRowToSheet(VKTXMLElement &sheet);
    static QString concreteEntityFilterTitle(const VKTConcreteEntityFilter &filter,
                                             Platform::ManagedObjectContext *context);

protected:
    // The entity \a id names in \a context, null when it is not there (or deleted).
    static VKTEntity *entityInContext(const std::optional<Platform::ObjectID> &id,
                                      Platform::ManagedObjectContext *context);
    static std::optional<Platform::ObjectID> idOf(const VKTEntity *entity);
    // Appends "caption: title of the entity" when \a id is found in \a context.
    static void appendEntityRow(VKTXMLElement &sheet, const QString &title,
                                const std::optional<Platform::ObjectID> &id,
                                Platform::ManagedObjectContext *context);

private:
    std::optional<Platform::ObjectID> m_project;
    std::optional<Platform::ObjectID> m_user;
    QList<Platform::ObjectID> m_scopeEntities;
};

// The info sheet of a quotation list opened from a cell of the code-document table.
class VKTTagDocumentInfoSheet : public VKTInfoSheet
{
public:
    void setDocument(const VKTDocument *document);
    void setDocumentGroup(const VKTEntityGroup *group);
    void setTag(const VKTTag *tag);
    void setTagGroup(const VKTEntityGroup *group);

    void prepareXMLSheet(VKTXMLElement &sheet,
                         Platform::ManagedObjectContext *context) const override;

private:
    std::optional<Platform::ObjectID> m_document;
    std::optional<Platform::ObjectID> m_documentGroup;
    std::optional<Platform::ObjectID> m_tag;
    std::optional<Platform::ObjectID> m_tagGroup;
};

// The info sheet of a quotation list opened from a cell of the code co-occurrence table.
class VKTTagCooccurenceInfoSheet : public VKTInfoSheet
{
public:
    void setTag(const VKTTag *tag);
    void setRowTag(const VKTTag *tag);
    void setColumnTag(const VKTTag *tag);

    void prepareXMLSheet(VKTXMLElement &sheet,
                         Platform::ManagedObjectContext *context) const override;
    // An indented caption-and-value row: an empty cell first.
    static void appendThreeColumnRowToSheet(VKTXMLElement &sheet, const QString &title,
                                            const QString &value);

private:
    std::optional<Platform::ObjectID> m_tag;
    std::optional<Platform::ObjectID> m_rowTag;
    std::optional<Platform::ObjectID> m_columnTag;
};
