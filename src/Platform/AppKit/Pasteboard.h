#pragma once

#include "Platform/AppKit/PasteboardItem.h"
#include "Platform/AppKit/PasteboardTypes.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <memory>

class QMimeData;

namespace Platform {

inline const QString PasteboardNameGeneral = QStringLiteral("general");
inline const QString PasteboardNameFind = QStringLiteral("find");
inline const QString PasteboardNameDrag = QStringLiteral("drag");

/*!
    \brief A pasteboard: items of typed data, a change count, and the general pasteboard over
    the system clipboard.

    The general pasteboard publishes what is written to QClipboard (types as MIME names through
    PasteboardTypeRegistry; promised data is asked for only when another program reads it) and
    reads what other programs put there. Every other named pasteboard ("find", "drag", the
    names callers make up) lives in this process only.

    Writing: clearContents() (or declareTypes()) starts new contents and raises the change
    count; setData() and the other setters write to the first item, making it when there is
    none; writeObjects() and writeItems() add items. Reading answers the first item that has
    the type asked for; availableTypeFromArray() answers the first of the reader's types the
    pasteboard holds (the reader's preference decides, not the writer's).

    The change count rises by one for every clearContents()/declareTypes() and, on the general
    pasteboard, every time another program changes the clipboard; writing data does not change
    it.

    Drops from other programs arrive as QMimeData: fromMimeData() wraps one in a detached
    pasteboard to read.

    \note Main thread only. Pasteboards made by name live as long as the application object:
    they are deleted when it is.
*/
class Pasteboard : public QObject
{
    Q_OBJECT

public:
    static Pasteboard *generalPasteboard();
    // The pasteboard of that name, made on first use; "general" gives the general pasteboard.
    static Pasteboard *pasteboardWithName(const QString &name);
    // A new pasteboard with a name nobody used.
    static Pasteboard *pasteboardWithUniqueName();
    // A detached pasteboard over \a mimeData's contents (null: empty). URLs become one item
    // each (public.url, and public.file-url for local files, plus the file names of all local
    // files under PasteboardTypeFilenames); every other format goes on the first item, read
    // from \a mimeData when first asked for (empty once \a mimeData has gone).
    [[nodiscard]] static std::unique_ptr<Pasteboard> fromMimeData(const QMimeData *mimeData);

    ~Pasteboard() override;

    QString name() const { return m_name; }
    qint64 changeCount() const;

    // Removes the contents; answers the new change count.
    qint64 clearContents();
    // clearContents(), then adds \a types (promised to \a provider when one is given).
    qint64 declareTypes(const QStringList &types, PasteboardDataProvider provider = {});
    // Adds \a types to the first item; answers the change count.
    qint64 addTypes(const QStringList &types, PasteboardDataProvider provider = {});

    bool setData(const QByteArray &data, const QString &type);
    bool setString(const QString &string, const QString &type = PasteboardTypeString);
    // False (nothing written) when \a value is not a property list.
    bool setPropertyList(const QVariant &value, const QString &type);
    // Each object becomes an item: a QString as plain text, a QUrl under public.url (local files
    // also under public.file-url), a PasteboardItem as itself. False, and nothing written, when
    // one of them is none of these.
    bool writeObjects(const QList<QVariant> &objects);
    bool writeItems(const QList<PasteboardItem> &items);

    QList<PasteboardItem> pasteboardItems() const;
    // Every type of every item, first appearance first.
    QStringList types() const;
    // The first of \a types that the pasteboard holds, or a null string.
    QString availableTypeFromArray(const QStringList &types) const;
    bool canReadItemWithDataConformingToTypes(const QStringList &types) const;

    // From the first item holding \a type; empty or null when none does.
    QByteArray dataForType(const QString &type) const;
    QString stringForType(const QString &type = PasteboardTypeString) const;
    QVariant propertyListForType(const QString &type) const;
    // The URLs of all items in item order (file URLs only when \a fileURLsOnly).
    QList<QUrl> readURLs(bool fileURLsOnly = false) const;

    // The contents as MIME data for QDrag or the clipboard; promised data is read when the
    // receiver asks. The caller owns the object.
    [[nodiscard]] QMimeData *makeMimeData() const;

Q_SIGNALS:
    void changeCountChanged(qint64 changeCount);

private:
    enum class Kind { InProcess, Clipboard };
    Pasteboard(const QString &name, Kind kind);
    PasteboardItem &firstItem();
    void adopt(PasteboardItem &item);
    void contentsWritten();
    void noteClipboardChanged();
    void takeExternalContents() const;

    QString m_name;
    Kind m_kind;
    qint64 m_changeCount = 0;
    mutable QList<PasteboardItem> m_items;
    // The general pasteboard: what it last gave QClipboard, and whether QClipboard now holds
    // another program's data that m_items does not reflect yet.
    QPointer<QMimeData> m_published;
    bool m_publishing = false;
    mutable bool m_externalPending = false;
};

} // namespace Platform
