/*
 * Tells what kind of item a file name, MIME type or path stands for, and whether one kind counts
 * as another. The static declarations are turned on first use into one constant table with three
 * hashes: by identifier, by extension and by MIME type. The lookup functions search these hashes
 * and, for an unknown value, build an identifier that carries the value behind a prefix. The
 * remaining methods start from the identifier alone, reading the table or cutting the value out
 * again, so a type object holds nothing but one string.
 */
#include "Platform/FileSystem/UniformType.h"

#include "Platform/FileSystem/FileSystem.h"

#include <QHash>
#include <QMimeDatabase>
#include <QSet>

#include <cerrno>
#include <initializer_list>

namespace Platform {

namespace {

// One row of the static table. The lists do not own their elements, so rows belong in static
// storage, as in Declarations, where the elements live as long as the program.
struct Declaration
{
    const char *identifier;
    // Direct supertypes only; conformsTo() finds the indirect ones by following each name. Each
    // name needs a row of its own, or the walk ends there.
    std::initializer_list<const char *> supertypes;
    // Written in lower case and without a dot: the lookup lowers the extension it is asked for,
    // but the table stores these strings as they stand, so an upper-case entry would never be
    // found.
    std::initializer_list<const char *> extensions; // the first is preferred
    std::initializer_list<const char *> mimeTypes; // the first is preferred
};

// Declaration order matters for extensions and MIME types: the first type that lists one wins a
// lookup by it (public.html, not the program's own HTML dialect, for "html").
const Declaration Declarations[] = {
    { "public.item", {}, {}, {} },
    { "public.content", {}, {}, {} },
    { "public.composite-content", { "public.content" }, {}, {} },
    { "public.data", { "public.item" }, {}, { "application/octet-stream" } },
    { "public.directory", { "public.item" }, {}, {} },
    { "public.folder", { "public.directory" }, {}, { "inode/directory" } },
    { "com.apple.package", { "public.directory" }, {}, {} },

    { "public.text", { "public.data", "public.content" }, {}, {} },
    { "public.plain-text", { "public.text" }, { "txt", "text" }, { "text/plain" } },
    { "public.html", { "public.text" }, { "html", "htm", "shtml" }, { "text/html" } },
    { "public.xml", { "public.text" }, { "xml" }, { "application/xml", "text/xml" } },
    { "public.xhtml", { "public.xml" }, { "xhtml", "xht" }, { "application/xhtml+xml" } },
    { "public.json", { "public.text" }, { "json" }, { "application/json" } },
    { "public.comma-separated-values-text", { "public.text" }, { "csv" }, { "text/csv" } },
    { "public.rtf", { "public.text" }, { "rtf" }, { "text/rtf", "application/rtf" } },

    { "com.adobe.pdf",
      { "public.data", "public.composite-content" },
      { "pdf" },
      { "application/pdf" } },

    { "public.image", { "public.data", "public.content" }, {}, {} },
    { "public.jpeg", { "public.image" }, { "jpeg", "jpg", "jpe" }, { "image/jpeg" } },
    { "public.png", { "public.image" }, { "png" }, { "image/png" } },
    { "public.tiff", { "public.image" }, { "tiff", "tif" }, { "image/tiff" } },
    { "com.compuserve.gif", { "public.image" }, { "gif" }, { "image/gif" } },
    { "com.microsoft.bmp", { "public.image" }, { "bmp" }, { "image/bmp" } },
    { "public.heif", { "public.image" }, { "heif", "heifs", "hif" }, { "image/heif" } },
    { "public.heic", { "public.heif" }, { "heic", "heics" }, { "image/heic" } },

    { "public.audiovisual-content", { "public.data", "public.content" }, {}, {} },
    { "public.movie", { "public.audiovisual-content" }, {}, {} },
    { "public.video", { "public.movie" }, {}, {} },
    { "public.audio", { "public.audiovisual-content" }, {}, {} },
    { "com.apple.quicktime-movie", { "public.movie" }, { "mov", "qt" }, { "video/quicktime" } },
    { "public.mpeg", { "public.movie" }, { "mpg", "mpeg", "m75", "m15" }, { "video/mpeg" } },
    { "public.mpeg-4", { "public.movie" }, { "mp4", "mpg4" }, { "video/mp4" } },
    { "public.mpeg-4-audio",
      { "public.mpeg-4", "public.audio" },
      { "m4a" },
      { "audio/mp4", "audio/x-m4a" } },
    { "public.mp3", { "public.audio" }, { "mp3" }, { "audio/mpeg", "audio/mp3" } },
    { "com.microsoft.waveform-audio",
      { "public.audio" },
      { "wav", "wave" },
      { "audio/vnd.wave", "audio/x-wav", "audio/wav" } },
    { "public.avi", { "public.movie" }, { "avi", "vfw" }, { "video/avi", "video/x-msvideo" } },
    { "com.microsoft.advanced-systems-format",
      { "public.audiovisual-content" },
      { "asf" },
      { "video/x-ms-asf", "application/vnd.ms-asf" } },
    { "com.microsoft.windows-media-wmv",
      { "com.microsoft.advanced-systems-format", "public.movie" },
      { "wmv" },
      { "video/x-ms-wmv" } },
    { "com.microsoft.windows-media-wma",
      { "com.microsoft.advanced-systems-format", "public.audio" },
      { "wma" },
      { "audio/x-ms-wma" } },

    { "public.archive", { "public.data" }, {}, {} },
    { "public.zip-archive", { "public.archive" }, { "zip" }, { "application/zip" } },

    { "org.openxmlformats.openxml", { "public.zip-archive" }, {}, {} },
    { "org.openxmlformats.wordprocessingml.document",
      { "org.openxmlformats.openxml", "public.composite-content" },
      { "docx" },
      { "application/vnd.openxmlformats-officedocument.wordprocessingml.document" } },
    { "org.openxmlformats.spreadsheetml.sheet",
      { "org.openxmlformats.openxml", "public.composite-content" },
      { "xlsx" },
      { "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet" } },
    { "org.openxmlformats.presentationml.presentation",
      { "org.openxmlformats.openxml", "public.composite-content" },
      { "pptx" },
      { "application/vnd.openxmlformats-officedocument.presentationml.presentation" } },
    { "com.microsoft.word.doc",
      { "public.data", "public.composite-content" },
      { "doc" },
      { "application/msword" } },
    { "com.microsoft.excel.xls",
      { "public.data", "public.composite-content" },
      { "xls" },
      { "application/vnd.ms-excel" } },
    { "com.microsoft.powerpoint.ppt",
      { "public.data", "public.composite-content" },
      { "ppt" },
      { "application/vnd.ms-powerpoint" } },
    { "org.oasis-open.opendocument.text",
      { "public.zip-archive", "public.composite-content" },
      { "odt" },
      { "application/vnd.oasis.opendocument.text" } },
    { "org.oasis-open.opendocument.presentation",
      { "public.zip-archive", "public.composite-content" },
      { "odp" },
      { "application/vnd.oasis.opendocument.presentation" } },

    // The program's own types.
    { "com.tavrel.qhtml2", { "public.html" }, { "html" }, {} },
    { "com.tavrel.project",
      { "public.data", "public.composite-content" },
      { "hprx", "hprm", "vrqproj" },
      {} },
    { "com.tavrel.qdpx", { "public.zip-archive", "public.composite-content" }, { "qdpx" }, {} },
    { "com.tavrel.qdc", { "public.xml" }, { "qdc" }, {} },
    { "com.tavrel.library", { "com.apple.package" }, { "tavrellibrary" }, {} },
};

// The details of one declared type, converted to QString. A default-made Entry, with three empty
// lists, also serves as the answer for an identifier that is not declared.
struct Entry
{
    QStringList supertypes;
    QStringList extensions;
    QStringList mimeTypes;
};

// The searchable form of Declarations. It is filled completely by its constructor and only read
// afterwards.
struct Table
{
    QHash<QString, Entry> types;
    // Holds one winner per extension, while Entry::extensions keeps the full list of each type. So
    // com.tavrel.qhtml2 still reports "html" as its extension although a lookup of "html" gives
    // public.html.
    QHash<QString, QString> byExtension; // lower-case extension -> identifier
    QHash<QString, QString> byMIMEType; // lower-case MIME type -> identifier

