// The tweet import over real stores: the page (ids from 3, escaped values, links and photos,
// line breaks), one quotation per tweet with its codes, groups, the five colours and three
// relations under their fixed UUIDs, the code links, a second import beside the first; the
// settings record's dictionary form.

#include "DataImport/VKTImportTwitterAction.h"
#include "DataImport/VKTTwitterQuery.h"

#include "ImportRunFixture.h"

#include "Common/NSString+VKTAdditions.h"
#include "Conversion/VKTTextImportHelper.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Positions/VKTTextLocator.h"
#include "Positions/VKTTextLookupTable.h"
#include "Shell/VKTApplicationState.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// Turns one tweet's JSON into the map form that the import action takes. A parse error is reported
// but does not stop the test: the result is then an empty map, and the error output shows the JSON
// it came from.
QVariantMap tweetJSON(const QByteArray &json)
{
    QJsonParseError error;
    const QVariantMap map = QJsonDocument::fromJson(json, &error).toVariant().toMap();
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json.constData();
    return map;
}

// A tweet of @ana with a photo, a link, a mention of @bo and two hashtags.
const QByteArray anaTweet = R"({
  "id": 1.2345678901234568e18, "id_str": "1234567890123456789",
  "created_at": "Wed Aug 27 13:08:45 +0000 2008", "retweet_count": 3, "favorite_count": 4,
  "lang": "en",
  "full_text": "Look &amp; see #foo #Bar @bo https://t.co/link\nsecond line https://t.co/pic",
  "user": {"name": "Ana <A&B>", "screen_name": "ana", "location": "Berlin"},
  "entities": {"hashtags": [{"text": "foo"}, {"text": "Bar"}],
               "user_mentions": [{"screen_name": "bo", "name": "Bo B"}],
               "urls": [{"url": "https://t.co/link", "display_url": "example.org/x"}]},
  "extended_entities": {"media": [{"type": "photo", "url": "https://t.co/pic",
                                   "display_url": "pic.example/1",
                                   "media_url_https": "https://pbs.example/media/a.png"}]}
})";

// A tweet of @bo mentioning @ana, no photo.
const QByteArray boTweet = R"({
  "id_str": "1234567890123456700", "created_at": "Wed Aug 27 14:08:45 +0000 2008",
  "retweet_count": 0, "favorite_count": 0, "text": "hi @ana #foo 100%",
  "user": {"name": "Bo B", "screen_name": "bo", "location": ""},
  "entities": {"hashtags": [{"text": "FOO"}], "user_mentions": [{"screen_name": "ana",
               "name": "Ana"}]}
})";

