#pragma once

#include <QString>
#include <QStringList>

namespace Platform {

// Pasteboard types are the program's type identifiers. These are the ones the system defines.
inline const QString PasteboardTypeString = QStringLiteral("public.utf8-plain-text");
inline const QString PasteboardTypeURL = QStringLiteral("public.url");
inline const QString PasteboardTypeFileURL = QStringLiteral("public.file-url");
inline const QString PasteboardTypeHTML = QStringLiteral("public.html");
inline const QString PasteboardTypeRTF = QStringLiteral("public.rtf");
inline const QString PasteboardTypePNG = QStringLiteral("public.png");
inline const QString PasteboardTypeTIFF = QStringLiteral("public.tiff");
// The legacy file-names type: a property list array of absolute paths, derived from file URLs.
inline const QString PasteboardTypeFilenames = QStringLiteral("NSFilenamesPboardType");
// The find options shared through the find pasteboard: a property list dictionary with the
// keys below (booleans).
inline const QString PasteboardTypeFindPanelSearchOptions
    = QStringLiteral("com.tavrel.find-panel-search-options");
inline const QString FindPanelCaseInsensitiveSearch
    = QStringLiteral("NSFindPanelCaseInsensitiveSearch");
inline const QString FindPanelSubstringMatch = QStringLiteral("NSFindPanelSubstringMatch");

/*!
    \brief Maps pasteboard types (type identifiers) to the MIME names that QMimeData, the
    clipboard and drags carry, and back.

    Built in: plain text (also "public.plain-text") as "text/plain", URLs and file URLs as
    "text/uri-list", HTML, RTF, PNG and TIFF as their standard MIME types. A type nobody
    registered is carried under its identifier itself, and a MIME name nobody registered reads
    back as a type of that name, so the program's own types ("com.tavrel....") round-trip.

    \note Registration is meant for start-up, on the main thread; lookups are reentrant.
*/
class PasteboardTypeRegistry
{
public:
    // Maps \a type to \a mimeType. A later registration of the same type replaces the earlier;
    // several types may share one MIME name (the first registered is its main type).
    static void registerType(const QString &type, const QString &mimeType);

    static QString mimeTypeForType(const QString &type);
    // Every type carried under \a mimeType, main type first; the name itself when none is
    // registered. MIME parameters (";charset=utf-8") are ignored.
    static QStringList typesForMIMEType(const QString &mimeType);
};

} // namespace Platform