    Table()
    {
        for (const Declaration &declaration : Declarations) {
            const QString identifier = QString::fromLatin1(declaration.identifier);
            Entry entry;
            for (const char *s : declaration.supertypes)
                entry.supertypes.append(QString::fromLatin1(s));
            for (const char *s : declaration.extensions)
                entry.extensions.append(QString::fromLatin1(s));
            for (const char *s : declaration.mimeTypes)
                entry.mimeTypes.append(QString::fromLatin1(s));
            types.insert(identifier, entry);
        }
        // The first declaration wins: fill the lookups in reverse order.
        for (auto it = std::rbegin(Declarations); it != std::rend(Declarations); ++it) {
            // insert() replaces an existing value, so the row handled last, which is the earliest
            // declared, stays. For "html", com.tavrel.qhtml2 is stored first and then overwritten
            // by public.html.
            for (const char *s : it->extensions)
                byExtension.insert(QString::fromLatin1(s), QString::fromLatin1(it->identifier));
            for (const char *s : it->mimeTypes)
                byMIMEType.insert(QString::fromLatin1(s), QString::fromLatin1(it->identifier));
        }
    }
};

// The function-local static is initialised once even when several threads arrive together, and the
// table is const from then on, so readers need no lock.
const Table &table()
{
    static const Table instance;
    return instance;
}

// Both prefixes have to begin with "dyn.", since isDynamic() tests for just that, and they must
// differ from each other so that an extension is not reported as a MIME type.
const QString DynamicExtensionPrefix = QStringLiteral("dyn.ext.");
const QString DynamicMIMEPrefix = QStringLiteral("dyn.mime.");

// Gives the text after the last dot, with its case kept: "a.tar.gz" gives "gz". Names without a
// dot, ".profile" and "name." all give an empty string.
QString extensionOfName(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // A leading dot marks a hidden name, not an extension.
    if (dot <= 0 || dot == fileName.size() - 1)
        return {};
    return fileName.mid(dot + 1);
}

// The declared type for \a mime, its aliases, and with \a ancestors also its parent types.
QString declaredForMIME(const QMimeType &mime, bool ancestors)
{
    const Table &t = table();
    // The order decides the result: the type's own name comes first, then its aliases, and the
    // more general ancestors only when neither is declared.
    QStringList names { mime.name() };
    names += mime.aliases();
    if (ancestors)
        names += mime.allAncestors();
    for (const QString &name : std::as_const(names)) {
        // value() gives an empty string for a name that is not in the table, and the loop goes on
        // to the next one.
        const QString identifier = t.byMIMEType.value(name.toLower());
        if (!identifier.isEmpty())
            return identifier;
    }
    return {};
}

// The declared list of \a identifier, or for a dynamic type made with \a dynamicPrefix the one
// value it was made from.
QStringList declaredOrDynamic(const QString &identifier, const QString &dynamicPrefix,
                              QStringList Entry::*list)
{
    // "dyn.ext.foo" with the extension prefix gives { "foo" }. With the MIME prefix it falls
    // through to the table, is not found there and gives an empty list.
    if (identifier.startsWith(dynamicPrefix))
        return { identifier.mid(dynamicPrefix.size()) };
    const auto it = table().types.constFind(identifier);
    return it == table().types.cend() ? QStringList() : (*it).*list;
}

} // namespace

// Takes the string as it is, without a table lookup or a change of case, so an unknown identifier
// is accepted and an empty one gives an invalid type.
UniformType UniformType::fromIdentifier(const QString &identifier)
{
    return UniformType(identifier);
}

UniformType UniformType::fromFilenameExtension(const QString &extension)
{
    if (extension.isEmpty())
        return UniformType(kUTTypeData);
    // Lowering first makes "JPG" and "jpg" both public.jpeg, and gives "FOO" and "foo" the same
    // dynamic identifier, so that the two compare equal.
    const QString lower = extension.toLower();
    const QString identifier = table().byExtension.value(lower);
    return UniformType(identifier.isEmpty() ? DynamicExtensionPrefix + lower : identifier);
}

UniformType UniformType::fromMIMEType(const QString &mimeType)
{
    const QString lower = mimeType.trimmed().toLower();
    // Unlike an empty extension, which counts as plain data, an empty or blank MIME type gives an
    // invalid type.
    if (lower.isEmpty())
        return {};
    QString identifier = table().byMIMEType.value(lower);
    if (identifier.isEmpty()) {
        // The MIME database is asked only when the table has no direct match, to translate an
        // alias into a declared name.
        const QMimeType mime = QMimeDatabase().mimeTypeForName(lower);
        // Ancestors are left out here: a type that merely derives from text/plain would otherwise
        // turn into public.plain-text and lose its own MIME type, which the dynamic identifier
        // keeps.
        if (mime.isValid())
            identifier = declaredForMIME(mime, false);
    }
    return UniformType(identifier.isEmpty() ? DynamicMIMEPrefix + lower : identifier);
}

// Goes from the cheapest evidence to the dearest: existence and folder state, then the name, and
// the content only for a file whose extension says nothing.
std::optional<UniformType> UniformType::fromFile(const QString &path, Error *error)
{
    bool folder = false;
    if (!FileSystem::exists(path, &folder)) {
        setError(error, FileSystem::fileError(ENOENT, path, FileSystem::Access::Read));
        return std::nullopt;
    }
    // Only the last component is searched for a dot, so "/a.b/file" has no extension.
    const QString name = path.section(u'/', -1);
    const QString extension = extensionOfName(name);
    if (folder) {
        const UniformType byExtension = fromFilenameExtension(extension);
        // Both tests matter for a folder. "photos.png" is declared but no package, so it stays
        // public.folder, while "x.tavrellibrary" becomes com.tavrel.library through its supertype
        // com.apple.package.
        return byExtension.isDeclared() && byExtension.isPackage() ? byExtension
                                                                   : UniformType(kUTTypeFolder);
    }
    if (!extension.isEmpty()) {
        const UniformType byExtension = fromFilenameExtension(extension);
        // A declared extension settles the matter without the file being opened: a text file named
        // "a.png" is public.png. An unknown extension gives a dynamic type, which is not declared,
        // and goes on to the content.
        if (byExtension.isDeclared())
            return byExtension;
    }
    const QMimeType sniffed = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchContent);
    if (sniffed.isValid() && !sniffed.isDefault()) {
        // Ancestors are allowed here, so content of an undeclared type can still be given a
        // broader declared one, such as public.xml for an XML dialect.
        const QString identifier = declaredForMIME(sniffed, true);
        // public.data says no more than that there are bytes. Turning it down lets the last line
        // keep an unknown extension, so unrecognised content in "a.foo" gives "dyn.ext.foo".
        if (!identifier.isEmpty() && identifier != kUTTypeData)
            return UniformType(identifier);
    }
    return fromFilenameExtension(extension);
}

