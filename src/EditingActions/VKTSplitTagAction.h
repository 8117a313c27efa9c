#pragma once

#include "Actions/VKTAction.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QList>
#include <QMap>
#include <QString>

class VKTQuotation;
class VKTTag;

/*!
    \brief Splits a code: for each new name a code of that name (an existing one reused, as the
    name rule compares names) codes the quotations listed under the name; the split code then
    keeps only its own subset, or is deleted. Progress "Split Code…", undo name "Split Code".

    The own subset is the union of the entries whose name resolves to the split code: the entry
    whose cleaned name is exactly the code's name, and any other that the name rule takes for
    the same code ("trust" beside "Trust" adds its quotations to the code's own). Two names that
    resolve to one other code code all of their quotations with it. With copyComments a new code
    that has no comment gets a copy of each comment of the split code. A split code gone before
    the run is Unchanged; a name whose code cannot be made fails with the creation's error.
*/
class VKTSplitTagAction : public VKTProjectAction
{
public:
    // Hard assertion: a code ("originalTag").
    VKTSplitTagAction(VKTTag *originalTag,
                      const QMap<QString, QList<VKTQuotation *>> &quotationsByTagName,
                      bool deleteOriginalTag, bool deleteOrphanedQuotations, bool copyComments);
    ~VKTSplitTagAction() override;

    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;

private:
    Platform::ObjectID m_originalID;
    QList<std::pair<QString, QList<Platform::ObjectID>>> m_quotationsByName;
    bool m_deleteOriginalTag;
    bool m_deleteOrphanedQuotations;
    bool m_copyComments;
};
