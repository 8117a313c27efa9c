/*
 * Turns a tweet query record into a QVariantMap and back, and passes that map to and from the
 * application state. One table of flags drives the reading, the writing and the defaults of a new
 * record, so the three use the same keys. Credentials take a separate path: fromDictionary()
 * accepts them, toDictionary() leaves them out, and stateDictionary() adds them again for
 * saveCredentials().
 */
#include "DataImport/VKTTwitterQuery.h"

#include "Shell/VKTApplicationState.h"

using namespace Qt::StringLiterals;

namespace {

// The twelve flags in the stored order with their keys.
struct TwitterFlag
{
    const char *key;
    // Member pointers let the loops below call the getter or setter on whichever record they work
    // on, with (this->*flag.get)() or (fresh.*flag.set)(...).
    bool (VKTTwitterQuery::*get)() const;
    void (VKTTwitterQuery::*set)(bool);
    // Used for a new record only. A flag missing from a dictionary that is read becomes false,
    // even where this value is true.
    bool initial;
};

// A flag without a row here is neither read, written nor given a default. Changing a key makes
// settings stored under the old one read as false.
const TwitterFlag twitterFlags[] = {
    { "includeTweets", &VKTTwitterQuery::includeTweets, &VKTTwitterQuery::setIncludeTweets, true },
    { "includeRetweets", &VKTTwitterQuery::includeRetweets, &VKTTwitterQuery::setIncludeRetweets,
      false },
    { "includeImages", &VKTTwitterQuery::includeImages, &VKTTwitterQuery::setIncludeImages, true },
    { "includeProfileImages", &VKTTwitterQuery::includeProfileImages,
      &VKTTwitterQuery::setIncludeProfileImages, false },
    { "createCodingsFromAuthors", &VKTTwitterQuery::createCodingsFromAuthors,
      &VKTTwitterQuery::setCreateCodingsFromAuthors, true },
    { "createCodingsFromHashtags", &VKTTwitterQuery::createCodingsFromHashtags,
      &VKTTwitterQuery::setCreateCodingsFromHashtags, true },
    { "createCodingsFromQueriedHashtags", &VKTTwitterQuery::createCodingsFromQueriedHashtags,
      &VKTTwitterQuery::setCreateCodingsFromQueriedHashtags, true },
    { "createCodingsFromMentions", &VKTTwitterQuery::createCodingsFromMentions,
      &VKTTwitterQuery::setCreateCodingsFromMentions, false },
    { "createCodingsFromLocations", &VKTTwitterQuery::createCodingsFromLocations,
      &VKTTwitterQuery::setCreateCodingsFromLocations, true },
    { "createCodingsFromLanguages", &VKTTwitterQuery::createCodingsFromLanguages,
      &VKTTwitterQuery::setCreateCodingsFromLanguages, false },
    { "createLinksFromAuthorLocation", &VKTTwitterQuery::createLinksFromAuthorLocation,
      &VKTTwitterQuery::setCreateLinksFromAuthorLocation, false },
    // Stored under this key by every earlier version.
    { "createCodingsFromAuthorMentioning", &VKTTwitterQuery::createLinksFromAuthorMentioning,
      &VKTTwitterQuery::setCreateLinksFromAuthorMentioning, false },
};

const QString twitterTokenKey = u"oauthToken"_s;
const QString twitterTokenSecretKey = u"oauthTokenSecret"_s;

} // namespace

VKTTwitterQuery VKTTwitterQuery::initWithDictionary(const QVariantMap &dictionary)
{
    VKTTwitterQuery query;
    query.fromDictionary(dictionary);
    return query;
}

// Overwrites every field, so nothing of the record's earlier state survives. A missing key gives a
// null string, 0 or false, which makes an empty dictionary a full reset.
void VKTTwitterQuery::fromDictionary(const QVariantMap &dictionary)
{
    m_query = dictionary.value(u"query"_s).toString();
    m_resultType = dictionary.value(u"resultType"_s).toString();
    m_maxTweets = dictionary.value(u"maxTweets"_s).toLongLong();
    for (const TwitterFlag &flag : twitterFlags)
        (this->*flag.set)(dictionary.value(QString::fromLatin1(flag.key)).toBool());
    m_screenName = dictionary.value(u"screenName"_s).toString();
    // The application state puts the keychain's secrets here (or an older dictionary's).
    m_oauthToken = dictionary.value(twitterTokenKey).toString();
    m_oauthTokenSecret = dictionary.value(twitterTokenSecretKey).toString();
}

QVariantMap VKTTwitterQuery::toDictionary() const
{
    QVariantMap dictionary;
    // The test is for null, not for empty: a query set to "" still gets an entry, while one that
    // was never set gets none and reads back as null.
    if (!m_query.isNull())
        dictionary.insert(u"query"_s, m_query);
    if (!m_resultType.isNull())
        dictionary.insert(u"resultType"_s, m_resultType);
    dictionary.insert(u"maxTweets"_s, m_maxTweets);
    for (const TwitterFlag &flag : twitterFlags)
        dictionary.insert(QString::fromLatin1(flag.key), (this->*flag.get)());
    if (!m_screenName.isNull())
        dictionary.insert(u"screenName"_s, m_screenName);
    return dictionary;
}

QVariantMap VKTTwitterQuery::stateDictionary() const
{
    QVariantMap dictionary = toDictionary();
    // Both or neither: a token without its secret signs nobody in.
    const bool both = isSignedIn();
    // Both keys go in even when signed out, then with null strings. A record with a token but no
    // secret therefore passes on neither, though it keeps the token itself.
    dictionary.insert(twitterTokenKey, both ? m_oauthToken : QString());
    dictionary.insert(twitterTokenSecretKey, both ? m_oauthTokenSecret : QString());
    return dictionary;
}

// Fills a temporary record and exports it, so the defaults have the same form as stored settings.
QVariantMap VKTTwitterQuery::initializeDictionary()
{
    VKTTwitterQuery fresh;
    fresh.m_resultType = u"mixed"_s;
    fresh.m_maxTweets = 100;
    for (const TwitterFlag &flag : twitterFlags)
        (fresh.*flag.set)(flag.initial);
    return fresh.toDictionary();
}

VKTTwitterQuery VKTTwitterQuery::currentSettings(const VKTApplicationState &state)
{
    return initWithDictionary(state.twitterSettings());
}

// Saves the whole record, not just the credentials: the search and all flags replace the state's
// current settings too.
void VKTTwitterQuery::saveCredentials(VKTApplicationState &state) const
{
    state.setTwitterSettings(stateDictionary());
}
