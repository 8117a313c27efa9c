#pragma once

#include "Areas/VKTArea.h"
#include "EntityListsUI/VKTConcreteEntityFilterEditorArea.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Query/VKTEphemeralQueryTerm.h"

#include <QPointer>

#include <memory>

class QPlainTextEdit;
class VKTManagedObjectContext;
class VKTQueryEditorArea;

// Told when the user gives the editor another query.
class VKTQueryEditorAreaDelegate
{
public:
    virtual ~VKTQueryEditorAreaDelegate();
    virtual void queryEditorAreaDidChangeQueryTerm(VKTQueryEditorArea *area) = 0;
};

/*!
    \brief The query of a list, shown read-only: one line per sentence of the term
    (`enumerateStringsInContext`), indented by depth, "No query" without one.

    The host sets the query with setQueryTerm() (no message back) and tells the editor when it
    changed the term in place (reloadQueryTerm()); a query handed in by the user goes through
    userDidChangeQueryTerm(), which tells the delegate. The options (extended operations, a nil
    query, nil entities) and the concrete filters the query may refer to are kept for the host.

    \note Main thread.
*/
class VKTQueryEditorArea : public VKTArea
{
    Q_OBJECT
    TAVREL_OBJECT(VKTQueryEditorArea, VKTArea)

public:
    explicit VKTQueryEditorArea(QObject *parent = nullptr);
    ~VKTQueryEditorArea() override;

    std::shared_ptr<VKTManagedObjectContext> managedObjectContext() const { return m_context; }
    void setManagedObjectContext(const std::shared_ptr<VKTManagedObjectContext> &context);
    VKTResultType resultType() const { return m_resultType; }
    void setResultType(const VKTResultType &resultType) { m_resultType = resultType; }
    bool allowsExtendedOperations() const { return m_allowExtendedOperations; }
    void setAllowExtendedOperations(bool allow) { m_allowExtendedOperations = allow; }
    bool allowsNilQuery() const { return m_allowNilQuery; }
    void setAllowNilQuery(bool allow) { m_allowNilQuery = allow; }
    bool allowsNilEntities() const { return m_allowNilEntities; }
    void setAllowNilEntities(bool allow) { m_allowNilEntities = allow; }
    QList<VKTConcreteEntityFilterPointer> concreteEntityFilters() const { return m_filters; }
    void setConcreteEntityFilters(const QList<VKTConcreteEntityFilterPointer> &filters);
    VKTQueryEditorAreaDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTQueryEditorAreaDelegate *delegate) { m_delegate = delegate; }

    VKTEphemeralQueryTermPointer queryTerm() const { return m_queryTerm; }
    void setQueryTerm(const VKTEphemeralQueryTermPointer &term);
    void reloadQueryTerm();
    void userDidChangeQueryTerm(const VKTEphemeralQueryTermPointer &term);
    // The lines shown.
    QStringList lines() const;

protected:
    void loadView() override;

private:
    std::shared_ptr<VKTManagedObjectContext> m_context;
    VKTResultType m_resultType;
    bool m_allowExtendedOperations = false;
    bool m_allowNilQuery = false;
    bool m_allowNilEntities = false;
    QList<VKTConcreteEntityFilterPointer> m_filters;
    VKTQueryEditorAreaDelegate *m_delegate = nullptr;
    VKTEphemeralQueryTermPointer m_queryTerm;
    QPointer<QPlainTextEdit> m_text;
};
