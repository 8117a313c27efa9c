/*
 * Keeps lists of typed items in named pasteboards and mirrors one of them, the general one, to and
 * from the system clipboard. Writes change m_items and then go through contentsWritten(), which on
 * the general pasteboard wraps the items in PasteboardMimeData and hands that to QClipboard. In
 * the other direction noteClipboardChanged() merely sets m_externalPending, and
 * takeExternalContents() turns the clipboard's MIME data into items when a reader or writer next
 * needs them. Code that reads or adds to the contents has to settle that flag first:
 * clearContents() drops it, firstItem(), writeItems() and pasteboardItems() call
 * takeExternalContents().
 */
#include "Platform/AppKit/Pasteboard.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/MainThread.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QMimeData>
#include <QSet>
#include <QUuid>

#include <utility>

namespace Platform {

namespace {

const QString UriListMime = QStringLiteral("text/uri-list");

// Each URL once, in the order first met: an item's file-name list repeats the files that the
// other items name one each.
QList<QUrl> urlsOfItems(const QList<PasteboardItem> &items, bool fileURLsOnly)
{
    QList<QUrl> urls;
    QSet<QUrl> seen;
    const auto add = [&](const QUrl &url) {
        if (!seen.contains(url)) {
            seen.insert(url);
            urls.append(url);
        }
    };
    for (const PasteboardItem &item : items) {
        // An item holding both URL types is read through the plain one; the file URL is a fallback
        // for when the plain type is absent. With fileURLsOnly the isLocalFile() test also rejects
        // a remote address stored under the file type.
        const QString type = fileURLsOnly ? PasteboardTypeFileURL : PasteboardTypeURL;
        if (item.hasType(type)) {
            const QUrl url(item.stringForType(type));
            if (url.isValid() && (!fileURLsOnly || url.isLocalFile()))
                add(url);
        } else if (!fileURLsOnly && item.hasType(PasteboardTypeFileURL)) {
            const QUrl url(item.stringForType(PasteboardTypeFileURL));
            if (url.isValid())
                add(url);
        }
        // An item for /a that also lists /a and /b, followed by an item for /b, gives /a, /b: the
        // seen set drops the second mention of each.
        if (item.hasType(PasteboardTypeFilenames)) {
            const QVariantList paths = item.propertyListForType(PasteboardTypeFilenames).toList();
            for (const QVariant &path : paths) {
                if (!path.toString().isEmpty())
                    add(QUrl::fromLocalFile(path.toString()));
            }
        }
    }
    return urls;
}

// MIME data over pasteboard items: formats are the items' types as MIME names; data is read
// from the items only when asked, so promised data stays promised until someone drops or
// pastes.
class PasteboardMimeData : public QMimeData
{
public:
    // The copied list shares its items with the pasteboard, so data written to one of them later
    // shows here, while items added to the pasteboard later do not.
    explicit PasteboardMimeData(QList<PasteboardItem> items)
        : m_items(std::move(items))
    { }

    QStringList formats() const override
    {
        QStringList formats;
        for (const PasteboardItem &item : m_items) {
            for (const QString &type : item.types()) {
                // File names are offered as a URI list, which retrieveData() builds from all
                // items. Several types can share one MIME name, hence the duplicate check.
                const QString mime = type == PasteboardTypeFilenames
                    ? UriListMime
                    : PasteboardTypeRegistry::mimeTypeForType(type);
                if (!formats.contains(mime))
                    formats.append(mime);
            }
        }
        return formats;
    }

