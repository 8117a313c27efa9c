#pragma once

#include "Platform/Foundation/Error.h"

#include <QString>

class VKTHPRXExportSession;
class VKTHPRXTextSink;

// The error of a linked document file that is missing (VKTErrorDomain).
constexpr qint64 VKTHPRXLinkedDocumentContentNotFoundError = 147;

/*!
    \brief Writes one whole HPRX 2.2 document: the declaration, the root "ziziziRU" with its
    attributes in their fixed order, and the seventeen sections in document order, each from one
    collection of the session.

    The frame is fixed: every section is written, an empty one as its opening and its closing
    tag line; "groups" holds its four sub-sections; "wordLists" is indented by four blanks like
    them although it stands under the root; the text ends with "</ziziziRU>" without a line
    feed. Items write their own elements; the sections whose items have no writer yet stay
    empty but count their progress.

    The text goes into a sink (a buffered file for the export, memory for one element's text and
    tests), so the document is never held whole. The contents section stops the document with
    error 147 when a linked document's file is missing; cancelling the monitor stops it between
    sections and items with the user-cancelled error.

    \note The export's thread.
*/
class VKTHPRXXMLGenerator
{
public:
    explicit VKTHPRXXMLGenerator(VKTHPRXExportSession &session);

    // Writes the document into \a sink; false with the first section's error.
    bool generateXML(VKTHPRXTextSink &sink, Platform::Error *error = nullptr);
    // The document as a text; empty with the error.
    QString generateXMLWithError(Platform::Error *error = nullptr);

private:
    VKTHPRXExportSession &m_session;
};