class TweetImport : public DataImportTest::ImportRun
{
protected:
    // The base set-up runs first. The query starts from a fresh record and then gets a search
    // text, which the document's name repeats and which limits the hashtags that become codes.
    // Mentions and author locations are switched on so that their codes and links can be checked.
    void SetUp() override
    {
        DataImportTest::ImportRun::SetUp();
        query = VKTTwitterQuery::initWithDictionary(VKTTwitterQuery::initializeDictionary());
        query.setQuery(u"#Foo #bar"_s);
        query.setCreateCodingsFromMentions(true);
        query.setCreateLinksFromAuthorLocation(true);
    }
    // Builds an action over the given tweets, in their order, with the query as it stands at this
    // call. A test that wants other settings must change `query` before it calls this.
    std::shared_ptr<VKTImportTwitterAction> importer(const QList<QByteArray> &tweets)
    {
        QVariantList statuses;
        for (const QByteArray &tweet : tweets)
            statuses.append(tweetJSON(tweet));
        auto action = std::make_shared<VKTImportTwitterAction>(project, query, statuses);
        // The loader captures the fixture, so it must not be called after the fixture is gone. The
        // address is noted before the failure switch is looked at; a picture that fails therefore
        // still counts as asked for.
        action->setPictureLoader([this](const QUrl &url) -> std::optional<QByteArray> {
            loaded.append(url.toString());
            if (failPictures)
                return std::nullopt;
            // The eight bytes of the PNG signature, followed by the address, so that two addresses
            // give two different contents. The length is passed explicitly and covers the
            // signature without the literal's closing zero.
            return QByteArray("\x89PNG\r\n\x1a\n", 8) + url.toString().toUtf8();
        });
        return action;
    }
    // Reads the written page back from the file of the document's main content. A file that cannot
    // be opened gives an empty string, in which a check that something is absent would hold, so a
    // test should also check for something that is present.
    static QString page(VKTDocument *document)
    {
        QFile file(document->medium()->contentHandle()->mainContent()->currentURL().toLocalFile());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Sorted, because the order of the project's codes is not what the tests are about. The
    // comparison goes by character value, so "#" comes before "@", and "@@ana" before "@ana -
    // Ana".
    QStringList tagNames() const
    {
        QStringList names;
        for (VKTTag *tag : project->tags())
            names.append(tag->name());
        names.sort();
        return names;
    }
    // Gives the first code of that name, or null if there is none. The retweet test uses the null
    // to show that a code was not made.
    VKTTag *tagNamed(const QString &name) const
    {
        for (VKTTag *tag : project->tags())
            if (tag->name() == name)
                return tag;
        return nullptr;
    }
    // Gives the first group of that name, or null. A second group of the same name would go
    // unnoticed here, so a test about duplicates has to count the groups itself.
    VKTEntityGroup *groupNamed(const QString &name) const
    {
        for (VKTEntityGroup *group : project->entityGroups())
            if (group->name() == name)
                return group;
        return nullptr;
    }
    // Searches the whole project store and returns each colour with this UUID, not just the first.
    // An import that made its own copy instead of reusing the stored colour would show up as a
    // list of two.
    QList<VKTColor *> colorsWithUUID(const QString &uuid) const
    {
        QList<VKTColor *> found;
        for (Platform::ManagedObject *object :
             Platform::ObjectStoreConvenience::findAll(*stores.project(), VKTColor::entityName()))
            if (auto *color = dynamic_cast<VKTColor *>(object);
                color && color->UUID() == QUuid::fromString(uuid))
                found.append(color);
        return found;
    }
    // Counts instead of stopping at the first match, for the same reason as with the colours: 0
    // means the relation was not made, 2 that it was made again.
    int relationsWithUUID(const QString &uuid) const
    {
        int count = 0;
        for (VKTRelation *relation : project->relations())
            count += relation->UUID() == QUuid::fromString(uuid) ? 1 : 0;
        return count;
    }

    VKTTwitterQuery query;
    // The picture addresses in the order in which the loader was asked for them.
    QStringList loaded;
    // Read when a picture is loaded, not when the action is built, so it may be set at any time
    // before the run.
    bool failPictures = false;
};

TEST_F(TweetImport, NoStatusesFailAndMakeNothing)
{
    // An empty list of statuses ends in a failure with a message for the user, not in an empty
    // document.
    const VKTActionResultPtr result = run(importer({}));
    ASSERT_TRUE(result->isFailure());
    EXPECT_EQ(result->error().code(), 262);
    EXPECT_EQ(result->error().localizedDescription(), u"Twitter query did not yield any Tweets."_s);
    EXPECT_TRUE(project->documents().isEmpty());
}

TEST_F(TweetImport, PageQuotationsAndCodes)
{
    // One second is taken off as a margin: a creation date cut down to whole seconds would still
    // not lie before this moment.
    const QDateTime started = QDateTime::currentDateTimeUtc().addSecs(-1);
    const auto action = importer({ anaTweet, boTweet });
    const VKTActionResultPtr result = run(action);
    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    EXPECT_EQ(lastUndoName, u"Import Tweets"_s);
    VKTDocument *document = action->currentDocument();
    ASSERT_TRUE(document);
    // The document must be handed out in the project store's own context, because the checks below
    // follow its relationships from there.
    EXPECT_EQ(document->managedObjectContext(), stores.project());
    EXPECT_EQ(document->name(), u"Twitter Import: #Foo #bar"_s);
    const QString html = page(document);
    // The title, then the first tweet's block with id 3; ids unique and increasing.
    EXPECT_TRUE(html.contains(u"<p class=\"title\" id=\"1\"><span id=\"2\">Twitter Import \u2013 "
                              u"Query: #Foo #bar \u2013 Tweets: 2 (Requested: 100) \u2013 "
                              u"Retweets: Excluded</span></p><div class=\"tweetDiv\" id=\"3\">"_s))
        << html.toStdString();
    // Collects the number of each id attribute in page order. Demanding that each be greater than
    // the one before also proves them unique, as 3 followed by 3 would fail.
    QList<int> ids;
    static const QRegularExpression idRule(u" id=\"(\\d+)\""_s);
    for (auto it = idRule.globalMatch(html); it.hasNext();)
        ids.append(it.next().captured(1).toInt());
    for (qsizetype i = 1; i < ids.size(); ++i)
        ASSERT_LT(ids.at(i - 1), ids.at(i)) << "at " << i;
    // Values escaped; the text as written once (its "&amp;" read, then escaped again).
    EXPECT_TRUE(html.contains(u">Ana &lt;A&amp;B&gt;</span>"_s));
    // The span ends with the blank before the link: the text is cut there, and the address becomes
    // an element of its own that shows the display address.
    EXPECT_TRUE(html.contains(u">Look &amp; see #foo #Bar @bo </span>"_s));
    EXPECT_TRUE(html.contains(u"href=\"https://t.co/link\">example.org/x</a>"_s));
    // The tweet gives its id twice. As a double, 1234567890123456789 would turn into
    // 1234567890123456768, and the link would lead to another tweet.
    EXPECT_TRUE(html.contains(u"href=\"https://twitter.com/ana/status/1234567890123456789\""_s))
        << "the id from id_str, never through a double";
    // The photo's address leaves the text with its blank; a break before the second line.
    EXPECT_FALSE(html.contains(u"t.co/pic"_s));
    // The line feed in the tweet becomes a break element with an id of its own, and the second
    // line starts a new span.
    EXPECT_TRUE(QRegularExpression(u"<br id=\"\\d+\"/><span id=\"\\d+\">second line</span>"_s)
                    .match(html)
                    .hasMatch());
    // The picture is asked for with ":small" added to its address, while the link around the
    // image, checked below, keeps the address as delivered.
    ASSERT_EQ(loaded, QStringList { u"https://pbs.example/media/a.png:small"_s });
    // The loaded picture is stored beside the page as its one sub-content. The image source in the
    // page is therefore a bare file name without a folder, which the pattern below demands.
    EXPECT_EQ(document->medium()->contentHandle()->subContents().size(), 1);
    EXPECT_TRUE(QRegularExpression(u"<a href=\"https://pbs.example/media/a.png\" id=\"\\d+\"><img "
                                   u"src=\"[^\"/]+\\.png\" id=\"\\d+\"/></a>"_s)
                    .match(html)
                    .hasMatch());

    // One quotation per tweet, numbered in the tweets' order; "100%" kept as written.
    ASSERT_EQ(document->layers().size(), 1);
    QStringList quotations;
    QMap<quint64, QString> numbered;
    // The quotations may come in any order. The map sorts them by number and the list is sorted
    // afterwards, so neither check depends on the store's order.
    for (VKTQuotation *quotation : document->layers().first()->quotations()) {
        quotations.append(quotation->name());
        // Four characters are enough to tell the two tweets apart: "Look" and "hi @".
        numbered.insert(quotation->numberValue(), quotation->name().left(4));
        // Each quotation covers its tweet's text (and photo) in the document's text.
        const auto locator
            = std::dynamic_pointer_cast<const VKTTextLocator>(quotation->locatorObject());
        ASSERT_TRUE(locator) << quotation->name().toStdString();
        // The shorter of the two texts, "hi @ana #foo 100%", has 17 characters, so a range below
        // 15 could not cover it.
        EXPECT_GE(locator->naturalRange().length, quint64(15)) << quotation->name().toStdString();
        // The page's title stands before the first tweet, so no quotation can begin at 0.
        EXPECT_GT(locator->naturalRange().location, quint64(0));
    }
    quotations.sort();
    EXPECT_EQ(quotations.size(), 2);
    // Capitals sort before small letters, so "Look" comes first and the tweet of @bo is the last.
    EXPECT_TRUE(quotations.last().startsWith(u"hi @ana #foo 100%"_s))
        << quotations.join(u'|').toStdString();
    // The numbers follow the order in which the tweets were handed in, 1 for @ana and 2 for @bo.
    EXPECT_EQ(numbered, (QMap<quint64, QString> { { 1, u"Look"_s }, { 2, u"hi @"_s } }));

    // "#Foo #bar": queried hashtags only, capitalised; authors, mentions, the location.
    EXPECT_EQ(tagNames(),
              (QStringList { u"#Bar"_s, u"#Foo"_s, u"@@ana"_s, u"@@bo"_s, u"@ana - Ana"_s,
                             u"@bo - Bo B"_s, u"Twitter.Loc::Berlin"_s }));
    // The hashtags "foo" of the first tweet and "FOO" of the second are both brought to "#Foo", so
    // they share one code with two codings.
    EXPECT_EQ(tagNamed(u"#Foo"_s)->linksToQuotations().size(), 2);
    EXPECT_TRUE(tagNamed(u"Twitter.Loc::Berlin"_s)->linksToQuotations().isEmpty())
        << "a location code is never linked to a quotation";
    EXPECT_EQ(tagNamed(u"@@ana"_s)->color()->UUID(),
              QUuid::fromString(u"B81C5221-EED9-4D8A-BE4D-03578065FC62"_s));
    // After a first import both groups hold the seven codes named above. They differ only from the
    // second import on.
    for (const QString &name : { u"Twitter.Imported"_s, u"Twitter.Last"_s })
        EXPECT_EQ(groupNamed(name)->includedTags().size(), 7) << name.toStdString();
    EXPECT_EQ(groupNamed(u"Twitter.Hashtags"_s)->includedTags().size(), 2);
    EXPECT_EQ(groupNamed(u"Twitter.Locations"_s)->includedTags().size(), 1);

    // Role (ana is author and mentioned), Mentions (ana → bo, bo → ana), Location.
    QStringList links;
    // Writes each code link as "source relation target", for example "@@ana Mentions @bo - Bo B".
    // The three-argument form of arg() fills the places in one go, so a percent sign in a name is
    // not taken for a place.
    for (VKTTag *tag : project->tags())
        for (VKTTagTagLink *link : tag->linksToTags())
            links.append(u"%1 %2 %3"_s.arg(tag->name(),
                                           static_cast<VKTRelation *>(link->relation())->name(),
                                           static_cast<VKTTag *>(link->target())->name()));
    links.sort();
    // Codings and code links are dated by the run.
    for (VKTTag *tag : project->tags()) {
        for (VKTTagQuotationLink *coding : tag->linksToQuotations())
            EXPECT_GE(coding->creationDate(), started) << tag->name().toStdString();
        for (VKTTagTagLink *link : tag->linksToTags())
            EXPECT_GE(link->creationDate(), started) << tag->name().toStdString();
    }
    // @bo has an empty location, so there is no location code and no Location link for him. The
    // code "@ana - Ana" takes its name from the mention in the second tweet, not from the user
    // record "Ana <A&B>" in the first.
    EXPECT_EQ(links,
              (QStringList { u"@@ana Location Twitter.Loc::Berlin"_s,
                             u"@@ana Mentions @bo - Bo B"_s, u"@@ana Role @ana - Ana"_s,
                             u"@@bo Mentions @ana - Ana"_s, u"@@bo Role @bo - Bo B"_s }));
}

TEST_F(TweetImport, ASecondImportReusesColoursAndRelationsAndMovesTheLastGroup)
{
    // The first run makes five codes: #Bar, #Foo, @@ana, @bo - Bo B and the location. The counts
    // at the end of this test build on that.
    ASSERT_TRUE(run(importer({ anaTweet }))->isSuccess());
    query.setQuery(u"#foo"_s);
    const auto second = importer({ boTweet });
    ASSERT_TRUE(run(second)->isSuccess());
    // Exactly one of each after two runs: the second has to find the stored colour by its UUID.
    // The relations are checked in the same way.
    for (const QString &uuid : VKTImportTwitterAction::colorUUIDs())
        EXPECT_EQ(colorsWithUUID(uuid).size(), 1) << uuid.toStdString();
    for (const QString &uuid : VKTImportTwitterAction::relationUUIDs())
        EXPECT_EQ(relationsWithUUID(uuid), 1) << uuid.toStdString();
    // The document numbers go on across imports, so the second document gets 2.
    EXPECT_EQ(second->currentDocument()->numberValue(), 2u);
    QStringList last;
    for (VKTTag *tag : groupNamed(u"Twitter.Last"_s)->includedTags())
        last.append(tag->name());
    last.sort();
    // The group holds the codes that the last run used, not just those it made: "#Foo" was already
    // there from the first run.
    EXPECT_EQ(last, (QStringList { u"#Foo"_s, u"@@bo"_s, u"@ana - Ana"_s }));
    // Five codes of the first run and two new ones of the second, "@@bo" and "@ana - Ana", make
    // seven. This group keeps the codes of earlier runs.
    EXPECT_EQ(groupNamed(u"Twitter.Imported"_s)->includedTags().size(), 7);
    // Counted here because groupNamed() stops at the first match and would not show an old group
    // left beside the new one.
    int lastGroups = 0;
    for (VKTEntityGroup *group : project->entityGroups())
        lastGroups += group->name() == u"Twitter.Last" ? 1 : 0;
    EXPECT_EQ(lastGroups, 1);
}

TEST_F(TweetImport, HostileValuesStayText)
{
    // Markup in every field, addresses that are no web links, a photo whose extension is no
    // extension: the page stays valid QHTML2, nothing of it becomes markup.
    const QByteArray hostile = R"({
      "id_str": "1\"><script>", "created_at": "<b>", "retweet_count": "<i>",
      "full_text": "a <script>alert(1)</script> javascript:x\n\nend\n",
      "user": {"name": "<img src=x onerror=alert(1)>", "screen_name": "x\" onload=\"y"},
      "entities": {"urls": [{"url": "javascript:x", "display_url": "<b>"}]},
      "extended_entities": {"media": [
        {"type": "photo", "url": "u1", "media_url_https": "https://pbs.example/a.toolongext"},
        {"type": "photo", "url": "u3", "media_url_https": "https://pbs.example/noextension"},
        {"type": "photo", "url": "u2", "media_url_https": "javascript:alert(1)//a.png"}]}
    })";
    const auto action = importer({ hostile });
    const VKTActionResultPtr result = run(action);
    // Odd values do not make the import fail. They are written as text, or the link or photo they
    // belong to is left out.
    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    const QString html = page(action->currentDocument());
    EXPECT_FALSE(html.contains(u"<script"_s));
    EXPECT_FALSE(html.contains(u"<img src=x"_s));
    EXPECT_FALSE(html.contains(u"href=\"javascript"_s));
    EXPECT_TRUE(html.contains(u"&lt;script&gt;alert(1)&lt;/script&gt;"_s)) << html.toStdString();
    EXPECT_TRUE(loaded.isEmpty()) << loaded.join(u' ').toStdString();
    // A break before every line but the first: "end" and the empty last line each have one.
    EXPECT_EQ(html.count(u"<br id="_s), 3);
}

