#pragma once

#include <QString>
#include <QVariantMap>

class VKTApplicationState;

/*!
    \brief The settings of a tweet import: the search (text, result type, maximum), what the
    import takes in, which codes and links it makes, and the signed-in account.

    The dictionary form (toDictionary()) is what the application state keeps under
    "VKTTwitterSettings": one entry per field except the two credentials, a field without value
    has no entry. The flag createLinksFromAuthorMentioning is stored under
    "createCodingsFromAuthorMentioning" (the key stored settings use). A missing key reads as
    none, 0 or NO.

    The access token and its secret live in the keychain only. The application state hands
    them over inside the dictionary it reads (under "oauthToken" and "oauthTokenSecret", from the
    keychain, or from an older stored dictionary that still had them) and stores them there from
    stateDictionary(); toDictionary() never holds them, so they are never written into the user
    defaults.

    \note Main thread only, like the application state.
*/
class VKTTwitterQuery
{
public:
    VKTTwitterQuery() = default;
    static VKTTwitterQuery initWithDictionary(const QVariantMap &dictionary);
    void fromDictionary(const QVariantMap &dictionary);
    // The stored form, without credentials.
    QVariantMap toDictionary() const;
    // The stored form with the credentials, as the application state takes it (it moves them
    // into the keychain, or removes the keychain's when they are empty).
    QVariantMap stateDictionary() const;
    // The dictionary of a new record (fourteen keys: no query, screen name or credentials).
    static QVariantMap initializeDictionary();
    // The current settings of \a state.
    static VKTTwitterQuery currentSettings(const VKTApplicationState &state);
    // Saves the record as \a state's current settings (the credentials into the keychain when
    // both are present, else the keychain's removed).
    void saveCredentials(VKTApplicationState &state) const;
    // Both the access token and its secret are present.
    bool isSignedIn() const { return !m_oauthToken.isEmpty() && !m_oauthTokenSecret.isEmpty(); }

    const QString &query() const { return m_query; }
    void setQuery(const QString &value) { m_query = value; }
    const QString &resultType() const { return m_resultType; }
    void setResultType(const QString &value) { m_resultType = value; }
    qint64 maxTweets() const { return m_maxTweets; }
    void setMaxTweets(qint64 value) { m_maxTweets = value; }
    bool includeTweets() const { return m_includeTweets; }
    void setIncludeTweets(bool value) { m_includeTweets = value; }
    bool includeRetweets() const { return m_includeRetweets; }
    void setIncludeRetweets(bool value) { m_includeRetweets = value; }
    bool includeImages() const { return m_includeImages; }
    void setIncludeImages(bool value) { m_includeImages = value; }
    bool includeProfileImages() const { return m_includeProfileImages; }
    void setIncludeProfileImages(bool value) { m_includeProfileImages = value; }
    bool createCodingsFromAuthors() const { return m_createCodingsFromAuthors; }
    void setCreateCodingsFromAuthors(bool value) { m_createCodingsFromAuthors = value; }
    bool createCodingsFromHashtags() const { return m_createCodingsFromHashtags; }
    void setCreateCodingsFromHashtags(bool value) { m_createCodingsFromHashtags = value; }
    bool createCodingsFromQueriedHashtags() const { return m_createCodingsFromQueriedHashtags; }
    void setCreateCodingsFromQueriedHashtags(bool value)
    {
        m_createCodingsFromQueriedHashtags = value;
    }
    bool createCodingsFromMentions() const { return m_createCodingsFromMentions; }
    void setCreateCodingsFromMentions(bool value) { m_createCodingsFromMentions = value; }
    bool createCodingsFromLocations() const { return m_createCodingsFromLocations; }
    void setCreateCodingsFromLocations(bool value) { m_createCodingsFromLocations = value; }
    bool createCodingsFromLanguages() const { return m_createCodingsFromLanguages; }
    void setCreateCodingsFromLanguages(bool value) { m_createCodingsFromLanguages = value; }
    bool createLinksFromAuthorLocation() const { return m_createLinksFromAuthorLocation; }
    void setCreateLinksFromAuthorLocation(bool value) { m_createLinksFromAuthorLocation = value; }
    bool createLinksFromAuthorMentioning() const { return m_createLinksFromAuthorMentioning; }
    void setCreateLinksFromAuthorMentioning(bool value)
    {
        m_createLinksFromAuthorMentioning = value;
    }
    const QString &oauthToken() const { return m_oauthToken; }
    void setOauthToken(const QString &value) { m_oauthToken = value; }
    const QString &oauthTokenSecret() const { return m_oauthTokenSecret; }
    void setOauthTokenSecret(const QString &value) { m_oauthTokenSecret = value; }
    const QString &screenName() const { return m_screenName; }
    void setScreenName(const QString &value) { m_screenName = value; }

private:
    QString m_query;
    QString m_resultType;
    qint64 m_maxTweets = 0;
    bool m_includeTweets = false;
    bool m_includeRetweets = false;
    bool m_includeImages = false;
    bool m_includeProfileImages = false;
    bool m_createCodingsFromAuthors = false;
    bool m_createCodingsFromHashtags = false;
    bool m_createCodingsFromQueriedHashtags = false;
    bool m_createCodingsFromMentions = false;
    bool m_createCodingsFromLocations = false;
    bool m_createCodingsFromLanguages = false;
    bool m_createLinksFromAuthorLocation = false;
    bool m_createLinksFromAuthorMentioning = false;
    QString m_oauthToken;
    QString m_oauthTokenSecret;
    QString m_screenName;
};
