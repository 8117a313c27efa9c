#pragma once

#include "Actions/VKTAction.h"
#include "CodingTools/VKTFocusGroupsCoding.h"

#include <QRegularExpression>

/*!
    \brief Finds the speakers of focus-group transcripts as an action (VKTFocusGroupsCoding over
    the run's project context): coding() holds the result, none when the search was cancelled.
    It changes nothing: Unchanged.
*/
class VKTCreateFocusGroupsCodingAction : public VKTProjectAction
{
public:
    // Hard assertions: at least one document ("documents.count > 0") and a valid matcher.
    VKTCreateFocusGroupsCodingAction(const QList<VKTDocument *> &documents,
                                     const QRegularExpression &matcher);
    ~VKTCreateFocusGroupsCodingAction() override;

    const VKTFocusGroupsCodingPointer &coding() const { return m_coding; }

    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;

private:
    QList<Platform::ObjectID> m_documentIDs;
    QRegularExpression m_matcher;
    VKTFocusGroupsCodingPointer m_coding;
};
