/*
 * Keeps the ordered entries of a stop list in one array and carries them between the property list
 * on disk, the matcher used for counting and workbook XML. Reading and writing go through
 * wordsFromPropertyList() and propertyListFromWords(), which must stay mirror images of each
 * other, the placing of the flags included. Additions end in addEntry(), which identifies an entry
 * by its text together with its regex flag. A change reaches the disk only through
 * storePropertyListToURL().
 */
#include "WordFrequencies/VKTStopList.h"

#include "Common/NSString+VKTAdditions.h"
#include "Common/NSString+VKTLocalization.h"
#include "ModelKit/Model/VKTWordList.h"
#include "Platform/Archiving/PropertyList.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Shell/VKTConstants.h"
#include "WordFrequencies/VKTWordFrequenciesSupport.h"
#include "WordFrequencies/WordFrequenciesLogging.h"

#include <QVariant>

using namespace Qt::StringLiterals;

namespace {

// Null both for an absent key and for a value of another type: a number in the file is not turned
// into text.
QString stopListString(const QVariantMap &entry, const QString &key)
{
    const QVariant value = entry.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

// No conversion is made: an integer 1 in the file is no boolean and so reads as false.
bool stopListBoolean(const QVariantMap &entry, const QString &key)
{
    const QVariant value = entry.value(key);
    return value.typeId() == QMetaType::Bool && value.toBool();
}

} // namespace

VKTStopList::VKTStopList()
{
    loadDefaults();
}

VKTStopList::VKTStopList(const QUrl &url)
{
    loadPropertyListFromURL(url);
    // The load replaces the array whatever the file holds, so an empty array here covers every way
    // of getting nothing from the URL.
    if (m_words.isEmpty())
        loadDefaults();
}

VKTStopList VKTStopList::withWords(const QList<VKTStopWord> &words)
{
    VKTStopList list;
    // The default constructor has already put in the default patterns; the assignment drops them,
    // so empty \a words give a list without entries.
    list.m_words = words;
    return list;
}

void VKTStopList::loadDefaults()
{
    const struct
    {
        QString pattern;
        const char *comment;
    } defaults[] = {
        { u"\\d+"_s, "Numbers" },
        { u"\\-+"_s, "Multiple hyphens" },
        { u"\\\u2013+"_s, "Multiple hyphens" },
        { u"\\_+"_s, "Multiple underscores" },
    };
    for (const auto &entry : defaults) {
        addRegex(entry.pattern);
        // addRegex() returns a copy of the entry, so the comment must be set in the array itself.
        // For a pattern that was there before, this overwrites its earlier comment and leaves its
        // place in the order.
        QList<VKTStopWord> words = m_words;
        for (VKTStopWord &word : words) {
            if (word.regex && word.word == entry.pattern) {
                word.comment = VKTWordFrequenciesSupport::localized(entry.comment);
                break;
            }
        }
        m_words = words;
    }
}

QList<VKTStopWord> VKTStopList::wordsFromPropertyList(const QVariant &root)
{
    QList<VKTStopWord> words;
    if (root.typeId() != QMetaType::QVariantList)
        return words;
    for (const QVariant &element : root.toList()) {
        // A skipped element leaves no gap, while a dictionary without any known key still becomes
        // an entry: no word, both flags off.
        if (element.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap entry = element.toMap();
        VKTStopWord word;
        word.word = stopListString(entry, VKTStoplistWordKey);
        // The two flags are stored under each other's key.
        word.enabled = stopListBoolean(entry, VKTStoplistRegexKey);
        word.regex = stopListBoolean(entry, VKTStoplistEnabledKey);
        word.comment = stopListString(entry, VKTStoplistCommentKey);
        words.append(word);
    }
    return words;
}

QVariantList VKTStopList::propertyListFromWords(const QList<VKTStopWord> &words)
{
    QVariantList entries;
    entries.reserve(words.size());
    for (const VKTStopWord &word : words) {
        QVariantMap entry;
        // Null and empty differ here: a null string leaves its key out and is read back as null,
        // an empty one is written as an empty string.
        if (!word.word.isNull())
            entry.insert(VKTStoplistWordKey, word.word);
        entry.insert(VKTStoplistRegexKey, word.enabled);
        entry.insert(VKTStoplistEnabledKey, word.regex);
        if (!word.comment.isNull())
            entry.insert(VKTStoplistCommentKey, word.comment);
        entries.append(entry);
    }
    return entries;
}

void VKTStopList::loadPropertyListFromURL(const QUrl &url)
{
    // A URL that is no local file is never read; its invalid variant fails the array test and
    // empties the list.
    m_words = wordsFromPropertyList(
        url.isLocalFile() ? Platform::PropertyList::readFromFile(url.toLocalFile()) : QVariant());
}

bool VKTStopList::storePropertyListToURL(const QUrl &url, Platform::Error *error) const
{
    const QVariantList entries = propertyListFromWords(m_words);
    Platform::Error writeError;
    // Both failures, a URL that is no file and a write that did not succeed, fill writeError and
    // share the log line and the error return below.
    if (!url.isLocalFile()) {
        writeError = Platform::Error::make(
            Platform::CocoaErrorDomain, Platform::FileWriteUnknownError,
            u"A stop list can only be written to a file."_s, { { Platform::URLErrorKey, url } });
    } else if (Platform::PropertyList::writeToFile(
                   entries, url.toLocalFile(), Platform::PropertyList::Format::XML, &writeError)) {
        return true;
    }
    TAVREL_LOG(lcWordFrequencies, Warning).noquote()
        << u"Could not write the stop list to %1: %2"_s.arg(url.toString(),
                                                            writeError.localizedDescription());
    return Platform::setError(error, writeError);
}

const VKTStopWord *VKTStopList::wordWithWord(const QString &word, bool regex) const
{
    for (const VKTStopWord &entry : m_words) {
        if (entry.regex == regex && entry.word == word)
            return &entry;
    }
    return nullptr;
}

VKTStopWord VKTStopList::addEntry(const QString &word, bool regex)
{
    // The copy shares its data with m_words until the first non-const access detaches it, so an
    // array handed out earlier by words() is left alone.
    QList<VKTStopWord> words = m_words;
    for (VKTStopWord &entry : words) {
        if (entry.regex == regex && entry.word == word) {
            // Adding an entry again keeps its place and its comment and merely switches it on; no
            // second entry with the same text and flag is appended.
            entry.enabled = true;
            m_words = words;
            return entry;
        }
    }
    const VKTStopWord entry { word, regex, true, QString() };
    words.append(entry);
    m_words = words;
    return entry;
}

VKTStopWord VKTStopList::addWord(const QString &word)
{
    return addEntry(word, false);
}

VKTStopWord VKTStopList::addRegex(const QString &pattern)
{
    return addEntry(pattern, true);
}

QStringList VKTStopList::wordsWithoutRegularExpresssions() const
{
    QStringList words;
    for (const VKTStopWord &entry : m_words) {
        // An entry without text is left out, as an empty word would name nothing to stop.
        if (entry.enabled && !entry.regex && !entry.word.isEmpty())
            words.append(entry.word);
    }
    return words;
}

std::shared_ptr<const VKTWordListExpression>
VKTStopList::regularExpressionWithCaseInsensitive(bool caseInsensitive, bool expressionsOnly) const
{
    QList<VKTWordListExpression::Entry> entries;
    entries.reserve(m_words.size());
    // Disabled and empty entries are passed on too, with their flags; choosing among them is left
    // to makeWithEntries().
    for (const VKTStopWord &word : m_words)
        entries.append({ word.word, word.regex, word.enabled });
    return VKTWordListExpression::makeWithEntries(entries, caseInsensitive, expressionsOnly,
                                                  lcWordFrequencies());
}

QString VKTStopList::XMLString() const
{
    QString xml = u"<?xml version='1.0' encoding='UTF-8'?>\n<workbook>\n <sheet>\n"_s;
    xml += u"  <row freeze='true'>\n"_s;
    // The order of these keys fixes the columns; the cells of each row below have to follow it.
    // Unlike in the stored file, each flag stands under its own name here.
    for (const QString &key :
         { VKTStoplistWordKey, VKTStoplistRegexKey, VKTStoplistEnabledKey, VKTStoplistCommentKey })
        xml += u"   <col autofitCol='true'><bold>"_s
            + VKTAdditions::vkt_stringByAddingXMLEscapes(key) + u"</bold></col>\n"_s;
    xml += u"  </row>\n"_s;
    const QString yes = u"yes"_s;
    const QString no = u"no"_s;
    for (const VKTStopWord &word : m_words) {
        xml += u"  <row>\n"_s;
        // The yes and no cells need no escaping, whereas the two free texts go through
        // workbookCellText().
        for (const QString &cell :
             { VKTWordFrequenciesSupport::workbookCellText(word.word), word.regex ? yes : no,
               word.enabled ? yes : no, VKTWordFrequenciesSupport::workbookCellText(word.comment) })
            xml += u"   <col>"_s + cell + u"</col>\n"_s;
        xml += u"  </row>\n"_s;
    }
    xml += u" </sheet>\n</workbook>\n"_s;
    return xml;
}
