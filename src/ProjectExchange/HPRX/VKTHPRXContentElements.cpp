/*
 * Writes a content handle and its files as a small element tree: the handle's element carries the
 * main content's file data and a type, and its children are the sub-contents and the metadata
 * attachments. The three element kinds take location, size and MD5 from one shared helper, but the
 * handle then replaces the location with its own UUID. Plain text and unsupported attachments are
 * recorded on the session as element failures, and the attributes gathered so far are still
 * returned.
 */
#include "ProjectExchange/HPRX/VKTHPRXContentElements.h"

#include "Common/NSString+VKTAdditions.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/FileSystem/UniformType.h"
#include "Platform/Foundation/Log.h"
#include "ProjectExchange/HPRX/VKTHPRXExportSession.h"
#include "ProjectExchange/ProjectExchangeLogging.h"
#include "Shell/VKTConstants.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

VKTHPRXContentHandleElement::VKTHPRXContentHandleElement(VKTContentHandle *handle)
    : VKTHPRXModelObjectElement(handle)
{ }

// The first matching check wins, so the order matters. An empty result stands for plain text,
// which the caller turns into a recorded failure; an unrecognised type is only logged, and its
// identifier is returned unchanged as the type.
QString VKTHPRXContentHandleElement::typeText(const VKTHPRXDefinition &names,
                                              const QString &typeIdentifier,
                                              const QString &extension)
{
    const Platform::UniformType type = Platform::UniformType::fromIdentifier(typeIdentifier);
    if (type.conformsTo(Platform::kUTTypeImage))
        return names.kImageType();
    if (type.conformsTo(Platform::kUTTypePlainText))
        return {};
    if (type.conformsTo(Platform::kUTTypePDF))
        return names.kPDFType();
    // Before the movies: MPEG-4 audio conforms to MPEG-4 and so to the movie type.
    if (type.conformsTo(Platform::kUTTypeAudio))
        return names.kAudioType();
    if (type.conformsTo(Platform::kUTTypeMovie) || type.conformsTo(Platform::kUTTypeVideo))
        return names.kVideoType();
    // HTML is recognised by the file extension, in any letter case, and not by conformance. The
    // identifier only picks between the two HTML types: anything other than UTTypeQHTML2 counts as
    // the first.
    if (extension.toLower() == u"html"_s)
        return typeIdentifier == UTTypeQHTML2 ? names.kQHTML2Type() : names.kQHTML1Type();
    TAVREL_LOG(lcProjectExchange, Warning).noquote()
        << u"Unknown content type: %1"_s.arg(typeIdentifier);
    return typeIdentifier;
}

QString
VKTHPRXContentHandleElement::elementNameForExportSession(VKTHPRXExportSession &session) const
{
    return session.HPRXDefinition().kContent();
}

VKTHPRXAttributes
VKTHPRXContentHandleElement::attributesForExportSession(VKTHPRXExportSession &session) const
{
    const VKTHPRXDefinition &names = session.HPRXDefinition();
    auto *handle = static_cast<VKTContentHandle *>(object());
    const VKTContent *main = handle->mainContent();
    VKTHPRXAttributes attributes;
    if (main)
        attributes = VKTHPRXSubContentElement::fileAttributes(names, *main);
    // The handle's UUID names the folder of its files in the archive.
    const QString location = UUIDText(handle->UUID());
    // Relies on fileAttributes() putting the location first: only that value is replaced, while
    // size and MD5 stay those of the main content. Without a main content the list is empty, and
    // the location is added alone.
    if (!attributes.isEmpty())
        attributes.first().second = location;
    else
        attributes.append({ names.attLoc(), location });
    if (!main)
        return attributes;
    const QString type = typeText(names, main->type(), main->extension());
    // The element keeps its location, size and MD5 but gets no type attribute here.
    if (type.isEmpty()) {
        session.recordElementFailure(
            u"No renderer type for plain text documents available (%1)"_s.arg(location));
        return attributes;
    }
    attributes.append({ names.attType(), type });
    return attributes;
}