TEST_F(TweetImport, AQuotationCoversTheTextAsThePageShowsIt)
{
    // The page composes values, leaves out control characters but the tab and cuts a value at
    // 32,767 characters: the quotation ends where the written text ends, not where the delivered
    // one would.
    struct Row
    {
        const char *what;
        QString text;
        QString shown; // the quotation's text in the page's text
    };
    const QString longText(40000, u'x');
    // The delivered and the shown text may differ in length. The decomposed row has 10 characters
    // as delivered and 8 once composed, so a range counted on the delivered text would be two too
    // long. The long row keeps 32,766 characters and adds the ellipsis, which makes 32,767.
    const Row rows[] = {
        { "plain", u"tab here"_s, u"tab here"_s },
        { "tab and carriage return", u"tab\there\r"_s, u"tab\there"_s },
        { "tabs at the ends", u"\ta\ttab\t"_s, u"\ta\ttab\t"_s },
        // The page must be composed (NFC) to pass the validator.
        { "decomposed", u"cafe\u0301 A\u030A \u212B"_s, u"caf\u00e9 \u00c5 \u00c5"_s },
        { "a long text", longText, longText.left(32766) + u"\u2026"_s },
    };
    for (const Row &row : rows) {
        QJsonObject user { { u"name"_s, u"N"_s }, { u"screen_name"_s, u"n"_s } };
        // A tweet with the bare minimum: no date, no counts and no entities. The import has to
        // cope with the missing keys.
        QJsonObject tweet { { u"id_str"_s, u"1"_s },
                            { u"full_text"_s, row.text },
                            { u"user"_s, user } };
        const auto action = importer({ QJsonDocument(tweet).toJson(QJsonDocument::Compact) });
        ASSERT_TRUE(run(action)->isSuccess()) << row.what;
        VKTDocument *document = action->currentDocument();
        ASSERT_TRUE(document) << row.what;
        VKTTextImportHelper helper;
        // Turns the page back into plain text, so that the quotation's range can be laid over it
        // and the covered characters compared.
        ASSERT_TRUE(helper.createTextLookupTableForContentData(page(document).toUtf8()));
        const QString text = helper.currentTextLookupTable()->string();
        ASSERT_EQ(document->layers().first()->quotations().size(), 1) << row.what;
        const auto locator = std::dynamic_pointer_cast<const VKTTextLocator>(
            document->layers().first()->quotations().first()->locatorObject());
        ASSERT_TRUE(locator) << row.what;
        const VKTNaturalRange range = locator->naturalRange();
        // Checked before the text is cut out: mid() shortens a range that runs past the end
        // without a word, and one that is too long could then look right.
        ASSERT_LE(range.location + range.length, quint64(text.size())) << row.what;
        EXPECT_EQ(text.mid(qsizetype(range.location), qsizetype(range.length)), row.shown)
            << row.what;
        // The end offset lies in the text of its element as written (else no DOM range, and
        // the text view cannot place the quotation).
        const VKTHTMLLocation end = locator->HTMLRange().endLocation;
        // Finds the span in which the quotation ends by its id. The pattern accepts nothing but
        // text in it, so a span with elements inside would not match.
        const QRegularExpressionMatch span
            = QRegularExpression(
                  u"<span id=\"%1\">([^<]*)</span>"_s.arg(VKTHTMLLocationGetElementID(end)))
                  .match(page(document));
        ASSERT_TRUE(span.hasMatch()) << row.what;
        // The offset counts characters as shown, not as written in the page, so the escapes are
        // resolved first: "&amp;" would count as one character, not five.
        EXPECT_EQ(VKTHTMLLocationGetTextOffset(end),
                  quint32(VKTAdditions::vkt_stringByReplacingXMLEscapes(span.captured(1)).size()))
            << row.what;
    }
}

