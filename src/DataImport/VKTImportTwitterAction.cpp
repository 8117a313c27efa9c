/*
 * Turns already fetched Twitter statuses into one QHTML2 document with a quotation for tweets that
 * show text, plus codes, code groups and links between codes. performImport() drives the run: it
 * loads the project's known codes, groups, colours and relations, renders the statuses into a
 * page, stores that page with its pictures, builds document and layer, then makes quotations and
 * applies codes. Rendering collects records that carry element ids and code names; coding later
 * resolves them, so the order of the two phases matters. The element counter, the lookup hashes
 * and the current tag are shared state between the steps.
 */
#include "DataImport/VKTImportTwitterAction.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/NSString+VKTExport.h"
#include "Common/VKTProgressMonitor.h"
#include "Conversion/VKTQHTML2Validator.h"
#include "Conversion/VKTTextImportHelper.h"
#include "DataImport/DataImportLogging.h"
#include "DataImport/VKTEntityCreator.h"
#include "EditingActions/VKTCreateRelationAction.h"
#include "EditingActions/VKTCreateTagsAction.h"
#include "EditingActions/VKTDeleteGroupsAction.h"
#include "EditingActions/VKTNewDocumentSupport.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "Library/VKTContent+VKTAction.h"
#include "Library/VKTCreateContentHandleFromDataAction.h"
#include "Library/VKTUpdateMediumMetadatumAction.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Network/SocialNetworkClient.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Positions/VKTHTMLLocation.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTNFDStringToArbitraryStringMapping.h"
#include "Positions/VKTTextLocator.h"
#include "Positions/VKTTextLookupTable.h"
#include "Shell/VKTConstants.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

constexpr quint64 twitterCodeGroupItemType = 8;
// 10 × 1024 × 1024 gives 10485760; the value goes to downloadPicture() for a single photo.
constexpr qint64 twitterPictureBytes = 10 * 1024 * 1024;
constexpr int twitterPictureTimeout = 15000;

// retrieveCodes() stores these kinds in its records and applyCodes() switches on them to pick
// group, colour and lookup hash. A new kind needs a branch there, and a decision whether it is
// linked to the quotation, as Location is the one kind that is not.
enum TwitterCodeKind {
    Hashtag = 0,
    Author = 1,
    Language = 2,
    Mention = 3,
    Location = 4,
    Retweet = 5
};

// One row of the colour table. The UUID is the identity by which a later run finds the colour
// again, so changing it makes the project's existing colour unknown under that key.
struct TwitterColor
{
    const char *name;
    // Six hex digits, two per channel in the order red, green, blue; generateTwitterColors() reads
    // them by position, so a shorter string or a leading "#" would not fit.
    const char *foreground;
    const char *background;
    const char *uuid;
};

const TwitterColor twitterColors[5] = {
    { "Sandy Brown", "FFAA66", "FFE9D8", "C6C6C51F-82E2-449B-AAF1-8C36A3A2F1B2" },
    { "Bright Blue", "33AAFF", "CCE9FF", "3FEC25F4-8FF0-4E41-8754-E0D3BCE895EB" },
    { "Lawn Green", "8CF243", "E2FBD0", "B81C5221-EED9-4D8A-BE4D-03578065FC62" },
    { "Muddy Yellow", "E3E381", "F8F8DF", "53D65D90-E7C9-47FE-983E-EFC18711BC0D" },
    { "Muddy Blue", "9DDDE8", "E6F6F9", "D0103EBC-3E34-4C87-B80D-63B5117231CD" },
};
// Indexes into twitterColors. They must follow the order of its rows, because relations and codes
// pick their colour by position.
enum { SandyBrown = 0, BrightBlue = 1, LawnGreen = 2, MuddyYellow = 3, MuddyBlue = 4 };

// One row of the relation table, written into a relation when the project has none with this UUID.
struct TwitterRelation
{
    // The untranslated name: QT_TRANSLATE_NOOP merely marks it for translation, and localized() is
    // applied when the relation is created.
    const char *name;
    const char *uuid;
    // An index into twitterColors, not a colour value; the colour itself is looked up through that
    // row's UUID.
    int color;
    const char *symbolicName;
    const char *shortName;
    bool transitive;
    int lineWidth; // 0: not set
    int layoutDirection;
};

const TwitterRelation twitterRelations[3] = {
    { QT_TRANSLATE_NOOP("VKTImportTwitterAction", "Role"), "1B052C3A-2835-430A-8BF6-2C44E77390D6",
      MuddyBlue, "=R=", "RO", false, 0, 1 },
    { QT_TRANSLATE_NOOP("VKTImportTwitterAction", "Location"),
      "4804061E-5CAE-48F1-9719-BB88B38189C9", SandyBrown, ">", "Loc", true, 2, 3 },
    { QT_TRANSLATE_NOOP("VKTImportTwitterAction", "Mentions"),
      "83427CA1-7A76-40B8-B6D1-9829E5B81267", BrightBlue, ">>", "M", false, 2, 3 },
};
// Indexes into twitterRelations and, because relationUUIDs() is built row by row, into that list
// too. createLinks() relies on both having the same order.
enum { RoleRelation = 0, LocationRelation = 1, MentionsRelation = 2 };

// Parsing and printing again gives the table's text the same form as the overload for QUuid: upper
// case, no braces. Both sides of a hash lookup must go through these functions, or equal UUIDs
// would miss each other.
QString twitterUUIDKey(const char *uuid)
{
    return QUuid::fromString(QLatin1StringView(uuid)).toString(QUuid::WithoutBraces).toUpper();
}

QString twitterUUIDKey(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

// Values go into the page composed (NFC): the page is refused otherwise, and a service may
// deliver text as it was typed.

// A value as element text: the body keeps blanks, so a tab stays as in any other document.
QString escaped(const QString &text)
{
    return VKTExport::vkt_stringByPreparingForXMLKeepingTabs(
        text.normalized(QString::NormalizationForm_C));
}

// A value as an attribute (an address, a file name).
QString escapedAttribute(const QString &text)
{
    return VKTExport::vkt_stringByPreparingForXML(text.normalized(QString::NormalizationForm_C));
}

// What the page shows of a value written with escaped(): composed, without control characters
// (but the tab) and noncharacters, cut at the export length. Lengths in the page are measured on
// this.
QString shownText(const QString &text)
{
    // Escaping and then unescaping applies the same changes the page gets, without counting the
    // escapes. "a&b" is written as "a&amp;b" with 7 characters but shown with 3, and 3 is the
    // offset a text location needs. Measuring the raw text instead could be off where composing
    // shortens it.
    return VKTAdditions::vkt_stringByReplacingXMLEscapes(escaped(text));
}

// The text as the service writes it ("&amp;", "&lt;", "&gt;" escaped) as plain text.
QString plainText(const QVariant &value)
{
    return VKTAdditions::vkt_stringByReplacingXMLEscapes(value.toString());
}

// A tweet's id: "id_str" when it is digits, else the number "id" when it is a whole number
// that a double holds exactly; empty otherwise.
QString twitterIDString(const QVariantMap &tweet)
{
    static const QRegularExpression digits(u"^[0-9]{1,20}$"_s);
    const QString text = tweet.value(u"id_str"_s).toString();
    // The text form comes first because ids can exceed what a double holds exactly, and a number
    // that has passed through one may already have changed.
    if (digits.match(text).hasMatch())
        return text;
    const QVariant number = tweet.value(u"id"_s);
    if (number.typeId() == QMetaType::LongLong || number.typeId() == QMetaType::ULongLong
        || number.typeId() == QMetaType::Int)
        return number.toLongLong() >= 0 ? QString::number(number.toLongLong()) : QString();
    // 9007199254740992 is 2^53, from where neighbouring whole numbers are no longer distinct as
    // doubles. The range is tested before the cast because casting a double outside qint64's range
    // is undefined; the comparison after the cast turns away fractions, so 12.5 fails as 12.5 is
    // not 12.0.
    const double value = number.toDouble();
    if (value >= 0 && value < 9007199254740992.0 && value == double(qint64(value)))
        return QString::number(qint64(value));
    return {};
}

// Decides whether an address may become a link or be loaded as a picture: it must parse strictly,
// name a host and use http or https. Any other scheme fails, and renderStatus() then writes the
// address as plain text or leaves the photo out.
bool isWebAddress(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == u"http" || scheme == u"https");
}

