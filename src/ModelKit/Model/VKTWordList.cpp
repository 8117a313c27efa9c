/*
 * Turns a word list into a matcher and moves it between the object store and property-list files.
 * A file on its way in passes through a plain VKTWordListFile, which is checked in full before the
 * first object is inserted; on its way out the objects are copied into the same struct and written
 * from there. The matcher is built from copied entries, one pattern for the literal words and one
 * for each expression, and asks a set of known words before it runs the literal pattern. Failures
 * of reading and writing travel through the error parameter, while a pattern that does not compile
 * is only logged and left out.
 */
#include "ModelKit/Model/VKTWordList.h"

#include "ModelKit/Model/VKTWord.h"
#include "ModelKit/ModelLogging.h"
#include "Platform/Archiving/PropertyList.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/Text/CodePoints.h"

#include <QMetaType>

using namespace Qt::StringLiterals;

namespace {

// The reader and the writer share these keys, so a changed spelling changes both at once. The
// reader looks up these names and nothing else: files written with an old spelling would load
// without complaint, their values taken as missing.
const QString wordListNameKey = u"name"_s;
const QString wordListTypeKey = u"type"_s;
const QString wordListWordsKey = u"words"_s;
const QString wordTextKey = u"text"_s;
const QString wordRegexKey = u"regex"_s;
const QString wordEnabledKey = u"enabled"_s;
const QString wordCommentKey = u"comment"_s;

// Reads one value of a word-list file; each answers nothing for a value of the wrong shape.
std::optional<QString> wordListString(const QVariant &value)
{
    // The type is tested first because QVariant would turn a number into text: a "name" of 12 is
    // refused, not read as "12".
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

std::optional<qint64> wordListInteger(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return value.toLongLong();
    case QMetaType::ULongLong:
        return std::nullopt; // above INT64_MAX: no kind
    // Text must be a whole decimal number once trimmed: " 2 " gives 2, while "2.5" and "" give
    // nothing.
    case QMetaType::QString: {
        bool ok = false;
        const qint64 number = value.toString().trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(number) : std::nullopt;
    }
    // Real numbers and booleans end here too, so a "type" of 1.0 or true is refused.
    default:
        return std::nullopt;
    }
}

std::optional<bool> wordListBoolean(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // Text is settled inside this branch and never reaches the number test below. "yes" and "1"
    // are true, but "01" is refused, although wordListInteger would read it as 1.
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        for (const char *yes : { "YES", "true", "1" }) {
            if (text.compare(QLatin1StringView(yes), Qt::CaseInsensitive) == 0)
                return true;
        }
        for (const char *no : { "NO", "false", "0" }) {
            if (text.compare(QLatin1StringView(no), Qt::CaseInsensitive) == 0)
                return false;
        }
        return std::nullopt;
    }
    // Of the integers only 0 and 1 count as booleans; 2 or -1 gives nothing, which the caller
    // reports as a wrong shape.
    const std::optional<qint64> number = wordListInteger(value);
    if (number && (*number == 0 || *number == 1))
        return *number == 1;
    return std::nullopt;
}

bool wordListShapeError(Platform::Error *error, const QString &what)
{
    return Platform::setError(
        error,
        Platform::Error::make(Platform::CocoaErrorDomain, Platform::PropertyListReadCorruptError,
                              u"The word list is not of the expected form: %1."_s.arg(what)));
}

// Reads an optional key of \a map through \a read; false when the key is there with a value of
// the wrong shape.
template<class T, class Read>
bool readWordListKey(const QVariantMap &map, const QString &key, Read read, std::optional<T> *out)
{
    // A missing key is a success that leaves the field empty, so callers can tell "not given" from
    // "given as false". Only a key that is there and that the reader refuses gives false.
    const auto it = map.constFind(key);
    if (it == map.cend())
        return true;
    *out = read(*it);
    return out->has_value();
}

// The path that QFile and the property-list reader open for \a url: a local file, or a
// resource of the bundle.
std::optional<QString> wordListPath(const QUrl &url)
{
    if (url.isLocalFile())
        return url.toLocalFile();
    // Qt opens resources by a path with a leading colon: "qrc:/lists/a.plist" becomes
    // ":/lists/a.plist".
    if (url.scheme() == u"qrc"_s)
        return u":"_s + url.path();
    return std::nullopt;
}

} // namespace

VKTWordListExpression::VKTWordListExpression(std::optional<Platform::RegularExpression> literals,
                                             QList<Platform::RegularExpression> expressions,
                                             const QStringList &literalWords, bool caseInsensitive)
    : m_literals(std::move(literals))
    , m_expressions(std::move(expressions))
    , m_caseInsensitive(caseInsensitive)
{
    // The keys must cover every word the literal pattern can match, since matches() runs that
    // pattern only after a hit here. A pattern passed with the default empty word list would never
    // be tried.
    m_literalKeys.reserve(literalWords.size());
    for (const QString &word : literalWords)
        m_literalKeys.insert(caseInsensitive ? Platform::foldCaseFull(word) : word);
}

