#pragma once

#include "Platform/Foundation/Error.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace Platform {

// Identifiers of the types the program names.
inline const QString kUTTypeItem = QStringLiteral("public.item");
inline const QString kUTTypeContent = QStringLiteral("public.content");
inline const QString kUTTypeData = QStringLiteral("public.data");
inline const QString kUTTypeDirectory = QStringLiteral("public.directory");
inline const QString kUTTypeFolder = QStringLiteral("public.folder");
inline const QString kUTTypePackage = QStringLiteral("com.apple.package");
inline const QString kUTTypeText = QStringLiteral("public.text");
inline const QString kUTTypePlainText = QStringLiteral("public.plain-text");
inline const QString kUTTypeHTML = QStringLiteral("public.html");
inline const QString kUTTypeXML = QStringLiteral("public.xml");
inline const QString kUTTypeXHTML = QStringLiteral("public.xhtml");
inline const QString kUTTypeJSON = QStringLiteral("public.json");
inline const QString kUTTypeCommaSeparatedText
    = QStringLiteral("public.comma-separated-values-text");
inline const QString kUTTypeRTF = QStringLiteral("public.rtf");
inline const QString kUTTypePDF = QStringLiteral("com.adobe.pdf");
inline const QString kUTTypeImage = QStringLiteral("public.image");
inline const QString kUTTypeJPEG = QStringLiteral("public.jpeg");
inline const QString kUTTypePNG = QStringLiteral("public.png");
inline const QString kUTTypeTIFF = QStringLiteral("public.tiff");
inline const QString kUTTypeGIF = QStringLiteral("com.compuserve.gif");
inline const QString kUTTypeBMP = QStringLiteral("com.microsoft.bmp");
inline const QString kUTTypeAudiovisualContent = QStringLiteral("public.audiovisual-content");
inline const QString kUTTypeMovie = QStringLiteral("public.movie");
inline const QString kUTTypeVideo = QStringLiteral("public.video");
inline const QString kUTTypeAudio = QStringLiteral("public.audio");
inline const QString kUTTypeQuickTimeMovie = QStringLiteral("com.apple.quicktime-movie");
inline const QString kUTTypeMPEG = QStringLiteral("public.mpeg");
inline const QString kUTTypeMPEG4 = QStringLiteral("public.mpeg-4");
inline const QString kUTTypeMPEG4Audio = QStringLiteral("public.mpeg-4-audio");
inline const QString kUTTypeMP3 = QStringLiteral("public.mp3");
inline const QString kUTTypeArchive = QStringLiteral("public.archive");
inline const QString kUTTypeZipArchive = QStringLiteral("public.zip-archive");

/*!
    \brief A uniform type identifier, with the program's own table of declared types.

    A value type (cheap to copy). The table declares each type's supertypes, filename extensions
    (the first is the preferred one) and MIME types. Conformance is transitive and reflexive.
    Types that the table does not declare:
    - from an unknown filename extension: a dynamic type "dyn.ext.<extension in lower case>" that
      conforms to public.data and prefers that extension;
    - from an unknown MIME type: "dyn.mime.<type>", conforming to public.data;
    - from an identifier: a type that conforms only to itself and has no extension.

    A package is a folder that the system shows as one document. Linux has no such notion, so here
    a package is a folder whose extension belongs to a declared type conforming to
    com.apple.package ("tavrellibrary" for library bundles).

    Thread-safe: the table is built once, on first use.
*/
class UniformType
{
public:
    UniformType() = default; // invalid: no identifier

    [[nodiscard]] static UniformType fromIdentifier(const QString &identifier);
    // The declared type that lists \a extension (ASCII case ignored, no leading dot), else the
    // dynamic type of that extension; an empty extension gives public.data.
    [[nodiscard]] static UniformType fromFilenameExtension(const QString &extension);
    // The declared type with that MIME type or an alias of it, else "dyn.mime.<type>".
    [[nodiscard]] static UniformType fromMIMEType(const QString &mimeType);
    // The type of the item at \a path (symlinks followed): a folder is public.folder or its package
    // type; a file is typed by its extension when the table knows it, else by its content
    // (QMimeDatabase), else by its extension (dynamic) or public.data. Nothing there: Cocoa 260.
    [[nodiscard]] static std::optional<UniformType> fromFile(const QString &path,
                                                             Error *error = nullptr);
    // Whether a folder named \a fileName is a package (its extension names a package type).
    static bool isPackageName(const QString &fileName);

    bool isValid() const { return !m_identifier.isEmpty(); }
    QString identifier() const { return m_identifier; }
    bool isDeclared() const;
    bool isDynamic() const { return m_identifier.startsWith(u"dyn."); }

    bool conformsTo(const UniformType &other) const { return conformsTo(other.m_identifier); }
    bool conformsTo(const QString &identifier) const;
    // The direct supertypes.
    QStringList supertypes() const;

    // Empty when the type has none (public.data, folders, unknown identifiers).
    QString preferredFilenameExtension() const;
    QStringList filenameExtensions() const;
    QString preferredMIMEType() const;
    QStringList mimeTypes() const;
    bool isPackage() const { return conformsTo(kUTTypePackage); }

    bool operator==(const UniformType &other) const { return m_identifier == other.m_identifier; }
    bool operator!=(const UniformType &other) const { return !(*this == other); }

private:
    explicit UniformType(const QString &identifier)
        : m_identifier(identifier)
    { }
    QString m_identifier;
};

} // namespace Platform
