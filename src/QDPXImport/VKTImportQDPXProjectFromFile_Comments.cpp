// The comments of imported objects: an element's "Description" and the notes its "NoteRef"s
// name, as one comment.

#include "QDPXImport/VKTImportQDPXProjectFromFile.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/NSString+VKTLocalization.h"
#include "EditingActions/VKTPlainTextComment.h"
#include "Library/VKTCreateCommentAction.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTProject.h"
#include "Platform/Foundation/MutableSetProxy.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Shell/VKTConstants.h"

using namespace Qt::StringLiterals;

namespace {

QString commentsLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// The comment action's code when no rich-text converter is installed.
constexpr qint64 commentsConverterMissingCode = 142;

} // namespace

bool VKTImportQDPXProjectFromFile::createCommentForEntity(Platform::ManagedObject *entity,
                                                          const Platform::XMLNode &element,
                                                          bool withDescription, bool withNoteRefs)
{
    const VKTQDPXDefinition &names = *m_definition;
    QString text;
    if (withDescription) {
        const Platform::XMLNode description = element.firstChildElement(u"Description"_s);
        // A blank description makes no comment (the comment action needs a text).
        if (!description.isNull() && !VKTAdditions::vkt_isEmpty(description.stringValue()))
            text = description.stringValue();
    }
    if (withNoteRefs) {
        const Platform::XMLNode notes = m_document->root().firstChildElement(u"Notes"_s);
        for (const Platform::XMLNode &reference : element.childElements(u"NoteRef"_s)) {
            const QUuid target = UUIDFromGUID(reference.attribute(names.targetGUIDAttribute()));
            if (target.isNull())
                continue;
            for (const Platform::XMLNode &note : notes.childElements(u"Note"_s)) {
                if (UUIDFromGUID(note.attribute(names.GUIDAttribute())) != target)
                    continue;
                Platform::Error error;
                const std::optional<QString> plain = getPlaintextForXMLElement(note, &error);
                if (plain)
                    text += u"\n*****\n"_s + *plain;
                break;
            }
        }
    }
    if (VKTAdditions::vkt_isEmpty(text))
        return false;
    return createCommentWithText(entity, element, text);
}

bool VKTImportQDPXProjectFromFile::createCommentWithText(Platform::ManagedObject *entity,
                                                         const Platform::XMLNode &element,
                                                         const QString &text)
{
    if (!entity) {
        addSummaryItem(VKTQDPXSummaryError, commentsLocalized("Unknown entity"),
                       commentsLocalized("Comment not imported because its owning entity could "
                                         "not be found."));
        return false;
    }
    const QString content = u"<html><head></head><body><p id=\"0\">%1</p></body></html>"_s.arg(
        VKTAdditions::vkt_stringByAddingXMLEscapes(text));
    const auto create = std::make_shared<VKTCreateCommentAction>(entity, content, QString(u""_s),
                                                                 text, m_project);
    const VKTActionResultPtr made = m_childActionContext.performAction(create);
    if (made->isSuccess())
        return true;
    // Without the rich-text converter the comment action cannot store its page; the plain-text
    // comment step makes the same comment without it.
    if (made->error().hasDomainAndCode(VKTErrorDomain, commentsConverterMissingCode)) {
        Platform::Error error;
        if (VKTComment *comment = VKTPlainTextComment::createComment(
                m_childActionContext, m_project ? m_project->currentUser() : nullptr, text,
                &error)) {
            Platform::MutableSetProxy(entity, u"comments"_s).add(comment);
            return true;
        }
    }
    addSummaryItem(VKTQDPXSummaryError, userfacingElementName(element),
                   commentsLocalized("Comment not imported. Unable to create comment."));
    return false;
}
