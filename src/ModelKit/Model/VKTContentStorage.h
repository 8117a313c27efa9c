#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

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
    the context carries it, whatever its extension, linked or not (caches are named by the
    stem). A file found at a free stem's place belongs to no content (left by a context that was
    never saved): when it holds the bytes it is kept, otherwise the source replaces it. No
    content's file is ever overwritten or removed here.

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
        // Like place, but leaving the file's sync to Platform::FileSystem::syncDeferredWrites()
        // of \a scope (the folder holding the "Contents" folder and the library's store); used
        // instead of place within a batch where given.
        std::function<bool(const QString &path, const QString &scope, bool leftover,
                           Platform::Error *error)>
            placeDeferringSync;
    };

    /*!
        \brief Many contents stored into one context in a row (an import's run).

        While a batch of a context lives, the look-ups of this class in that context answer
        from the contents of each hash's names ("<HASH>", "<HASH>-<n>"), asked of the store by
        those names (the hash's index answers them, whatever the size of the library) and of the
        pending changes the first time a hash is looked up, then kept up to date with the
        contents inserted here and those given to noteInsertedContent(); they answer the same
        contents in the same order as a fetch each. (A "<HASH>-<n>" name is found for reuse
        unless more than 8 names before it, back to the last one taken, are free: the suffixes
        are handed out in turn, so only removed contents leave names free between them. A name
        is taken only once the store has been asked for it.) And sources
        that can place their bytes without a sync of their own do so: the files are synced all
        at once before the next commit of the library's store (the records naming them are never
        committed before them), by syncFiles(), at the latest when the batch ends. Files of other
        libraries are not synced with them, nor do they hold up those libraries' commits.

        A batch for a context that has one already adds nothing. Contents are not deleted, nor
        their hash or size changed, in the context while its batch lives.

        \note Thread: the context's queue.
    */
    class Batch
    {
    public:
        explicit Batch(Platform::ManagedObjectContext *context);
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

        // Syncs the files the batch has written so far, those of other libraries left alone
        // (Platform::FileSystem::syncDeferredWrites()). On failure \a error tells the first one.
        bool syncFiles(Platform::Error *error = nullptr) const;

    private:
        Platform::ManagedObjectContext *m_context = nullptr; // null when another batch serves it
        struct State;
        std::shared_ptr<State> m_state; // the batch's files, also when another batch serves it
    };

    /*!
        \brief Asks in one look-up, in a batch of \a context, for the names of the contents
        about to be stored there one after another with the sampled hashes \a hashes (those the
        next contentForSource() calls are given).

        Each of the next hashes.size() stores of those hashes whose stem this asked for answers
        from it as from a look-up of its own, once: a store after them, or after the next
        look-up ahead, asks again. So a name taken in the parent (or the store) before the
        look-up ahead is never taken again, as with a look-up per store; stems the batch knows
        already are left as they are. Without a batch of \a context this does nothing. False,
        with \a error, when the look-up failed (the stores then ask for themselves).

        \note Thread: the context's queue.
    */
    static bool lookUpAhead(const QList<QByteArray> &hashes,
                            Platform::ManagedObjectContext *context,
                            Platform::Error *error = nullptr);

    // A content inserted into its context outside this class (a linked content), for the index
    // of a batch of that context.
    static void noteInsertedContent(VKTContent *content);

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