TEST_F(TweetImport, RetweetsExcludedOrCoded)
{
    // The retweet carries two users: the one who passed the tweet on and, inside
    // "retweeted_status", the author of the original.
    const QByteArray retweet = R"({"id_str": "9", "user": {"name": "Re Tweeter",
      "screen_name": "re"}, "retweeted_status": {"id_str": "8", "full_text": "original",
      "user": {"name": "Orig", "screen_name": "orig"}, "entities": {}}})";
    const auto excluded = importer({ boTweet, retweet });
    ASSERT_TRUE(run(excluded)->isSuccess());
    QString html = page(excluded->currentDocument());
    EXPECT_FALSE(html.contains(u"retweeted"_s));
    // Two statuses went in, but the title counts only what the page shows.
    EXPECT_TRUE(html.contains(u"Tweets: 1 (Requested: 100) \u2013 Retweets: Excluded"_s));

    query.setIncludeRetweets(true);
    const auto included = importer({ boTweet, retweet });
    ASSERT_TRUE(run(included)->isSuccess());
    html = page(included->currentDocument());
    EXPECT_TRUE(html.contains(u"Re Tweeter retweeted"_s));
    // Ordinary tweets and retweets are counted apart, so the number of tweets stays at 1 although
    // the page now has two entries.
    EXPECT_TRUE(html.contains(u"Tweets: 1 (Requested: 100) \u2013 Retweets: 1"_s));
    ASSERT_TRUE(tagNamed(u"Twitter.Retweets"_s));
    ASSERT_TRUE(tagNamed(u"@@orig"_s)) << "the retweeted tweet's author is coded";
    // The one who retweets is named in the page but gets no author code.
    EXPECT_FALSE(tagNamed(u"@@re"_s));
}

