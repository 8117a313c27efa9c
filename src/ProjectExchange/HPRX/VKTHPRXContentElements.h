#pragma once

#include "ProjectExchange/HPRX/VKTHPRXModelObjectElement.h"

class VKTContent;
class VKTHPRXDefinition;
class VKTContentHandle;
class VKTMediumMetadatum;

/*!
    \brief The elements of the contents section: one "content" per library content handle,
    holding its sub-contents ("subContent") and the lookup tables of its PDF ("attachment").

    Every file element carries "loc", "size" and "md5": the stored hash (32 upper-case digits) is
    the "md5"; "loc" is the hash, a dot and the extension of the current file (the hash alone
    without an extension), which names the archive entry. A handle's "loc" is its UUID instead:
    its main content is stored as "contents/<UUID>/content".

    A handle's "type" follows its main content's type: image "graphic"; plain text fails the
    export ("No renderer type for plain text documents available", naming the content); PDF
    "pdf"; audio "audio" (tested before movies, since MPEG-4 audio conforms to the movie type);
    movie or video "video"; the extension "html" gives "qhtml2" for the program's own dialect,
    "qhtml1" otherwise; anything else its type identifier, after the warning "Unknown content
    type: %@".
*/
class VKTHPRXContentHandleElement : public VKTHPRXModelObjectElement
{
public:
    explicit VKTHPRXContentHandleElement(VKTContentHandle *handle);

    // The "type" of content of \a typeIdentifier and \a extension; empty for plain text.
    static QString typeText(const VKTHPRXDefinition &names, const QString &typeIdentifier,
                            const QString &extension);

    QString elementNameForExportSession(VKTHPRXExportSession &session) const override;
    VKTHPRXAttributes attributesForExportSession(VKTHPRXExportSession &session) const override;
    QList<VKTHPRXExportablePtr>
    childrenForExportSession(VKTHPRXExportSession &session) const override;
};

// A content file of a handle besides its main one ("subContent"): its three file attributes.
class VKTHPRXSubContentElement : public VKTHPRXModelObjectElement
{
public:
    explicit VKTHPRXSubContentElement(VKTContent *content);

    // The file attributes of \a content: "loc", "size", "md5".
    static VKTHPRXAttributes fileAttributes(const VKTHPRXDefinition &names,
                                            const VKTContent &content);
    // "loc": the hash, a dot and the current file's extension; the hash alone without one.
    static QString location(const VKTContent &content);

    QString elementNameForExportSession(VKTHPRXExportSession &session) const override;
    VKTHPRXAttributes attributesForExportSession(VKTHPRXExportSession &session) const override;

protected:
    QString HPRXIDForExportSession(VKTHPRXExportSession &) const override { return {}; }
};

/*!
    \brief A PDF's lookup table ("attachment"): the file attributes of the metadatum's own
    content and "type" "pdfLookup". Any other metadatum fails the export with "Trying to export
    unsupported metadatum attachment type".
*/
class VKTHPRXAttachmentElement : public VKTHPRXModelObjectElement
{
public:
    explicit VKTHPRXAttachmentElement(VKTMediumMetadatum *metadatum);

    QString elementNameForExportSession(VKTHPRXExportSession &session) const override;
    VKTHPRXAttributes attributesForExportSession(VKTHPRXExportSession &session) const override;

protected:
    QString HPRXIDForExportSession(VKTHPRXExportSession &) const override { return {}; }
};
