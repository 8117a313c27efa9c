#pragma once

#include "ProjectExchange/QDPX/VKTQDPXExportable.h"

class VKTDocument;
class VKTQuotation;

/*!
    \brief A source of a REFI-QDA project file: "TextSource", "PDFSource", "PictureSource",
    "AudioSource" or "VideoSource" by the document's kind, with its GUID, name, users, dates and
    path ("plainTextPath", and "richTextPath" only when the DOCX was made; "path" for the others);
    its comments, then its selections. A PDF source carries its "Representation" (the plain
    text of its pages).

    A text source's selections count code points of the text written as its plain text: the
    source installs that text's map in the session while it is written.

    \note The export's thread.
*/
class VKTQDPXSourceElement : public VKTQDPXExportable
{
public:
    explicit VKTQDPXSourceElement(VKTDocument *document);

    QString QDPXElementNameForExportSession(VKTQDPXExportSession &session) const override;
    VKTQDPXAttributes QDPXAttributesForExportSession(VKTQDPXExportSession &session) const override;
    QList<VKTQDPXExportablePtr>
    QDPXChildrenForExportSession(VKTQDPXExportSession &session) const override;
    void writeQDPXML(VKTQDPXExportSession &session, VKTHPRXTextSink &sink,
                     quint64 indentationLevel) const override;

private:
    VKTDocument *m_document;
};

// A PDF source's "Representation": a text source of the PDF's plain text, without selections.
class VKTQDPXPlainTextRepresentation : public VKTQDPXExportable
{
public:
    explicit VKTQDPXPlainTextRepresentation(VKTDocument *document);
    QString QDPXElementNameForExportSession(VKTQDPXExportSession &session) const override;
    VKTQDPXAttributes QDPXAttributesForExportSession(VKTQDPXExportSession &session) const override;

private:
    VKTDocument *m_document;
};

/*!
    \brief A quotation as a selection of its source: "PlainTextSelection" (start and end in code
    points; a range past the text is clamped to it and noted), "PictureSelection" (the
    rectangle's edges, rounded half away from zero), "AudioSelection" and "VideoSelection"
    (begin and end in thousandths of a second); its GUID, name, users and dates; its comments,
    its codings, the codings of the smart codes whose results hold it, the memos linked to it.
*/
class VKTQDPXSelectionElement : public VKTQDPXExportable
{
public:
    explicit VKTQDPXSelectionElement(VKTQuotation *quotation);

    QString QDPXElementNameForExportSession(VKTQDPXExportSession &session) const override;
    VKTQDPXAttributes QDPXAttributesForExportSession(VKTQDPXExportSession &session) const override;
    QList<VKTQDPXExportablePtr>
    QDPXChildrenForExportSession(VKTQDPXExportSession &session) const override;

    // A coordinate as the format writes it: rounded half away from zero, within 32 bits.
    static QString coordinateText(double value);

private:
    VKTQuotation *m_quotation;
};
