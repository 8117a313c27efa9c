#pragma once

#include "Platform/Text/AttributedString.h"

#include <QImage>
#include <QString>
#include <QStringList>

class VKTDocument;

/*!
    \brief The presentation of documents: display name, numbered name, icon by kind and comment
    state, the attributed name with a dimmed number, the groups as text, the type of the main
    content, the renderer type in words and whether an editor can load the content. Every value
    is computed from the stored document on each request.

    The document lookup tables, content access and text search live with the document's content
    (they need the positions' lookup tables) and are not here.

    \note Thread: the document's context's queue.
*/
namespace VKTDocumentView {

// The document's name, unchanged.
QString displayName(const VKTDocument &document);
// The number filled up to four characters with U+2007 FIGURE SPACE in front, " : " and the
// name: document 7 "Interview" reads "   7 : Interview".
QString numberAndName(const VKTDocument &document);
// "VKTNewIcon_Document_<Graphic|PDF|Video|Audio|Geo|Text|Generic>[_Commented]", 16 × 16.
QImage iconImage(const VKTDocument &document);
// The icon name of iconImage().
QString iconName(const VKTDocument &document);
// "%lu " of the number in the text colour at alpha 0.6, then the name; the small control font
// and a paragraph style that truncates in the middle over both.
Platform::AttributedString attributedName(const VKTDocument &document);
// The titles of the document's groups in the default order of document groups, joined by ", ".
QString groupsAsString(VKTDocument &document);
QString validGroupsAsString(VKTDocument &document);
// The type identifier of the medium's handle's main content; null without medium, handle or
// content.
QString contentType(const VKTDocument &document);
// "PDF", "Image", "Video", "Audio", "Text", "Geo", "Unknown" for any other renderer type, the
// empty text without one.
QString localizedRendererType(const VKTDocument &document);
// Image, PDF, video, audio and geographic documents always; text documents when their content
// is of the current text dialect; nothing else.
bool isLoadable(const VKTDocument &document);

QStringList keyPathsForValuesAffectingKey(const QString &key);

} // namespace VKTDocumentView