QList<VKTHPRXExportablePtr>
VKTHPRXContentHandleElement::childrenForExportSession(VKTHPRXExportSession &session) const
{
    auto *handle = static_cast<VKTContentHandle *>(object());
    QList<VKTContent *> subContents;
    // Null entries and deleted contents are dropped before the sort, whose comparison dereferences
    // both pointers.
    for (VKTContent *content : handle->subContents())
        if (content && !content->isDeleted())
            subContents.append(content);
    // A stored set: by UUID, so that two exports agree.
    std::sort(subContents.begin(), subContents.end(), [](const VKTContent *a, const VKTContent *b) {
        return UUIDText(a->UUID()) < UUIDText(b->UUID());
    });
    QList<VKTHPRXExportablePtr> children;
    for (VKTContent *content : std::as_const(subContents))
        children.append(std::make_shared<VKTHPRXSubContentElement>(content));
    // Attachments follow the sub-contents, in the order the session returns them.
    for (VKTMediumMetadatum *metadatum :
         session.metadataAttachmentsForContentHandleUUID(handle->UUID()))
        children.append(std::make_shared<VKTHPRXAttachmentElement>(metadatum));
    return children;
}

VKTHPRXSubContentElement::VKTHPRXSubContentElement(VKTContent *content)
    : VKTHPRXModelObjectElement(content)
{ }

QString VKTHPRXSubContentElement::location(const VKTContent &content)
{
    // The hash replaces the file's base name and only the last suffix is kept: hash "ab12" with a
    // stored file "scan.tar.gz" gives "ab12.gz". Without a suffix no dot is added.
    const QString hash = QString::fromLatin1(content.currentHash());
    const QString extension = QFileInfo(content.currentURL().toLocalFile()).suffix();
    return extension.isEmpty() ? hash : hash + u'.' + extension;
}

// The location must stay the first entry, because the handle's element overwrites it by position.
VKTHPRXAttributes VKTHPRXSubContentElement::fileAttributes(const VKTHPRXDefinition &names,
                                                           const VKTContent &content)
{
    // The extension is the stored file's own, any character a file name holds: escaped here
    // (the entry keeps the raw name, which the attribute reads back as).
    return { { names.attLoc(), VKTAdditions::vkt_stringByAddingXMLEscapes(location(content)) },
             { names.attSize(), QString::number(content.currentSize().toULongLong()) },
             { names.attMD5(), QString::fromLatin1(content.currentHash()) } };
}

QString VKTHPRXSubContentElement::elementNameForExportSession(VKTHPRXExportSession &session) const
{
    return session.HPRXDefinition().kSubContent();
}

VKTHPRXAttributes
VKTHPRXSubContentElement::attributesForExportSession(VKTHPRXExportSession &session) const
{
    return fileAttributes(session.HPRXDefinition(), *static_cast<VKTContent *>(object()));
}

VKTHPRXAttachmentElement::VKTHPRXAttachmentElement(VKTMediumMetadatum *metadatum)
    : VKTHPRXModelObjectElement(metadatum)
{ }

QString VKTHPRXAttachmentElement::elementNameForExportSession(VKTHPRXExportSession &session) const
{
    return session.HPRXDefinition().kAttachment();
}

VKTHPRXAttributes
VKTHPRXAttachmentElement::attributesForExportSession(VKTHPRXExportSession &session) const
{
    const VKTHPRXDefinition &names = session.HPRXDefinition();
    auto *metadatum = static_cast<VKTMediumMetadatum *>(object());
    VKTHPRXAttributes attributes;
    VKTContentHandle *handle = metadatum->contentHandle();
    // With no handle or no main content the list starts empty, and a supported attachment then
    // carries only its type.
    if (const VKTContent *content = handle ? handle->mainContent() : nullptr)
        attributes = VKTHPRXSubContentElement::fileAttributes(names, *content);
    // The PDF lookup table is the one metadata name accepted; any other records a failure and
    // returns the file attributes without a type.
    if (metadatum->name() != VKTMediumMetadatumNamePDFLookupTable) {
        session.recordElementFailure(u"Trying to export unsupported metadatum attachment type"_s);
        return attributes;
    }
    attributes.append({ names.attType(), u"pdfLookup"_s });
    return attributes;
}
