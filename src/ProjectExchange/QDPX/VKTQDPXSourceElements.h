#pragma once

#include "ProjectExchange/QDPX/VKTQDPXExportable.h"

class VKTDocument;
class VKTQuotation;
class VKTSynchroList;
class VKTSynchroListEntry;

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
    // The PDF's text quotations, once each, as plain-text selections of the joined page texts.
    QList<VKTQDPXExportablePtr>
    QDPXChildrenForExportSession(VKTQDPXExportSession &session) const override;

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
    // How a quotation is written: as the selection of its own source; as one page part of a
    // PDF text quotation (a "PDFSelection" of page \a page; every part after the first, and its
    // codings, get fresh GUIDs, and the first such part notes the split); as a
    // "PlainTextSelection" of a PDF's representation (fresh GUIDs for it and its codings).
    enum class Form { Own, PDFPage, Representation };
    explicit VKTQDPXSelectionElement(VKTQuotation *quotation, Form form = Form::Own,
                                     quint64 page = 0, quint64 part = 0);
    void writeQDPXML(VKTQDPXExportSession &session, VKTHPRXTextSink &sink,
                     quint64 indentationLevel) const override;

    QString QDPXElementNameForExportSession(VKTQDPXExportSession &session) const override;
    VKTQDPXAttributes QDPXAttributesForExportSession(VKTQDPXExportSession &session) const override;
    QList<VKTQDPXExportablePtr>
    QDPXChildrenForExportSession(VKTQDPXExportSession &session) const override;

    // A coordinate as the format writes it: rounded half away from zero, within 32 bits.
    static QString coordinateText(double value);

private:
    bool hasOwnGUID() const { return m_form != Form::Representation && m_part == 0; }

    VKTQuotation *m_quotation;
    Form m_form;
    quint64 m_page;
    quint64 m_part;
    QString m_freshGUID;
};

/*!
    \brief A synchro list as the "Transcript" of its audio or video source: a fresh GUID, the
    text document's plain-text path (and rich-text path when the DOCX was made), name, users and
    dates; one "SyncPoint" per entry. While it is written the map of the text document's written
    text is the session's.
*/
class VKTQDPXTranscriptElement : public VKTQDPXExportable
{
public:
    explicit VKTQDPXTranscriptElement(VKTSynchroList *list);
    QString QDPXElementNameForExportSession(VKTQDPXExportSession &session) const override;
    VKTQDPXAttributes QDPXAttributesForExportSession(VKTQDPXExportSession &session) const override;
    QList<VKTQDPXExportablePtr>
    QDPXChildrenForExportSession(VKTQDPXExportSession &session) const override;
    void writeQDPXML(VKTQDPXExportSession &session, VKTHPRXTextSink &sink,
                     quint64 indentationLevel) const override;

private:
    VKTSynchroList *m_list;
    QString m_GUID;
};

/*!
    \brief A synchro list entry as a "SyncPoint": a fresh GUID, "timeStamp" (its media time in
    thousandths; 0 without one) and "position" (the code point at which its text begins; an
    entry at the text's end is at the text's length). An entry whose text lies past the
    transcript's text has no position: it is written without one (the attribute is optional)
    and noted, with the log line "Code unit range out of bounds for sync list entry.".
*/
class VKTQDPXSyncPointElement : public VKTQDPXExportable
{
public:
    explicit VKTQDPXSyncPointElement(VKTSynchroListEntry *entry);
    QString QDPXElementNameForExportSession(VKTQDPXExportSession &session) const override;
    VKTQDPXAttributes QDPXAttributesForExportSession(VKTQDPXExportSession &session) const override;
    void writeQDPXML(VKTQDPXExportSession &session, VKTHPRXTextSink &sink,
                     quint64 indentationLevel) const override;

private:
    VKTSynchroListEntry *m_entry;
};