// The lower-cased extension of a path's last component ("" without one).
QString twitterPathExtension(const QString &path)
{
    // Cutting to the last component first keeps a dot in a folder name from counting: "/a.b/c"
    // gives an empty extension, "/media/X.JPG" gives "jpg".
    const QString name = path.section(u'/', -1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

// A missing key or a value that is no map gives an empty map, so nested lookups in an incomplete
// status end in empty values and need no checks between the levels.
QVariantMap mapValue(const QVariantMap &map, const QString &key)
{
    return map.value(key).toMap();
}

} // namespace

// Tallies of the statuses rendered, shown in the page's title. They include tweets that get no
// quotation because nothing of their text remains.
struct VKTImportTwitterAction::Rendered
{
    quint64 tweets = 0;
    quint64 retweets = 0;
};

// The base gets an empty URL since the data comes as statuses and not from a chosen file. The
// picture loader starts as the default one, with the origins the user defaults hold at this
// moment.
VKTImportTwitterAction::VKTImportTwitterAction(VKTProject *project, const VKTTwitterQuery &query,
                                               const QVariantList &statuses)
    : VKTImportDataAction(project, QUrl())
    , m_twitterQuery(query)
    , m_twitterStatuses(statuses)
    , m_pictureLoader(defaultPictureLoader())
{ }

VKTImportTwitterAction::~VKTImportTwitterAction() = default;

QString VKTImportTwitterAction::className() const
{
    return u"VKTImportTwitterAction"_s;
}

VKTImportTwitterAction::PictureLoader VKTImportTwitterAction::defaultPictureLoader()
{
    // The origins are read once, when the loader is made, and captured by value; the returned
    // function outlives this call and does not see later changes of the defaults.
    QStringList origins = Platform::UserDefaults::standardUserDefaults()
                              .objectForKey(u"VKTTwitterPictureOrigins"_s)
                              .toStringList();
    if (origins.isEmpty())
        origins = { u"https://pbs.twimg.com"_s };
    return [origins](const QUrl &url) -> std::optional<QByteArray> {
        Platform::Error error;
        std::optional<QByteArray> data = Platform::downloadPicture(
            url, origins, twitterPictureBytes, twitterPictureTimeout, &error);
        // A photo that fails to load is logged and reported as no data, which renderStatus()
        // answers by going on without it; one missing picture does not end the import.
        if (!data)
            TAVREL_LOG(lcDataImport, Info).noquote()
                << u"A photo was left out: %1"_s.arg(error.localizedDescription());
        return data;
    };
}

// The keys in table order, built once on first use and in the form twitterUUIDKey() gives, so they
// can be compared with the keys of m_colors.
const QStringList &VKTImportTwitterAction::colorUUIDs()
{
    static const QStringList uuids = [] {
        QStringList all;
        for (const TwitterColor &color : twitterColors)
            all.append(twitterUUIDKey(color.uuid));
        return all;
    }();
    return uuids;
}

// The keys in table order, so that at(RoleRelation) and its siblings address the matching row;
// createLinks() finds the project's relations through them.
const QStringList &VKTImportTwitterAction::relationUUIDs()
{
    static const QStringList uuids = [] {
        QStringList all;
        for (const TwitterRelation &relation : twitterRelations)
            all.append(twitterUUIDKey(relation.uuid));
        return all;
    }();
    return uuids;
}

// Raises the first letter of a run of letters and lowers the rest; a character that is no letter
// ends the run. "#fooBAR" becomes "#Foobar" and "a1b" becomes "A1B". Hashtags that differ in case
// thus share one code name, and the queried hashtags must pass through here too to match them.
QString VKTImportTwitterAction::capitalized(const QString &text)
{
    QString result;
    result.reserve(text.size());
    bool afterLetter = false;
    for (const QChar c : text) {
        if (c.isLetter()) {
            result.append(afterLetter ? c.toLower() : c.toUpper());
            afterLetter = true;
        } else {
            result.append(c);
            afterLetter = false;
        }
    }
    return result;
}

// Leaves the body element open; performImport() adds title and tweets and closes it. The ids 0
// here and 1 and 2 of the title are fixed, which is why the counter for tweets starts at 3. The
// pre-wrap style keeps runs of blanks in tweets visible.
QString VKTImportTwitterAction::generateHeader() const
{
    return u"<!DOCTYPE html>\n<html>\n<head>\n"
           u"<meta http-equiv=\"Content-type\" content=\"text/html; charset=utf-8\"/>\n"
           u"<meta charset=\"utf-8\"/>\n<title>TwitterImport</title>\n"
           u"<style type=\"text/css\">\n"
           u"body { white-space: pre-wrap; font-family: sans-serif; font-size: 10pt }\n"
           u"p { margin-top: 0; margin-bottom: 0 }\n"
           u"table { table-layout: fixed; word-wrap: break-word; border-collapse: collapse }\n"
           u".name { color: black; font-size: 10px; font-weight: bold }\n"
           u".title { color: black; font-size: 16px; font-weight: bold }\n"
           u".retweeterName, .screenName { color: #777777; font-size: 10px }\n"
           u".dateTime, .retweetCount, .favoritesCount { color: #777777; font-size: 8px }\n"
           u".tweetDiv { border-bottom: 1px solid #ccc; margin-top: 3mm; padding-bottom: 3mm }\n"
           u".tweetBackLink { font-size: 8px; font-weight: bold }\n"
           u"</style></head>\n<body id=\"0\" style=\"white-space:pre-wrap\">"_s;
}

// Appends one status to the page and, if text of it remains, a record with the range and codes for
// its quotation. The range names elements by the ids handed out here, so nextID must run on across
// statuses: a repeated id would make a range ambiguous. Pictures are stored at once and collected,
// so that the page can later be stored together with them.
void VKTImportTwitterAction::renderStatus(const QVariantMap &status, QString &body, quint64 &nextID,
                                          QList<QuotationRecord> &records,
                                          QList<VKTContent *> &pictures, Rendered &counts)
{
    // For a retweet the original tweet is what the page shows and what the codes come from; the
    // outer status contributes the name in the "retweeted" line.
    const bool isRetweet = status.contains(u"retweeted_status"_s);
    const QVariantMap shown = isRetweet ? mapValue(status, u"retweeted_status"_s) : status;
    const QVariantMap user = mapValue(shown, u"user"_s);
    // Returns the present number and then advances, so reading nextID just before a call tells the
    // id the next element will get. The text loop below depends on this.
    const auto id = [&nextID] { return QString::number(nextID++); };
    body += u"<div class=\"tweetDiv\" id=\"%1\">"_s.arg(id());
    if (isRetweet) {
        const QString retweeter = plainText(mapValue(status, u"user"_s).value(u"name"_s));
        // Taken into a variable first because C++ does not fix the order in which function
        // arguments are evaluated; two id() calls in one argument list could swap the numbers of
        // outer and inner element.
        const QString p = id();
        body += u"<p id=\"%1\"><span class=\"retweeterName\" id=\"%2\">%3</span></p>"_s.arg(
            p, id(), escaped(formatted(localized("%@ retweeted"), { retweeter })));
    }
    const QString screenName = plainText(user.value(u"screen_name"_s));
    // The creation time in the service's format ("Wed Aug 27 13:08:45 +0000 2008").
    const QDateTime created = QLocale::c().toDateTime(shown.value(u"created_at"_s).toString(),
                                                      u"ddd MMM dd HH:mm:ss t yyyy"_s);
    const QString when = created.isValid()
        ? QLocale().toString(created.toLocalTime(), QLocale::ShortFormat)
        : plainText(shown.value(u"created_at"_s));
    // A missing count cannot be converted and shows as "0".
    const auto count = [&](const char *key) {
        const QVariant value = shown.value(QString::fromLatin1(key));
        return value.canConvert<qint64>() ? QString::number(value.toLongLong()) : u"0"_s;
    };
    QUrl backLink;
    backLink.setScheme(u"https"_s);
    // The user default replaces the host when it is set, otherwise links lead to twitter.com.
    backLink.setHost(Platform::UserDefaults::standardUserDefaults()
                             .stringForKey(u"VKTTwitterWebDomain"_s)
                             .isEmpty()
                         ? u"twitter.com"_s
                         : Platform::UserDefaults::standardUserDefaults().stringForKey(
                             u"VKTTwitterWebDomain"_s));
    backLink.setPath(u"/"_s + screenName + u"/status/"_s + twitterIDString(shown));
    QString header = u"<p id=\"%1\">"_s.arg(id());
    // The values go in through a single arg() call on purpose: it fills the places in one pass, so
    // a "%1" typed in a name or tweet stays as it is. Chained calls would scan the inserted text
    // again.
    header += u"<span class=\"name\" id=\"%1\">%2</span>"_s.arg(
        id(), escaped(plainText(user.value(u"name"_s))));
    header += u"<span id=\"%1\"> </span>"_s.arg(id());
    header += u"<span class=\"screenName\" id=\"%1\">@%2</span>"_s.arg(id(), escaped(screenName));
    header += u"<span id=\"%1\"> - </span>"_s.arg(id());
    header += u"<span class=\"dateTime\" id=\"%1\">%2</span>"_s.arg(id(), escaped(when));
    header += u"<span id=\"%1\"> - </span>"_s.arg(id());
    header += u"<span class=\"retweetCount\" id=\"%1\">R: %2</span>"_s.arg(id(),
                                                                           count("retweet_count"));
    header += u"<span id=\"%1\"> - </span>"_s.arg(id());
    header += u"<span class=\"favoritesCount\" id=\"%1\">F: %2</span>"_s.arg(
        id(), count("favorite_count"));
    header += u"<span id=\"%1\"> </span>"_s.arg(id());
    // Fixed before the next id() call for the same reason as the paragraph's id above: the span
    // must reliably get the lower number.
    const QString backSpan = id();
    header
        += u"<span class=\"tweetBackLink\" id=\"%1\"><a id=\"%2\" href=\"%3\">&gt;</a></span></p>"_s
               .arg(backSpan, id(), escapedAttribute(backLink.toString(QUrl::FullyEncoded)));
    body += header;

    // Links and photos: URL entries (address → display text) and photo entries (address →
    // picture address).
    QList<QPair<QString, QString>> urlEntries;
    // A photo goes into both lists when it has a display text. The photo pass further down marks
    // its address as handled first, so it does not turn into a text link as well.
    QList<QPair<QString, QString>> photoEntries;
    const auto takeURLs = [&](const QVariantMap &entities) {
        for (const QVariant &item : entities.value(u"urls"_s).toList()) {
            const QVariantMap entry = item.toMap();
            urlEntries.append(
                { entry.value(u"url"_s).toString(), entry.value(u"display_url"_s).toString() });
        }
    };
    // Media other than photos, such as videos, yield no picture, but still become a link when they
    // carry an address and a display text.
    const auto takeMedia = [&](const QVariantMap &entities) {
        for (const QVariant &item : entities.value(u"media"_s).toList()) {
            const QVariantMap entry = item.toMap();
            const QString url = entry.value(u"url"_s).toString();
            const QString picture = entry.value(u"media_url_https"_s).toString();
            if (entry.value(u"type"_s).toString() == u"photo" && !url.isEmpty()
                && !picture.isEmpty())
                photoEntries.append({ url, picture });
            if (!url.isEmpty() && entry.contains(u"display_url"_s))
                urlEntries.append({ url, entry.value(u"display_url"_s).toString() });
        }
    };
    const QVariantMap extended = mapValue(shown, u"extended_entities"_s);
    const QVariantMap entities = mapValue(shown, u"entities"_s);
    takeURLs(extended);
    takeMedia(extended);
    takeURLs(entities);
    // The plain entities are a fallback for statuses whose extended entities name no photo;
    // reading both would list the same photo twice and show its picture twice.
    if (photoEntries.isEmpty())
        takeMedia(entities);

    const QString text = plainText(shown.contains(u"full_text"_s) ? shown.value(u"full_text"_s)
                                                                  : shown.value(u"text"_s));
    // The photos' addresses go from the text with the blank before them.
    QString linked = text;
    // Shared by the photo and the link pass. It drops repeated addresses, which occur because
    // links are taken from both entity maps, and keeps photo addresses out of the links.
    QSet<QString> handled;
    for (const auto &[url, picture] : std::as_const(photoEntries)) {
        if (url.isEmpty() || handled.contains(url))
            continue;
        handled.insert(url);
        // The blank belongs to the pattern: "Look", a blank and the address leave "Look" without a
        // trailing blank. An address without a blank before it, for instance at the very start,
        // does not match and stays as text.
        linked.remove(u' ' + url);
    }
    // The text elements: per line, spans of text and the links found in it.
    QList<QPair<QString, QString>> links;
    for (const auto &[url, display] : std::as_const(urlEntries)) {
        if (url.isEmpty() || handled.contains(url))
            continue;
        handled.insert(url);
        links.append({ url, display });
    }
    // The quotation ends with the text: the text view shows no range that ends at an image.
    enum class Last { None, Text, Break };
    // Together with the ids below this records where the quotation begins and ends. For "Hi\nyou"
    // with the paragraph at id 20, "Hi" gets 21, the break 22 and "you" 23, so the range runs from
    // 21 offset 0 to 23 offset 3. For "Hi\n" it ends at the end of break 22.
    Last last = Last::None;
    // 0 stands for "no text yet" and cannot clash with a real element, as the ids of tweets start
    // at 3.
    quint64 firstTextID = 0;
    quint64 lastID = 0;
    qint64 lastLength = 0;
    QString paragraph = u"<p id=\"%1\">"_s.arg(id());
    const QStringList lines = linked.split(u'\n');
    for (qsizetype lineIndex = 0; lineIndex < lines.size(); ++lineIndex) {
        const QString &line = lines.at(lineIndex);
        if (lineIndex > 0) {
            // Must be read before id() advances the counter; it is then the number of the break
            // written on the next line.
            lastID = nextID;
            paragraph += u"<br id=\"%1\"/>"_s.arg(id());
            last = Last::Break;
        }
        qsizetype at = 0;
        while (at < line.size()) {
            // The earliest link address from here on (the longest at one place).
            qsizetype found = -1;
            qsizetype which = -1;
            // With the addresses "ab" and "abc" in the line "xabc", both are found at 1 and the
            // longer one wins; "x" becomes a span, "abc" the link, and the scan goes on at 4.
            // Taking the shorter one would cut the address and leave "c" behind as text.
            for (qsizetype i = 0; i < links.size(); ++i) {
                const qsizetype here = line.indexOf(links.at(i).first, at);
                if (here >= 0
                    && (found < 0 || here < found
                        || (here == found
                            && links.at(i).first.size() > links.at(which).first.size()))) {
                    found = here;
                    which = i;
                }
            }
            const qsizetype end = found < 0 ? line.size() : found;
            if (end > at) {
                const QString piece = line.mid(at, end - at);
                if (!firstTextID)
                    firstTextID = nextID;
                lastID = nextID;
                // The length of the shown text, not of the escaped markup, because it becomes the
                // end offset inside this element if no further element follows.
                lastLength = shownText(piece).size();
                paragraph += u"<span id=\"%1\">%2</span>"_s.arg(id(), escaped(piece));
                last = Last::Text;
            }
            if (found < 0)
                break;
            const auto &[url, display] = links.at(which);
            if (!firstTextID)
                firstTextID = nextID;
            lastID = nextID;
            if (isWebAddress(url)) {
                // The page shows the display text in place of the address, so the end offset is
                // measured on the display text.
                lastLength = shownText(display).size();
                paragraph += u"<a id=\"%1\" href=\"%2\">%3</a>"_s.arg(id(), escapedAttribute(url),
                                                                      escaped(display));
            } else {
                // Not a web address: shown as the text it was.
                lastLength = shownText(url).size();
                paragraph += u"<span id=\"%1\">%2</span>"_s.arg(id(), escaped(url));
            }
            last = Last::Text;
            // Steps over the address in the source line, whose length may differ from that of the
            // display text written for it.
            at = found + url.size();
        }
    }
    paragraph += u"</p>"_s;
    body += paragraph;

    // Photos follow in a paragraph of their own after the text and do not touch lastID, so they
    // stay outside the quotation. The paragraph is written even if none of the photos could be
    // loaded.
    if (!photoEntries.isEmpty() && m_twitterQuery.includeImages()) {
        QString photos = u"<p id=\"%1\">"_s.arg(id());
        photos += u"<span id=\"%1\">"_s.arg(id());
        static const QRegularExpression extensionRule(u"^[a-z0-9]{1,5}$"_s);
        for (const auto &[url, picture] : std::as_const(photoEntries)) {
            const QUrl address(picture, QUrl::StrictMode);
            const QString extension = twitterPathExtension(address.path());
            if (!isWebAddress(picture) || !extensionRule.match(extension).hasMatch())
                continue;
            // The reduced picture is what gets loaded and embedded; the link around it keeps the
            // address without the suffix.
            QUrl small = address;
            small.setPath(address.path() + u":small"_s);
            const std::optional<QByteArray> data
                = m_pictureLoader ? m_pictureLoader(small) : std::nullopt;
            if (!data || data->isEmpty())
                continue;
            // Extensions other than "png" and "gif" are stored as JPEG, so "jpg" and "jpeg" need
            // no case of their own.
            const QString type = extension == u"png" ? u"public.png"_s
                : extension == u"gif"                ? u"com.compuserve.gif"_s
                                                     : u"public.jpeg"_s;
            Platform::Error error;
            VKTContent *content = VKTContentAction::createContentWithData(
                *data, type, extension, actionContext()->libraryContext().get(), &error);
            if (!content)
                continue;
            // The image element refers to the stored file by its bare name, so a content without a
            // file name cannot be shown and is passed over.
            const QString file = content->currentURL().fileName();
            if (file.isEmpty())
                continue;
            pictures.append(content);
            const QString linkID = id();
            photos += u"<a href=\"%1\" id=\"%2\"><img src=\"%3\" id=\"%4\"/></a>"_s.arg(
                escapedAttribute(address.toString(QUrl::FullyEncoded)), linkID,
                escapedAttribute(file), id());
        }
        photos += u"</span></p>"_s;

        body += photos;
    }
    body += u"</div>"_s;

    // Counted before the return below, so a tweet that consists of nothing but a photo still
    // appears in the title's numbers.
    ++(isRetweet ? counts.retweets : counts.tweets);
    if (linked.isEmpty() || !firstTextID)
        return;
    QuotationRecord record;
    // The name comes from the full text, photo addresses included, while the range covers the text
    // without them.
    record.name = text;
    const VKTHTMLLocation start = VKTHTMLLocationMakeWithTextOffset(VKTElementID(firstTextID), 0);
    const VKTHTMLLocation end = last == Last::Text
        ? VKTHTMLLocationMakeWithTextOffset(VKTElementID(lastID), quint32(lastLength))
        : VKTHTMLLocationMakeWithElementLocation(VKTElementID(lastID), VKTElementLocationAtEnd);
    record.range = VKTHTMLRangeMake(start, end);
    record.codes = retrieveCodes(shown, isRetweet);
    records.append(record);
}

// Lists the codes of one tweet as the query's options ask, without creating anything: applyCodes()
// does that once the quotation exists. It has one side effect, the pairs in m_authorMentions that
// createLinks() later turns into relations.
QList<VKTImportTwitterAction::CodeRecord>
VKTImportTwitterAction::retrieveCodes(const QVariantMap &shown, bool isRetweet)
{
    QList<CodeRecord> records;
    const QVariantMap user = mapValue(shown, u"user"_s);
    const QString screenName = plainText(user.value(u"screen_name"_s));
    const QString location = plainText(user.value(u"location"_s)).trimmed();
    const QVariantMap entities = mapValue(shown, u"entities"_s);
    // Author codes begin with "@@" and mention codes with a single "@", so a person who both
    // writes and is mentioned gets two codes; createLinks() joins them by screen name. The
    // location is filled in when links from author locations are wanted and stays empty otherwise.
    if (m_twitterQuery.createCodingsFromAuthors() && !screenName.isEmpty())
        records.append({ u"@@"_s + screenName, Author, screenName,
                         m_twitterQuery.createLinksFromAuthorLocation() ? location : QString() });
    if (m_twitterQuery.createCodingsFromMentions()) {
        for (const QVariant &item : entities.value(u"user_mentions"_s).toList()) {
            const QVariantMap mention = item.toMap();
            const QString mentioned = plainText(mention.value(u"screen_name"_s));
            if (mentioned.isEmpty())
                continue;
            records.append({ u"@%1 - %2"_s.arg(mentioned, plainText(mention.value(u"name"_s))),
                             Mention,
                             mentioned,
                             {} });
            // The mentioned person comes first and the author second; createLinks() reads the pair
            // in this order.
            m_authorMentions.append({ mentioned, screenName });
        }
    }
    if (m_twitterQuery.createCodingsFromHashtags()) {
        QStringList tweetTags;
        for (const QVariant &item : entities.value(u"hashtags"_s).toList()) {
            const QString text = plainText(item.toMap().value(u"text"_s));
            if (!text.isEmpty())
                tweetTags.append(capitalized(u"#"_s + text));
        }
        // Keeps the tweet's hashtags that the query itself named. With the query "#cats food" a
        // tweet tagged "#CATS" and "#dogs" gives the single code "#Cats": both sides have been
        // capitalized the same way, and "food" has no "#".
        if (m_twitterQuery.createCodingsFromQueriedHashtags()) {
            for (const QString &word : m_twitterQuery.query().split(u' ')) {
                if (word.size() < 2 || !word.startsWith(u'#'))
                    continue;
                const QString name = u"#"_s + capitalized(word.mid(1).trimmed());
                if (tweetTags.contains(name))
                    records.append({ name, Hashtag, {}, {} });
            }
        } else {
            for (const QString &name : std::as_const(tweetTags))
                records.append({ name, Hashtag, {}, {} });
        }
    }
    if (m_twitterQuery.createCodingsFromLocations() && !location.isEmpty())
        records.append({ u"Twitter.Loc::"_s + location, Location, {}, location });
    if (m_twitterQuery.createCodingsFromLanguages()) {
        const QString code = shown.value(u"lang"_s).toString();
        // A code QLocale does not know falls back to the C locale, and then no language code is
        // made. "de" gives "Twitter.Lang::German"; languageToString() returns English names, so
        // the code does not depend on the user's language.
        const QLocale language(code);
        const QString display = code.isEmpty() || language.language() == QLocale::C
            ? QString()
            : QLocale::languageToString(language.language());
        if (!display.isEmpty())
            records.append({ u"Twitter.Lang::"_s + display, Language, {}, {} });
    }
    if (m_twitterQuery.includeRetweets() && isRetweet)
        records.append({ u"Twitter.Retweets"_s, Retweet, {}, {} });
    return records;
}

// Fills the hashes from the project so that later steps reuse what is there instead of making
// doubles: codes and groups by name, colours and relations by UUID key. Clearing first keeps
// entries of another project out. It needs the action context to be set, since the colours are
// fetched from its project context.
void VKTImportTwitterAction::setProjectAndCopyTags(VKTProject *project)
{
    setProject(project);
    tags().clear();
    m_groups.clear();
    m_groupMembers.clear();
    m_relations.clear();
    m_colors.clear();
    for (VKTTag *tag : project->tags())
        tags().insert(tag->name(), tag);
    for (VKTEntityGroup *group : project->entityGroups()) {
        if (group->itemEntityTypeValue() == twitterCodeGroupItemType)
            m_groups.insert(group->name(), group);
    }
    Platform::ManagedObjectContext &context = *actionContext()->projectContext();
    for (Platform::ManagedObject *object :
         Platform::ObjectStoreConvenience::findAll(context, VKTColor::entityName())) {
        if (auto *color = dynamic_cast<VKTColor *>(object))
            m_colors.insert(twitterUUIDKey(color->UUID()), color);
    }
    for (VKTRelation *relation : project->relations())
        m_relations.insert(twitterUUIDKey(relation->UUID()), relation);
}

// Makes sure m_colors has an entry for the table's colours, in three steps: the fixed UUID, then a
// colour with the same six channel values, then a new one. If creating fails the key stays out,
// and lookups for it give null.
void VKTImportTwitterAction::generateTwitterColors()
{
    Platform::ManagedObjectContext &context = *actionContext()->projectContext();
    for (const TwitterColor &row : twitterColors) {
        const QString key = twitterUUIDKey(row.uuid);
        if (m_colors.contains(key))
            continue;
        // Reads two hex digits at the given channel: for "FFAA66" and channel 1 that is "AA",
        // which is 170.
        const auto component = [](const char *hex, int at) {
            return QByteArray(hex + 2 * at, 2).toInt(nullptr, 16);
        };
        const int fg[3] = { component(row.foreground, 0), component(row.foreground, 1),
                            component(row.foreground, 2) };
        const int bg[3] = { component(row.background, 0), component(row.background, 1),
                            component(row.background, 2) };
        VKTColor *found = nullptr;
        for (Platform::ManagedObject *object :
             Platform::ObjectStoreConvenience::findAll(context, VKTColor::entityName())) {
            auto *color = dynamic_cast<VKTColor *>(object);
            if (color && qint64(color->foregroundRedValue()) == fg[0]
                && qint64(color->foregroundGreenValue()) == fg[1]
                && qint64(color->foregroundBlueValue()) == fg[2]
                && qint64(color->backgroundRedValue()) == bg[0]
                && qint64(color->backgroundGreenValue()) == bg[1]
                && qint64(color->backgroundBlueValue()) == bg[2]) {
                found = color;
                break;
            }
        }
        if (found) {
            TAVREL_LOG(lcDataImport, Info).noquote()
                << u"Found existing Color: %1"_s.arg(found->name());
        } else {
            Platform::Error error;
            found = VKTColor::insertInManagedObjectContext(&context, &error);
            if (!found)
                continue;
            found->setForegroundRedValue(fg[0]);
            found->setForegroundGreenValue(fg[1]);
            found->setForegroundBlueValue(fg[2]);
            found->setBackgroundRedValue(bg[0]);
            found->setBackgroundGreenValue(bg[1]);
            found->setBackgroundBlueValue(bg[2]);
            found->setName(QString::fromLatin1(row.name));
            found->setUUID(QUuid::fromString(QLatin1StringView(row.uuid)));
            TAVREL_LOG(lcDataImport, Info).noquote()
                << u"Created new Color: %1"_s.arg(found->name());
        }
        // Filed under the table's key even if a colour matched by its values and has a UUID of its
        // own; the rest of the run looks it up by the table's UUID.
        m_colors.insert(key, found);
    }
}

// Creates the relations whose UUID the project lacks. It has to run after generateTwitterColors(),
// because the colours are taken from m_colors. One that cannot be created is passed over and the
// others are still tried.
void VKTImportTwitterAction::generateTwitterRelations()
{
    for (const TwitterRelation &row : twitterRelations) {
        const QString key = twitterUUIDKey(row.uuid);
        if (m_relations.contains(key))
            continue;
        const auto create
            = std::make_shared<VKTCreateRelationAction>(project(), localized(row.name), quint64(1));
        if (actionContext()->performAction(create)->hasNotCompleted() || !create->relation())
            continue;
        VKTRelation *relation = create->relation();
        // Overwrites the UUID with the table's, which lets the next import into this project
        // recognise the relation even if it has been renamed.
        relation->setUUID(QUuid::fromString(QLatin1StringView(row.uuid)));
        relation->setColor(m_colors.value(twitterUUIDKey(twitterColors[row.color].uuid)));
        relation->setSymbolicName(QString::fromLatin1(row.symbolicName));
        relation->setShortName(QString::fromLatin1(row.shortName));
        relation->setSymmetricValue(false);
        relation->setTransitiveValue(row.transitive);
        if (row.lineWidth)
            relation->setLineWidthValue(quint64(row.lineWidth));
        relation->setLineStyleValue(1);
        relation->setLayoutDirectionValue(quint64(row.layoutDirection));
        m_relations.insert(key, relation);
    }
}

// Finds a code by its exact name or creates it, and makes it the current tag, which
// addCurrentTagToGroup() reads. On failure the current tag is cleared, the result is noted as the
// reason for aborting and null comes back; the caller then skips this code.
VKTTag *VKTImportTwitterAction::createOrSetTagWithName(const QString &name)
{
    if (VKTTag *known = tags().value(name)) {
        setCurrentTag(known);
        return known;
    }
    const auto create = std::make_shared<VKTCreateTagsAction>(project(), QStringList { name });
    const VKTActionResultPtr result = actionContext()->performAction(create);
    const QList<VKTTag *> made = create->tags();
    if (result->hasNotCompleted() || made.isEmpty()) {
        setAbortedByActionResult(result->hasNotCompleted() ? result : VKTActionResult::unchanged());
        setCurrentTag(nullptr);
        return nullptr;
    }
    // Entered in the hash at once, so the next tweet with the same code finds it and no second one
    // is created.
    tags().insert(name, made.first());
    setCurrentTag(made.first());
    return made.first();
}

// Notes the current tag as a member of the named group; createOrSetTagWithName() must have run
// before. The hash answers first, then the project's code groups regardless of case, and if
// neither has it a group is made.
void VKTImportTwitterAction::addCurrentTagToGroup(const QString &name)
{
    VKTEntityGroup *group = m_groups.value(name);
    if (!group) {
        // A code group of that name in any case (not one this run deleted), else a new one.
        for (VKTEntityGroup *known : project()->entityGroups()) {
            if (!known->isDeleted() && known->itemEntityTypeValue() == twitterCodeGroupItemType
                && known->name().compare(name, Qt::CaseInsensitive) == 0) {
                group = known;
                break;
            }
        }
        Platform::Error error;
        if (!group)
            group = m_creator->createGroupWithName(name, &error);
        if (!group)
            return;
        if (actionResult->isUnchanged())
            actionResult = VKTActionResult::success();
        m_groups.insert(name, group);
    }
    m_creator->setCurrentGroup(group);
    // Collected and written once per group (addGroupMembers()): every change of a group's codes
    // writes its whole set again, so adding each code as it comes would grow with codes times
    // tweets.
    if (currentTag())
        m_groupMembers[group].insert(currentTag());
}

// Writes the collected codes into their groups, joining them with the members a group already has.
// Until this has run the groups lack the codes of this import, so it must follow the last
// applyCodes().
void VKTImportTwitterAction::addGroupMembers()
{
    for (auto it = m_groupMembers.cbegin(); it != m_groupMembers.cend(); ++it)
        it.key()->includedTagsSet().unite(it.value());
    m_groupMembers.clear();
}

// Turns one tweet's records into codes on its quotation, sorts them into groups and fills the
// hashes by screen name and location that createLinks() reads afterwards. A code that cannot be
// made is left out and the rest still go on.
void VKTImportTwitterAction::applyCodes(const QuotationRecord &record, VKTQuotation *quotation)
{
    for (const CodeRecord &code : record.codes) {
        VKTTag *tag = createOrSetTagWithName(code.name);
        if (!tag)
            continue;
        // A hashtag used twice in a tweet gives two records but should be linked once. Remembering
        // the last quotation per code is enough, as the quotations are handled one after the
        // other. Location codes are not linked to the quotation, as they describe where the author
        // is and not what the tweet says.
        if (code.kind != Location && m_codeQuotationLink.value(tag) != quotation) {
            m_creator->setCurrentTag(tag);
            m_creator->setCurrentQuotation(quotation);
            m_creator->linkTagQuotation(m_runDate);
            m_codeQuotationLink.insert(tag, quotation);
        }
        addCurrentTagToGroup(u"Twitter.Imported"_s);
        addCurrentTagToGroup(u"Twitter.Last"_s);
        // Applied on each use, so a code the project already had takes the import's colour too.
        const auto colour = [&](int which) {
            tag->setColor(m_colors.value(twitterUUIDKey(twitterColors[which].uuid)));
        };
        switch (code.kind) {
        case Hashtag:
            addCurrentTagToGroup(u"Twitter.Hashtags"_s);
            colour(MuddyYellow);
            break;
        case Author:
            addCurrentTagToGroup(u"Twitter.Authors"_s);
            colour(LawnGreen);
            m_authors.insert(code.screenName, tag);
            if (!code.location.isEmpty())
                m_authorLocations.insert(code.location, tag);
            break;
        case Language:
            addCurrentTagToGroup(u"Twitter.Languages"_s);
            addCurrentTagToGroup(u"Twitter.SystemCodes"_s);
            break;
        case Mention:
            addCurrentTagToGroup(u"Twitter.Mentions"_s);
            colour(BrightBlue);
            m_mentions.insert(code.screenName, tag);
            break;
        case Location:
            addCurrentTagToGroup(u"Twitter.Locations"_s);
            colour(SandyBrown);
            m_locations.insert(code.location, tag);
            break;
        case Retweet:
            addCurrentTagToGroup(u"Twitter.SystemCodes"_s);
            break;
        }
    }
}

// Removes the group "Twitter.Last" that an earlier import left, so that the group made anew during
// coding holds the codes of this run alone. It must come after the groups were loaded and before
// the first applyCodes(). take() also drops it from the hash, otherwise new codes would be
// collected for the deleted group.
void VKTImportTwitterAction::deleteLastGroup()
{
    VKTEntityGroup *last = m_groups.take(u"Twitter.Last"_s);
    if (!last) {
        TAVREL_LOG(lcDataImport, Info) << "no Last group found";
        return;
    }
    actionContext()->performAction(
        std::make_shared<VKTDeleteGroupsAction>(QList<VKTEntityGroup *> { last }));
    // The creator must not go on holding the group that was just deleted.
    m_creator->setCurrentGroup(nullptr);
    TAVREL_LOG(lcDataImport, Info) << "deleted Last group";
}

// Links codes to each other, from the hashes that applyCodes() filled, so it runs after the last
// tweet. A relation type is skipped when one of its sides has no codes, which is the case when the
// query's options leave that kind out.
void VKTImportTwitterAction::createLinks()
{
    VKTRelation *role = m_relations.value(relationUUIDs().at(RoleRelation));
    VKTRelation *location = m_relations.value(relationUUIDs().at(LocationRelation));
    VKTRelation *mentions = m_relations.value(relationUUIDs().at(MentionsRelation));
    if (!m_authors.isEmpty() && !m_mentions.isEmpty()) {
        // Both hashes are keyed by screen name, so a hit means the same person has an author and a
        // mention code.
        for (auto it = m_mentions.cbegin(); it != m_mentions.cend(); ++it) {
            if (VKTTag *author = m_authors.value(it.key()))
                m_creator->linkTag(author, it.value(), role, m_runDate);
        }
    }
    if (!m_authorLocations.isEmpty() && !m_locations.isEmpty()) {
        for (auto it = m_locations.cbegin(); it != m_locations.cend(); ++it) {
            if (VKTTag *author = m_authorLocations.value(it.key()))
                m_creator->linkTag(author, it.value(), location, m_runDate);
        }
    }
    if (!m_authors.isEmpty() && !m_mentions.isEmpty()) {
        // An author who mentions the same person in five tweets gives five equal pairs; the set
        // reduces them to one link.
        QSet<QPair<QString, QString>> seen;
        for (const auto &pair : std::as_const(m_authorMentions)) {
            if (seen.contains(pair))
                continue;
            seen.insert(pair);
            m_creator->linkTag(m_authors.value(pair.second), m_mentions.value(pair.first), mentions,
                               m_runDate);
        }
    }
}

// Carries out the import in a fixed order: load known objects, render, validate, store, build
// document and layer, then quotations, codes and links. From beginFileRun() on, an early exit goes
// through endMonitoredRun() so that the monitored run is closed.
VKTActionResultPtr VKTImportTwitterAction::performImport(VKTActionContext &context)
{
    touched = false;
    actionResult = VKTActionResult::unchanged();
    if (m_twitterStatuses.isEmpty())
        return dataFailure(localized("Twitter query did not yield any Tweets."));
    TAVREL_LOG(lcDataImport, Info).noquote()
        << u"Importing %1 statuses"_s.arg(m_twitterStatuses.size());
    if (const VKTActionResultPtr ended = beginFileRun(
            context, quint64(m_twitterStatuses.size()) + 4, localized("Importing Tweets\u2026")))
        return ended;
    // Needed before the calls below: loading the colours, creating relations and storing photos
    // reach their contexts through actionContext().
    setActionContext(&context);
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    m_documentNumber = VKTNewDocumentSupport::highestDocumentNumber(projectContext) + 1;
    m_creator = std::make_unique<VKTEntityCreator>(context, project());
    m_creator->setProjectAndCopyTags(project());
    m_creator->setUser(user());
    setProjectAndCopyTags(project());
    generateTwitterColors();
    generateTwitterRelations();

    const QString dataSourceID = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    QString body;
    // The page's body has id 0, the title's paragraph 1 and its span 2; the tweets continue from
    // there.
    quint64 nextID = 3;
    QList<QuotationRecord> records;
    QList<VKTContent *> pictures;
    Rendered counts;
    for (const QVariant &item : std::as_const(m_twitterStatuses)) {
        // Retweets the query does not want are passed over before rendering, so they use no ids
        // and do not count in the title.
        const QVariantMap status = item.toMap();
        if (status.contains(u"retweeted_status"_s) && !m_twitterQuery.includeRetweets())
            continue;
        renderStatus(status, body, nextID, records, pictures, counts);
        advanceRun();
        if (runCancelled())
            return endMonitoredRun(VKTActionResult::cancelled());
    }
    // The title's values in their order ("%@" and "%lu" alike).
    const QString format = localized(
        "Twitter Import \u2013 %@: %@ \u2013 Tweets: %lu (%@: %lu) \u2013 Retweets: %@");
    const QStringList values { localized("Query"),
                               m_twitterQuery.query(),
                               QString::number(counts.tweets),
                               localized("Requested"),
                               QString::number(m_twitterQuery.maxTweets()),
                               m_twitterQuery.includeRetweets() ? QString::number(counts.retweets)
                                                                : localized("Excluded") };
    // The values are inserted while walking through the format, so a "%@" inside the query is not
    // taken for a place. With query "#cats", 42 tweets of 100 requested and 3 retweets, the
    // English title reads "Twitter Import – Query: #cats – Tweets: 42 (Requested: 100) – Retweets:
    // 3". A translation has to keep the order of the places.
    static const QRegularExpression placeholder(u"%@|%lu"_s);
    QString filledTitle;
    qsizetype from = 0;
    qsizetype next = 0;
    for (auto it = placeholder.globalMatch(format); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        filledTitle += format.mid(from, match.capturedStart() - from) + values.value(next++);
        from = match.capturedEnd();
    }
    filledTitle += format.mid(from);
    const QString page = generateHeader()
        + u"<p class=\"title\" id=\"1\"><span id=\"2\">%1</span></p>"_s.arg(escaped(filledTitle))
        + body + u"</body></html>"_s;
    if (runCancelled()) {
        setAbortedByActionResult(VKTActionResult::cancelled());
        return endMonitoredRun(VKTActionResult::cancelled());
    }
    VKTQHTML2Validator validator;
    Platform::Error invalid;
    // Checked before anything of the page is stored, so a page that is refused leaves no page
    // content and no document behind.
    if (!validator.validateHTMLString(page, &invalid))
        return endMonitoredRun(VKTActionResult::failureWithError(invalid));
    advanceRun();

    const QByteArray data = page.toUtf8();
    VKTTextImportHelper &helper = textImportHelper();
    // The key is new to this run, so the table is normally built here from the page's bytes. It
    // must come from the same bytes that get stored, as the positions of the quotations are
    // computed with it.
    if (!helper.makeTransactionCurrentForKey(dataSourceID)
        && (!helper.createTextLookupTableForContentData(data)
            || !helper.currentTextLookupTable())) {
        return endMonitoredRun(VKTActionResult::failureWithError(Platform::Error::make(
            VKTErrorDomain, DataErrorCode,
            localizedWithCode("Could not process Twitter content. (Error code: %llu)",
                              DataErrorCode),
            { { Platform::LocalizedRecoverySuggestionErrorKey,
                localized("Please contact support and supply the file you were trying to "
                          "import.") } })));
    }
    // The pictures go along with the page because its image elements name their files.
    const auto store = std::make_shared<VKTCreateContentHandleFromDataAction>(
        data, u"html"_s, UTTypeQHTML2, pictures);
    const VKTActionResultPtr stored = context.performAction(store);
    if (stored->hasNotCompleted()) {
        TAVREL_LOG(lcDataImport, Info).noquote()
            << u"create content handles failed: %1"_s.arg(stored->error().debugDescription());
        return endMonitoredRun(stored);
    }
    VKTContentHandle *handle = store->contentHandle();
    storedFiles().noteContentHandle(handle);
    handle->setOriginalPath(QString());
    contentHandles().insert(dataSourceID, handle);
    // Files the table under the run's key; it is fetched again by that key once the document
    // exists.
    helper.commitCurrentTransactionForKey(dataSourceID);
    advanceRun();

    const QDateTime now = QDateTime::currentDateTimeUtc();
    m_runDate = now;
    auto *medium = VKTMedium::insertInManagedObjectContext(&projectContext);
    medium->setName(QString());
    VKTProjectActionSupport::stampCreated(*medium, now, user());
    medium->setContentHandleUUID(handle->UUID());
    medium->setDataSourceID(dataSourceID);
    medium->setTemporaryValue(true);
    auto *document = VKTDocument::insertInManagedObjectContext(&projectContext);
    // The data source id doubles as the document's UUID, so content handle, medium, lookup table
    // and document can be found by the same value.
    document->setUUID(QUuid::fromString(dataSourceID));
    const QString documentName = enforceNamingRules(
        formatted(localized("Twitter Import: %@"), { m_twitterQuery.query() }));
    document->setName(documentName);
    document->setNumberValue(m_documentNumber++);
    VKTProjectActionSupport::stampCreated(*document, now, user());
    document->setProject(project());
    document->setMedium(medium);
    document->setRendererType(VKTRendererTypeText);
    m_currentDocument = document;
    auto *layer = VKTLayer::insertInManagedObjectContext(&projectContext);
    layer->setName(u"Layer %1 for Document %2"_s.arg(1).arg(document->numberValue()));
    VKTProjectActionSupport::stampCreated(*layer, now, user());
    layer->setDocument(document);
    m_currentLayer = layer;
    VKTProjectActionSupport::noteName(*document);

    helper.makeTransactionCurrentForKey(dataSourceID);
    const std::shared_ptr<VKTTextLookupTable> table = helper.currentTextLookupTable();
    const auto archived = [](const Platform::CodingPtr &object) {
        return Platform::KeyedArchiver::archivedDataWithRootObject(QVariant::fromValue(object),
                                                                   false);
    };
    // Both pieces derive from the same table: the table itself for positions, and a mapping of its
    // string for searching. If either cannot be written the run ends.
    for (const auto &[bytes, key] :
         { std::pair { archived(table), VKTMediumMetadatumNameTextLookupTable },
           std::pair { archived(VKTNFDStringToArbitraryStringNaturalMapping::mappingWithString(
                           table->string())),
                       VKTMediumMetadatumNameSearchLookupTable } }) {
        const VKTActionResultPtr metadatum = context.performAction(
            std::make_shared<VKTUpdateMediumMetadatumAction>(bytes, medium, key, project()));
        if (metadatum->hasNotCompleted()) {
            setAbortedByActionResult(metadatum);
            return endMonitoredRun(metadatum);
        }
    }

    if (actionResult->isUnchanged()) {
        actionResult = VKTActionResult::success();
        touched = true;
    }
    // Placed after the document has been made, so a run that ends earlier does not touch the
    // group.
    deleteLastGroup();
    const auto lookup = std::dynamic_pointer_cast<const VKTHTMLLookupTable>(table);
    // One quotation per tweet, all made by one action.
    QStringList names;
    // Names, locators, records and the quotations returned share one index; adding to one list
    // without the others would attach codes to the wrong tweet.
    QList<std::shared_ptr<const VKTLocator>> locators;
    for (const QuotationRecord &record : std::as_const(records)) {
        // The name is the tweet's text as written (no percent-decoding: "100%" stays).
        QString name = enforceNamingRules(record.name);
        if (name.isEmpty())
            name = documentName;
        names.append(name);
        const VKTNaturalRange natural
            = lookup ? lookup->naturalRangeForHTMLRange(record.range) : VKTNaturalRange {};
        locators.append(std::make_shared<VKTTextLocator>(record.range, natural));
    }
    QList<VKTQuotation *> quotations;
    // Without records, for example when no tweet has text, the creator is not called and the
    // import still yields its document.
    const VKTActionResultPtr made = records.isEmpty()
        ? VKTActionResult::unchanged()
        : m_creator->createQuotationsWithLayer(m_currentLayer, names, locators, &quotations);
    if (made->hasNotCompleted())
        return endMonitoredRun(made);
    for (qsizetype index = 0; index < records.size(); ++index) {
        VKTQuotation *quotation = quotations.value(index);
        if (!quotation)
            return endMonitoredRun(dataFailure(names.at(index)));
        m_quotations.insert(twitterUUIDKey(quotation->UUID()), quotation);
        // The codes need the finished quotation to be linked to, which is why they were merely
        // recorded during rendering.
        applyCodes(records.at(index), quotation);
        if (runCancelled()) {
            setAbortedByActionResult(VKTActionResult::cancelled());
            return endMonitoredRun(VKTActionResult::cancelled());
        }
    }
    // The groups are completed here, after the loop; a run cancelled inside the loop does not
    // reach this step.
    addGroupMembers();
    createLinks();
    advanceRun();
    context.setUndoActionName(localized("Import Tweets"));
    return endMonitoredRun(VKTActionResult::success());
}

// Hands the document to the shared finishing step and reads it back from the list, whose first
// entry is null when the list is empty. The creator was built over the run's context and is let go
// with it.
VKTActionResultPtr VKTImportTwitterAction::finishSuccessfully(bool successfully,
                                                              VKTActionContext &context)
{
    QList<VKTDocument *> documents;
    if (m_currentDocument)
        documents.append(m_currentDocument);
    const VKTActionResultPtr result = finishWithMadeObjects(successfully, context, documents);
    m_currentDocument = documents.value(0);
    m_creator.reset();
    return result;
}

QVariantMap VKTImportTwitterAction::metricMeasurements() const
{
    // The second number is the size of the tag hash, which also holds the codes loaded from the
    // project at the start of the run.
    return { { u"NumQuotations"_s, qint64(m_quotations.size()) },
             { u"NumCodes"_s, qint64(tags().size()) } };
}
