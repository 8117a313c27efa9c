#pragma once

#include "Actions/VKTAction.h"
#include "CodingTools/VKTFocusGroupsCoding.h"

/*!
    \brief Codes the turns of the selected speakers of a VKTFocusGroupsCoding.

    The speakers that are selected and have a code name are used; their code names (each once)
    are made codes where none bears them and added to the code group "Focus Group Coding" (made
    when missing). In every document of the coding still in the store, a non-empty paragraph
    holding a hit of a used speaker starts a turn of every speaker with a hit in it; the
    paragraphs after it join the turn up to the next such paragraph; text before the first is in
    no turn. Each turn becomes one quotation over its whole range in the document's first layer
    (text locators for text documents, PDF text locators for PDFs), coded with the codes of its
    speakers. numberOfCodings() counts the codings made (reused ones not). No used speaker:
    Unchanged. A step that fails or is cancelled ends the run with its result. Progress "Coding
    Focus Group…", undo name "Focus Group Coding".
*/
class VKTCodingFocusGroupsAction : public VKTProjectAction
{
public:
    // Hard assertion: a coding.
    explicit VKTCodingFocusGroupsAction(VKTFocusGroupsCodingPointer coding);
    ~VKTCodingFocusGroupsAction() override;

    const VKTFocusGroupsCodingPointer &coding() const { return m_coding; }
    quint64 numberOfCodings() const { return m_numberOfCodings; }
    quint64 numberOfSpeakers() const { return m_numberOfSpeakers; }
    quint64 numberOfDocuments() const { return m_numberOfDocuments; }

    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    // "NumTagQuotationLinks", "NumDocs", "SpeakersCount".
    QVariantMap metricMeasurements() const override;
    QString className() const override;

private:
    VKTFocusGroupsCodingPointer m_coding;
    quint64 m_numberOfCodings = 0;
    quint64 m_numberOfSpeakers = 0;
    quint64 m_numberOfDocuments = 0;
};
