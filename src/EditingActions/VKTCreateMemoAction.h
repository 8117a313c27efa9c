#pragma once

#include "Actions/VKTAction.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QString>

#include <optional>

class VKTMemo;
class VKTProject;

/*!
    \brief Creates a memo whose page is made from a plain text (VKTPlainTextPage), stored as
    library content ("html", QHTML2).

    A given name is cleaned and checked by the memo rule (blanks: 515, another memo's name:
    514); without one the memo is named "Memo", made unique with " (2)" …. A memo that already
    bears the name exactly is handed back as memo() and the run is Unchanged, with no content
    stored. Page and plainText are in composed form (NFC). No progress task; undo name "Create
    Memo"; memo() is the new memo (the main context's after finishing).
*/
class VKTCreateMemoAction : public VKTProjectAction
{
public:
    // Hard assertion: a project.
    VKTCreateMemoAction(VKTProject *project, std::optional<QString> memoName,
                        std::optional<QString> memoContent);
    ~VKTCreateMemoAction() override;

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;
    // "NameLength": the memo's name in UTF-16 code units.
    QVariantMap metricMeasurements() const override;
    QString className() const override;

    std::optional<QString> memoName() const { return m_name; }
    VKTMemo *memo() const;

private:
    Platform::ObjectID m_projectID;
    std::optional<QString> m_name;
    QString m_content;
    Platform::WeakRef<VKTMemo> m_memo;
};