// Judges by the name alone and never looks at the disk, so the caller has to know that the item is
// a folder.
bool UniformType::isPackageName(const QString &fileName)
{
    const QString extension = extensionOfName(fileName);
    if (extension.isEmpty())
        return false;
    const UniformType type = fromFilenameExtension(extension);
    return type.isDeclared() && type.isPackage();
}

bool UniformType::isDeclared() const
{
    return table().types.contains(m_identifier);
}

QStringList UniformType::supertypes() const
{
    // Dynamic identifiers have no row in the table; this is what makes them conform to public.data
    // and, through it, to public.item.
    if (isDynamic())
        return { kUTTypeData };
    return table().types.value(m_identifier).supertypes;
}

// Walks up the supertypes with an explicit stack, starting with the type itself, which is why a
// type conforms to itself. Identifiers are compared with their case.
bool UniformType::conformsTo(const QString &identifier) const
{
    if (!isValid() || identifier.isEmpty())
        return false;
    QSet<QString> seen;
    QStringList pending { m_identifier };
    while (!pending.isEmpty()) {
        const QString current = pending.takeLast();
        if (current == identifier)
            return true;
        // Several paths can lead to one supertype: com.microsoft.windows-media-wma reaches
        // public.audiovisual-content through public.audio and again through
        // com.microsoft.advanced-systems-format. The second arrival is skipped, and a cycle in the
        // declarations could not loop for ever.
        if (seen.contains(current))
            continue;
        seen.insert(current);
        pending += UniformType(current).supertypes();
    }
    return false;
}

QStringList UniformType::filenameExtensions() const
{
    return declaredOrDynamic(m_identifier, DynamicExtensionPrefix, &Entry::extensions);
}

QString UniformType::preferredFilenameExtension() const
{
    // value(0) gives an empty string for an empty list, where an index would be out of range. For
    // public.jpeg the result is "jpeg", the first one declared, not "jpg".
    return filenameExtensions().value(0);
}

QStringList UniformType::mimeTypes() const
{
    // A type made from an unknown extension has no MIME type, and one made from an unknown MIME
    // type has no extension: each keeps only the value it came from.
    return declaredOrDynamic(m_identifier, DynamicMIMEPrefix, &Entry::mimeTypes);
}

QString UniformType::preferredMIMEType() const
{
    return mimeTypes().value(0);
}

} // namespace Platform
