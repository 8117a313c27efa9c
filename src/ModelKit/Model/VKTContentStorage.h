#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

class VKTContent;

namespace Platform {
class Error;
class ManagedObjectContext;
} // namespace Platform

/*!
    \brief How bytes become a content of the library: the content that already holds them is
    found, or a new one is stored under a free name of the "Contents" folder.

    A content is reused only when it lies in the library (never a linked content), has the size
    of the bytes, carries their sampled hash (or a "<HASH>-<n>" stem of it) and its file holds
    exactly those bytes; its type and extension stay as they are. A reused content whose file is
    missing is healed (its file placed again) only when its name proves the bytes: the plain hash
    of bytes that are hashed whole (up to wholeHashLimit). Otherwise a new content is made under
    the first free stem of "<HASH>", "<HASH>-1", "<HASH>-2", …: a stem is free when no content of
    the context carries it with the same extension. A file found at a free stem's place belongs to
    no content (left by a context that was never saved): when it holds the bytes it is kept,
    otherwise the source replaces it. No content's file is ever overwritten or removed here.

    The new content is inserted into the context, which is not saved here.

    \note Thread: the context's queue; file work is synchronous.
*/
class VKTContentStorage
{
public:
    // Bytes up to this size are hashed whole, so that equal size and hash mean equal bytes.
    static constexpr qint64 wholeHashLimit = 2411724;

    // The bytes to store.
    struct Source
    {
        quint64 size = 0;
        // The content hash: 32 upper-case hexadecimal digits as ASCII.
        QByteArray hash;
        // Whether the file at a path holds exactly these bytes.
        std::function<bool(const QString &path)> isHeldByFile;
        // Puts the bytes at a path in the existing "Contents" folder. \a leftover tells that a
        // file holding other bytes, which belongs to no content, is at that place.
        std::function<bool(const QString &path, bool leftover, Platform::Error *error)> place;
    };

    // The source of bytes in memory: compared with the whole file, written atomically.
    static Source sourceForData(const QByteArray &data);

    // True when \a extension is empty or one plain file name component (no "/", "\", NUL, not
    // "." or "..", no leading ".").
    static bool isPlainExtension(const QString &extension);
    // Cocoa 514 "The file name extension “%1” cannot be used for a content."
    static Platform::Error invalidExtensionError(const QString &extension);

    // The library-resident content that holds the bytes of \a source (its missing file healed
    // where its name proves the bytes), or null. \a ok (may be null) is false, with \a error,
    // when the search or the healing failed.
    static VKTContent *existingContentForSource(const Source &source,
                                                Platform::ManagedObjectContext *context,
                                                Platform::Error *error = nullptr,
                                                bool *ok = nullptr);
    // The content holding the bytes of \a source (found or new, as the class describes), or
    // null with \a error. A new content gets \a extension (none when empty) and \a type.
    // \a inserted (may be null) tells whether the content is new. An extension that is not
    // plain is refused before anything is written.
    static VKTContent *contentForSource(const Source &source, const QString &extension,
                                        const QString &type,
                                        Platform::ManagedObjectContext *context,
                                        Platform::Error *error = nullptr, bool *inserted = nullptr);
};