bool VKTWordListExpression::literalsMayMatch(const QString &word) const
{
    // For example, with case ignored the literal "STRASSE" is kept as "strasse", and the candidate
    // "Straße" folds to the same key, so the answer is true and the pattern has the last word.
    if (!m_literals)
        return false;
    // The engine compares a literal with a text ignoring case by their full case foldings: a
    // literal of one code point that folds to one is compared with the simple folding of one
    // code point of the text, which is that code point's full folding wherever the two can be
    // equal; longer literals are compared folded with the text folded in full. Without a word
    // of the same folding there is nothing to match.
    return m_literalKeys.contains(m_caseInsensitive ? Platform::foldCaseFull(word) : word);
}

bool VKTWordListExpression::matches(const QString &word, Platform::Error *error) const
{
    // The set lookup stands before the pattern so that a word outside the list costs no run of the
    // engine on the literals.
    if (m_literals && literalsMayMatch(word) && m_literals->matchesWholeText(word))
        return true;
    for (const Platform::RegularExpression &expression : m_expressions) {
        // Each expression gets a fresh error, so that one that gave up is not mistaken for a
        // failure of the next. The loop goes on after a failure: a later expression may still
        // match, and the error can then be set beside a true result.
        Platform::Error stopped;
        if (expression.matchesWholeText(word, &stopped))
            return true;
        if (stopped)
            Platform::setError(error, stopped);
    }
    return false;
}

std::shared_ptr<const VKTWordListExpression>
VKTWordListExpression::makeWithEntries(const QList<Entry> &entries, bool caseInsensitive,
                                       bool expressionsOnly, const QLoggingCategory &category)
{
    // Only ever matched against whole words, by the engine itself: no plan for searching texts
    // another way is made (it would compare that way with the engine, code point by code point,
    // for every letter of the list).
    const Platform::RegularExpression::Options options = caseInsensitive
        ? Platform::RegularExpression::Options(Platform::RegularExpression::CaseInsensitive
                                               | Platform::RegularExpression::IcuOnly)
        : Platform::RegularExpression::Options(Platform::RegularExpression::IcuOnly);
    // These two lists grow together: the escaped texts make up the pattern, the plain ones become
    // the lookup keys.
    QStringList literals;
    QStringList literalWords;
    QList<Platform::RegularExpression> expressions;
    for (const Entry &entry : entries) {
        // An empty text must not get through: as an alternative, in "(?:|the)", it would match the
        // empty word.
        if (!entry.enabled || entry.text.isEmpty())
            continue;
        // A literal word leaves the loop here even when expressionsOnly drops it; otherwise its
        // text would be compiled as an expression.
        if (!entry.regularExpression) {
            if (!expressionsOnly) {
                // Escaping makes the word stand for itself: the dots of "e.g." match dots and not
                // just any character.
                literals.append(Platform::RegularExpression::escapedPattern(entry.text));
                literalWords.append(entry.text);
            }
            continue;
        }
        // Each expression stays a pattern of its own: joined with others, its groups and
        // back-references would change their numbers, and two of them naming the same group
        // would make the whole pattern fail.
        Platform::RegularExpression expression(entry.text, options);
        // An entry that does not compile costs only itself; the other entries still take part.
        if (!expression.isValid()) {
            TAVREL_LOG(category, Warning).noquote()
                << u"Invalid regular expression for stop word: %1"_s.arg(entry.text);
            continue;
        }
        expressions.append(expression);
    }
    std::optional<Platform::RegularExpression> literalsExpression;
    if (!literals.isEmpty()) {
        // The words "the" and "of" give "(?:the|of)". The group keeps the alternatives together
        // and captures nothing.
        const QString pattern = u"(?:"_s + literals.join(u'|') + u")"_s;
        Platform::RegularExpression expression(pattern, options);
        if (expression.isValid())
            literalsExpression = expression;
        else
            TAVREL_LOG(category, Warning).noquote()
                << u"Invalid regular expression for stop list: %1"_s.arg(pattern);
    }
    // Callers have to test for null: a list with nothing usable gives no matcher, not one that
    // never matches.
    if (!literalsExpression && expressions.isEmpty())
        return nullptr;
    // Without a compiled pattern the keys would never be consulted, so none are stored.
    if (!literalsExpression)
        literalWords.clear();
    return std::make_shared<const VKTWordListExpression>(
        std::move(literalsExpression), std::move(expressions), literalWords, caseInsensitive);
}