TEST_F(TweetImport, APhotoThatCannotBeLoadedIsLeftOut)
{
    failPictures = true;
    const auto action = importer({ anaTweet });
    // A missing picture does not make the import fail.
    ASSERT_TRUE(run(action)->isSuccess());
    const QString html = page(action->currentDocument());
    EXPECT_EQ(loaded.size(), 1);
    EXPECT_FALSE(html.contains(u"<img"_s));
    // The photo's paragraph and span stay in the page, empty, as the last thing in the tweet's
    // block.
    EXPECT_TRUE(QRegularExpression(u"<p id=\"\\d+\"><span id=\"\\d+\"></span></p></div>"_s)
                    .match(html)
                    .hasMatch());
}

TEST_F(TweetImport, ACancelledRunLeavesTheLibraryAsItWas)
{
    // Taken before the run, so that a page or picture file left behind by the cancelled import
    // would show as a difference.
    const QStringList before = libraryFiles();
    int asked = 0;
    const VKTActionResultPtr result
        = run(importer({ anaTweet, boTweet }), [&asked] { return ++asked > 4; });
    EXPECT_TRUE(result->isCancelled());
    EXPECT_TRUE(project->documents().isEmpty());
    EXPECT_EQ(libraryFiles(), before);
}

TEST(TwitterQuery, DictionaryForm)
{
    // The fourteen keys of a fresh record, as the application state registers them.
    const QVariantMap fresh = VKTTwitterQuery::initializeDictionary();
    // unused
    EXPECT_EQ(fresh.size(), 14);
    EXPECT_EQ(fresh,
              VKTApplicationState::registeredDefaults().value(u"VKTTwitterSettings"_s).toMap());
    for (const char *absent : { "query", "screenName", "oauthToken", "oauthTokenSecret" })
        EXPECT_FALSE(fresh.contains(QString::fromLatin1(absent))) << absent;

    // A missing key does not fall back to the fresh record's value: an empty dictionary gives a
    // null text, 0 tweets and switches that are off.
    const VKTTwitterQuery empty = VKTTwitterQuery::initWithDictionary({});
    EXPECT_TRUE(empty.query().isNull());
    EXPECT_EQ(empty.maxTweets(), 0);
    EXPECT_FALSE(empty.includeImages());

    VKTTwitterQuery query = VKTTwitterQuery::initWithDictionary(fresh);
    query.setQuery(u"#a"_s);
    query.setScreenName(u"ana"_s);
    query.setCreateLinksFromAuthorMentioning(true);
    query.setOauthToken(u"t"_s);
    query.setOauthTokenSecret(u"s"_s);
    const QVariantMap stored = query.toDictionary();
    // This setting is stored under a key that differs from its property's name. The two checks
    // with "createLinksFromAuthorMentioning" make sure that the property's name is neither written
    // nor read as a key.
    EXPECT_EQ(stored.value(u"createCodingsFromAuthorMentioning"_s), true);
    EXPECT_FALSE(stored.contains(u"createLinksFromAuthorMentioning"_s));
    EXPECT_FALSE(stored.contains(u"oauthToken"_s));
    // What was stored must come back unchanged, but without the sign-in: toDictionary() leaves the
    // credentials out, while stateDictionary(), used below, carries them.
    const VKTTwitterQuery back = VKTTwitterQuery::initWithDictionary(stored);
    EXPECT_EQ(back.toDictionary(), stored);
    EXPECT_FALSE(back.isSignedIn()) << "credentials only through the keychain";
    EXPECT_TRUE(VKTTwitterQuery::initWithDictionary(query.stateDictionary()).isSignedIn());
    EXPECT_FALSE(
        VKTTwitterQuery::initWithDictionary({ { u"createLinksFromAuthorMentioning"_s, true } })
            .createLinksFromAuthorMentioning());
    // Being signed in takes both the token and its secret. With the secret gone, the state
    // dictionary does not hand out the token alone.
    query.setOauthTokenSecret({});
    EXPECT_FALSE(query.isSignedIn());
    EXPECT_EQ(query.stateDictionary().value(u"oauthToken"_s).toString(), QString())
        << "a token without its secret is dropped with it";
}

TEST(TwitterQuery, Capitalized)
{
    // The first letter after "#", "_" or a digit becomes a capital and the other letters become
    // small: "#foo_bar9x" gives "#Foo_Bar9X". Two spellings of a hashtag thus lead to the same
    // code. Letters outside ASCII are treated alike, and an empty text stays empty.
    const std::pair<const char *, const char *> rows[] = {
        { "#foo", "#Foo" },   { "#FOO", "#Foo" }, { "#foo_bar9x", "#Foo_Bar9X" },
        { "#élan", "#Élan" }, { "", "" },
    };
    for (const auto &[in, out] : rows)
        EXPECT_EQ(VKTImportTwitterAction::capitalized(QString::fromUtf8(in)),
                  QString::fromUtf8(out))
            << in;
}

} // namespace