    // Answered from the type names alone, so asking for a format does not run a provider.
    bool hasFormat(const QString &mimeType) const override { return formats().contains(mimeType); }

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType) const override
    {
        if (mimeType == UriListMime) {
            QByteArray list;
            for (const QUrl &url : urlsOfItems(m_items, false))
                list += url.toEncoded() + "\r\n";
            return list;
        }
        const QStringList types = PasteboardTypeRegistry::typesForMIMEType(mimeType);
        // Items are the outer loop: the earliest item with a matching type wins, even over a type
        // that stands earlier in the registry's list. dataForType() may run a provider here.
        for (const PasteboardItem &item : m_items) {
            for (const QString &type : types) {
                if (item.hasType(type))
                    return item.dataForType(type);
            }
        }
        return {};
    }

private:
    QList<PasteboardItem> m_items;
};

// Builds one item per valid URL and promises the remaining formats on the first item. The list is
// empty for null and when no format maps to a type.
QList<PasteboardItem> itemsOfMimeData(const QMimeData *mimeData)
{
    QList<PasteboardItem> items;
    if (!mimeData)
        return items;
    QVariantList fileNames;
    if (mimeData->hasUrls()) {
        for (const QUrl &url : mimeData->urls()) {
            if (!url.isValid())
                continue;
            PasteboardItem item;
            item.setString(QString::fromUtf8(url.toEncoded()), PasteboardTypeURL);
            if (url.isLocalFile()) {
                item.setString(QString::fromUtf8(url.toEncoded()), PasteboardTypeFileURL);
                fileNames.append(url.toLocalFile());
            }
            items.append(item);
        }
    }
    // Data without URLs, such as plain text, lands on this blank item. It has to exist before the
    // reference below is taken, and nothing may be appended while that reference is in use, since
    // the list could move its items.
    if (items.isEmpty())
        items.append(PasteboardItem());
    PasteboardItem &first = items.first();
    if (!fileNames.isEmpty())
        first.setPropertyList(fileNames, PasteboardTypeFilenames);
    // The other formats are read from the MIME data only when asked for: a drop or another
    // program's clipboard may offer large data nobody reads. Once the MIME data has gone, they
    // read as empty.
    QHash<QString, QString> formatForType;
    QStringList types;
    for (const QString &format : mimeData->formats()) {
        if (format == UriListMime)
            continue;
        for (const QString &type : PasteboardTypeRegistry::typesForMIMEType(format)) {
            // A type already written from the URLs keeps its data, and when two formats map to one
            // type the format offered first serves it.
            if (!first.hasType(type) && !formatForType.contains(type)) {
                formatForType.insert(type, format);
                types.append(type);
            }
        }
    }
    if (!types.isEmpty()) {
        QPointer<const QMimeData> source(mimeData);
        first.setDataProvider(
            [source, formatForType](Pasteboard *, PasteboardItem &item, const QString &type) {
                if (source)
                    item.setData(source->data(formatForType.value(type)), type);
            },
            types);
    }
    // Only the blank item can be without types here, as a URL item has at least its URL.
    if (first.types().isEmpty())
        items.removeFirst();
    return items;
}

QHash<QString, Pasteboard *> &namedPasteboards()
{
    static QHash<QString, Pasteboard *> pasteboards;
    return pasteboards;
}

// Named pasteboards last as long as the application object, and go with it.
void releaseNamedPasteboards()
{
    // The table is emptied before the deletes, so a lookup made during a destructor cannot find a
    // deleted pasteboard.
    const QHash<QString, Pasteboard *> pasteboards = std::exchange(namedPasteboards(), {});
    qDeleteAll(pasteboards);
}

} // namespace

Pasteboard::Pasteboard(const QString &name, Kind kind)
    : m_name(name)
    , m_kind(kind)
{
    if (m_kind == Kind::Clipboard) {
        if (QClipboard *clipboard = QGuiApplication::clipboard()) {
            connect(clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
                if (mode == QClipboard::Clipboard)
                    noteClipboardChanged();
            });
            // Whatever the clipboard holds at start is another program's.
            m_externalPending = clipboard->mimeData() != nullptr;
        }
    }
}

Pasteboard::~Pasteboard() = default;

Pasteboard *Pasteboard::generalPasteboard()
{
    return pasteboardWithName(PasteboardNameGeneral);
}

Pasteboard *Pasteboard::pasteboardWithName(const QString &name)
{
    TAVREL_ASSERT_MAIN_THREAD();
    TAVREL_PARAMETER_ASSERT(!name.isEmpty());
    QHash<QString, Pasteboard *> &pasteboards = namedPasteboards();
    // Registered when the table goes from empty to filled, so several names share one cleanup. Qt
    // runs it when the application object is destroyed.
    if (pasteboards.isEmpty())
        qAddPostRoutine(releaseNamedPasteboards);
    // A reference into the table: a new name gets a null entry that is filled below. Inserting
    // another name before that assignment could rehash the table and leave the reference dangling.
    Pasteboard *&pasteboard = pasteboards[name];
    if (!pasteboard) {
        // No parent: named pasteboards last as long as the application object, like the
        // system's for the process.
        pasteboard = new Pasteboard(
            name, name == PasteboardNameGeneral ? Kind::Clipboard : Kind::InProcess);
    }
    return pasteboard;
}