// The text is the escaped, joined form, so it can differ from what the words look like in the
// list.
std::optional<QString> VKTWordListExpression::literalsPattern() const
{
    if (!m_literals)
        return std::nullopt;
    return m_literals->pattern();
}

// Expressions left out while the matcher was built are missing here, so positions need not agree
// with those of the list's entries.
QStringList VKTWordListExpression::expressionPatterns() const
{
    QStringList patterns;
    for (const Platform::RegularExpression &expression : m_expressions)
        patterns.append(expression.pattern());
    return patterns;
}

std::optional<VKTWordListFile> VKTWordListFile::fromPropertyList(const QVariant &list,
                                                                 Platform::Error *error)
{
    // Checking stops at the first wrong value, and nothing read up to then is returned.
    if (list.typeId() != QMetaType::QVariantMap) {
        wordListShapeError(error, u"it is not a dictionary"_s);
        return std::nullopt;
    }
    const QVariantMap map = list.toMap();
    VKTWordListFile file;
    if (!readWordListKey(map, wordListNameKey, wordListString, &file.name)) {
        wordListShapeError(error, u"\"name\" is not a string"_s);
        return std::nullopt;
    }
    // The number stays signed until its range is checked. Converted to quint64 first, -1 would
    // turn into a huge positive value and the test for negative numbers would be lost.
    std::optional<qint64> type;
    if (!readWordListKey(map, wordListTypeKey, wordListInteger, &type)
        || (type && (*type < 0 || *type > qint64(VKTWordListTypeGoList)))) {
        wordListShapeError(error, u"\"type\" is not 0, 1 or 2"_s);
        return std::nullopt;
    }
    if (type)
        file.type = quint64(*type);
    // A file without "words" is valid and gives an empty list; only a value that is not an array
    // is an error.
    const auto words = map.constFind(wordListWordsKey);
    if (words == map.cend())
        return file;
    if (words->typeId() != QMetaType::QVariantList) {
        wordListShapeError(error, u"\"words\" is not an array"_s);
        return std::nullopt;
    }
    const QVariantList entries = words->toList();
    file.words.reserve(entries.size());
    for (qsizetype index = 0; index < entries.size(); ++index) {
        const QVariant &value = entries.at(index);
        // Messages count from one: the entry at index 0 is reported as "word 1".
        const QString where = u"word %1"_s.arg(index + 1);
        if (value.typeId() != QMetaType::QVariantMap) {
            wordListShapeError(error, where + u" is not a dictionary"_s);
            return std::nullopt;
        }
        const QVariantMap entry = value.toMap();
        VKTWordListFileEntry word;
        // Both keys may be missing, so an entry without any text is accepted here;
        // makeWithEntries() later skips it when matching.
        if (!readWordListKey(entry, wordTextKey, wordListString, &word.text)
            || !readWordListKey(entry, wordCommentKey, wordListString, &word.comment)) {
            wordListShapeError(error,
                               where + u" has a \"text\" or \"comment\" that is no string"_s);
            return std::nullopt;
        }
        if (!readWordListKey(entry, wordRegexKey, wordListBoolean, &word.regularExpression)
            || !readWordListKey(entry, wordEnabledKey, wordListBoolean, &word.enabled)) {
            wordListShapeError(error,
                               where + u" has a \"regex\" or \"enabled\" that is no boolean"_s);
            return std::nullopt;
        }
        file.words.append(word);
    }
    return file;
}

// The reverse of fromPropertyList(): a field without a value writes no key, so that it is read
// back as missing and not as a default.
QVariantMap VKTWordListFile::propertyList() const
{
    QVariantMap map;
    if (name)
        map.insert(wordListNameKey, *name);
    // The cast matters for reading back: a quint64 would be stored as ULongLong, which
    // wordListInteger() refuses.
    if (type)
        map.insert(wordListTypeKey, qint64(*type));
    QVariantList entries;
    entries.reserve(words.size());
    for (const VKTWordListFileEntry &word : words) {
        QVariantMap entry;
        if (word.text)
            entry.insert(wordTextKey, *word.text);
        if (word.regularExpression)
            entry.insert(wordRegexKey, *word.regularExpression);
        if (word.enabled)
            entry.insert(wordEnabledKey, *word.enabled);
        if (word.comment)
            entry.insert(wordCommentKey, *word.comment);
        entries.append(entry);
    }
    // The array is written even when it is empty.
    map.insert(wordListWordsKey, entries);
    return map;
}

const Platform::ObjectClass &VKTWordList::staticObjectClass()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const auto info = objectClassWithOwnUUIDKeys<VKTWordList>(u"VKTWordList"_s);
    return info;
}