Pasteboard *Pasteboard::pasteboardWithUniqueName()
{
    return pasteboardWithName(QStringLiteral("unique-")
                              + QUuid::createUuid().toString(QUuid::WithoutBraces));
}

std::unique_ptr<Pasteboard> Pasteboard::fromMimeData(const QMimeData *mimeData)
{
    // Being InProcess it never publishes to the clipboard, and it is not entered in the table, so
    // the returned pointer alone owns it.
    std::unique_ptr<Pasteboard> pasteboard(new Pasteboard(QString(), Kind::InProcess));
    pasteboard->m_items = itemsOfMimeData(mimeData);
    for (PasteboardItem &item : pasteboard->m_items)
        pasteboard->adopt(item);
    return pasteboard;
}

qint64 Pasteboard::changeCount() const
{
    return m_changeCount;
}

qint64 Pasteboard::clearContents()
{
    m_items.clear();
    // A pending change by another program is dropped unread. Left set, the flag would make the
    // next read bring the foreign data back into the emptied pasteboard.
    m_externalPending = false;
    ++m_changeCount;
    // The count is raised before this and signalled after it, so a listener finds the new count
    // and the emptied contents together.
    contentsWritten();
    Q_EMIT changeCountChanged(m_changeCount);
    return m_changeCount;
}

qint64 Pasteboard::declareTypes(const QStringList &types, PasteboardDataProvider provider)
{
    // The change signal is emitted in here, before the types are added, so a directly connected
    // slot still sees an empty pasteboard.
    clearContents();
    return addTypes(types, std::move(provider));
}

qint64 Pasteboard::addTypes(const QStringList &types, PasteboardDataProvider provider)
{
    // Declared without a provider, a type reads as empty data until it is written.
    firstItem().setDataProvider(std::move(provider), types);
    contentsWritten();
    return m_changeCount;
}

bool Pasteboard::setData(const QByteArray &data, const QString &type)
{
    TAVREL_PARAMETER_ASSERT(!type.isEmpty());
    firstItem().setData(data, type);
    contentsWritten();
    return true;
}

bool Pasteboard::setString(const QString &string, const QString &type)
{
    return setData(string.toUtf8(), type);
}

bool Pasteboard::setPropertyList(const QVariant &value, const QString &type)
{
    TAVREL_PARAMETER_ASSERT(!type.isEmpty());
    // The value is converted in a separate item, so a refused one neither creates a first item nor
    // touches the clipboard.
    PasteboardItem probe;
    if (!probe.setPropertyList(value, type))
        return false;
    return setData(probe.dataForType(type), type);
}

bool Pasteboard::writeObjects(const QList<QVariant> &objects)
{
    QList<PasteboardItem> items;
    for (const QVariant &object : objects) {
        PasteboardItem item;
        // Exact type comparison without conversion: a QByteArray, for instance, is refused rather
        // than taken as text. Nothing is written until the whole list has been converted, which
        // keeps a late failure from leaving half the objects behind.
        if (object.metaType() == QMetaType::fromType<PasteboardItem>()) {
            item = object.value<PasteboardItem>();
        } else if (object.metaType() == QMetaType::fromType<QString>()) {
            item.setString(object.toString(), PasteboardTypeString);
        } else if (object.metaType() == QMetaType::fromType<QUrl>()) {
            const QUrl url = object.toUrl();
            if (!url.isValid())
                return false;
            const QString text = QString::fromUtf8(url.toEncoded());
            item.setString(text, PasteboardTypeURL);
            if (url.isLocalFile())
                item.setString(text, PasteboardTypeFileURL);
        } else {
            return false;
        }
        items.append(item);
    }
    return writeItems(items);
}