std::shared_ptr<const VKTWordListExpression>
VKTWordList::regularExpressionWithCaseInsensitive(bool caseInsensitive, bool expressionsOnly) const
{
    // The entries are copied out of the managed words, so the finished matcher refers to no object
    // of the context and does not follow later edits. Each call compiles the patterns anew;
    // callers testing many words should keep the result.
    QList<VKTWordListExpression::Entry> entries;
    for (const VKTWord *word : words())
        entries.append({ word->text(), word->regularExpressionValue(), word->enabledValue() });
    return VKTWordListExpression::makeWithEntries(entries, caseInsensitive, expressionsOnly,
                                                  lcModel());
}

VKTWordList *VKTWordList::loadPropertyListFromURL(const QUrl &url,
                                                  Platform::ManagedObjectContext *context,
                                                  Platform::Error *error)
{
    TAVREL_PARAMETER_ASSERT(context);
    const std::optional<QString> path = wordListPath(url);
    if (!path) {
        Platform::setError(error,
                           Platform::Error::make(Platform::CocoaErrorDomain,
                                                 Platform::FileReadUnknownError,
                                                 u"A word list can only be read from a file."_s,
                                                 { { Platform::URLErrorKey, url } }));
        return nullptr;
    }
    Platform::Error readError;
    const QVariant list = Platform::PropertyList::readFromFile(*path, nullptr, &readError);
    if (readError || !list.isValid()) {
        Platform::setError(error, readError);
        return nullptr;
    }
    // The shape error is caught locally so that the file's path can be added before it reaches the
    // caller.
    Platform::Error shapeError;
    const std::optional<VKTWordListFile> file
        = VKTWordListFile::fromPropertyList(list, &shapeError);
    if (!file) {
        Platform::setError(error, shapeError.withUserInfoValue(Platform::FilePathErrorKey, *path));
        return nullptr;
    }
    // Inserting starts only now that the file has been read and checked, so a bad file leaves the
    // context untouched.
    Platform::Error insertError;
    VKTWordList *wordList = VKTWordList::insertInManagedObjectContext(context, &insertError);
    if (!wordList) {
        Platform::setError(error, insertError);
        return nullptr;
    }
    // A value the file lacks is not set at all, which leaves the new object with what insertion
    // gave it. The words below are treated the same way.
    if (file->name)
        wordList->setName(*file->name);
    if (file->type)
        wordList->setTypeValue(*file->type);
    for (const VKTWordListFileEntry &entry : file->words) {
        VKTWord *word = VKTWord::insertInManagedObjectContext(context, &insertError);
        if (!word) {
            // Nothing of a list that cannot be read whole stays behind (its words go with it).
            context->deleteObject(wordList);
            Platform::setError(error, insertError);
            return nullptr;
        }
        if (entry.text)
            word->setText(*entry.text);
        if (entry.regularExpression)
            word->setRegularExpressionValue(*entry.regularExpression);
        if (entry.enabled)
            word->setEnabledValue(*entry.enabled);
        if (entry.comment)
            word->setPlainTextComment(*entry.comment);
        // Each word is linked in the same pass that creates it. The cleanup above relies on this:
        // when a later insertion fails, deleting the list takes along the words already linked to
        // it.
        word->setWordList(wordList);
    }
    // The objects are only inserted; saving the context is left to the caller.
    return wordList;
}

VKTWordListFile VKTWordList::wordListFile() const
{
    VKTWordListFile file;
    // The test is for null, not for empty: a name set to "" is still written to the file.
    if (!name().isNull())
        file.name = name();
    // The raw value is asked first because typeValue() alone could not tell an unset type from a
    // stored 0. The two booleans of each word are handled alike.
    if (type().isValid())
        file.type = typeValue();
    for (const VKTWord *word : words()) {
        VKTWordListFileEntry entry;
        if (!word->text().isNull())
            entry.text = word->text();
        if (word->regularExpression().isValid())
            entry.regularExpression = word->regularExpressionValue();
        if (word->enabled().isValid())
            entry.enabled = word->enabledValue();
        if (!word->plainTextComment().isNull())
            entry.comment = word->plainTextComment();
        file.words.append(entry);
    }
    return file;
}

bool VKTWordList::storePropertyListToURL(const QUrl &url, Platform::Error *error) const
{
    // Narrower than loading: a "qrc:" URL can be read but is refused here, as resources are
    // read-only.
    if (!url.isLocalFile()) {
        return Platform::setError(
            error,
            Platform::Error::make(Platform::CocoaErrorDomain, Platform::FileWriteUnknownError,
                                  u"A word list can only be written to a file."_s,
                                  { { Platform::URLErrorKey, url } }));
    }
    return Platform::PropertyList::writeToFile(wordListFile().propertyList(), url.toLocalFile(),
                                               Platform::PropertyList::Format::XML, error);
}