bool Pasteboard::writeItems(const QList<PasteboardItem> &items)
{
    // Needed before appending: with the flag still set, the next read would replace m_items and
    // lose what was just written.
    takeExternalContents();
    // Copied because adopt() needs a non-const item. The copy shares its data with the caller's,
    // so the caller's item now names this pasteboard too.
    for (PasteboardItem item : items) {
        adopt(item);
        m_items.append(item);
    }
    contentsWritten();
    return true;
}

QList<PasteboardItem> Pasteboard::pasteboardItems() const
{
    takeExternalContents();
    return m_items;
}

QStringList Pasteboard::types() const
{
    QStringList types;
    for (const PasteboardItem &item : pasteboardItems()) {
        for (const QString &type : item.types()) {
            if (!types.contains(type))
                types.append(type);
        }
    }
    return types;
}

QString Pasteboard::availableTypeFromArray(const QStringList &wanted) const
{
    // Held types B, A and wanted types A, B give A, as the wanted list drives the loop.
    const QStringList held = types();
    for (const QString &type : wanted) {
        if (held.contains(type))
            return type;
    }
    return {};
}

bool Pasteboard::canReadItemWithDataConformingToTypes(const QStringList &wanted) const
{
    return !availableTypeFromArray(wanted).isNull();
}

QByteArray Pasteboard::dataForType(const QString &type) const
{
    // The first item that lists the type answers, even when its data turns out empty; later items
    // are not tried. The loop runs over a returned copy of the list, so a provider that writes to
    // the pasteboard does not disturb it.
    for (const PasteboardItem &item : pasteboardItems()) {
        if (item.hasType(type))
            return item.dataForType(type);
    }
    return {};
}

QString Pasteboard::stringForType(const QString &type) const
{
    for (const PasteboardItem &item : pasteboardItems()) {
        if (item.hasType(type))
            return item.stringForType(type);
    }
    return {};
}

QVariant Pasteboard::propertyListForType(const QString &type) const
{
    for (const PasteboardItem &item : pasteboardItems()) {
        if (item.hasType(type))
            return item.propertyListForType(type);
    }
    return {};
}

QList<QUrl> Pasteboard::readURLs(bool fileURLsOnly) const
{
    return urlsOfItems(pasteboardItems(), fileURLsOnly);
}

QMimeData *Pasteboard::makeMimeData() const
{
    return new PasteboardMimeData(pasteboardItems());
}

PasteboardItem &Pasteboard::firstItem()
{
    // Settles a pending clipboard change first, for the same reason as in writeItems().
    takeExternalContents();
    if (m_items.isEmpty()) {
        PasteboardItem item;
        adopt(item);
        m_items.append(item);
    }
    return m_items.first();
}

void Pasteboard::adopt(PasteboardItem &item)
{
    item.setPasteboard(this);
}

void Pasteboard::contentsWritten()
{
    if (m_kind != Kind::Clipboard)
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    // QClipboard owns what it is given and reports our own change as a change: that one must
    // not count as another program's.
    m_publishing = true;
    auto *mimeData = new PasteboardMimeData(m_items);
    // The QPointer turns null when QClipboard deletes the object, so a stale address is not
    // compared in noteClipboardChanged().
    m_published = mimeData;
    clipboard->setMimeData(mimeData, QClipboard::Clipboard);
    m_publishing = false;
}

void Pasteboard::noteClipboardChanged()
{
    if (m_publishing)
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Catches a notice about our own data that arrives after m_publishing was reset.
    if (clipboard && m_published && clipboard->mimeData() == m_published.data())
        return;
    // m_items stays outdated until takeExternalContents() runs, so a burst of clipboard changes
    // costs no conversions, though each one counts.
    m_externalPending = true;
    ++m_changeCount;
    Q_EMIT changeCountChanged(m_changeCount);
}

void Pasteboard::takeExternalContents() const
{
    if (!m_externalPending)
        return;
    // Cleared before the read, so the clipboard is converted once per change. The method is const
    // because readers call it, which is why the flag and the items are mutable.
    m_externalPending = false;
    QClipboard *clipboard = QGuiApplication::clipboard();
    m_items = itemsOfMimeData(clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr);
    for (PasteboardItem &item : m_items)
        item.setPasteboard(const_cast<Pasteboard *>(this));
}

} // namespace Platform
