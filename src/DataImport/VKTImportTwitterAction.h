#pragma once

#include "DataImport/VKTImportDataAction.h"
#include "DataImport/VKTTwitterQuery.h"
#include "Positions/VKTHTMLRange.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

class VKTColor;
class VKTContent;
class VKTDocument;
class VKTEntityCreator;
class VKTEntityGroup;
class VKTLayer;
class VKTQuotation;
class VKTRelation;
namespace Platform {
class Object;
}

/*!
    \brief Turns the statuses of a tweet search into one new text document of the open project:
    a QHTML2 page with one block per tweet (author, date, counts, a back-link, the text with its
    links, the photos), one quotation per tweet and the codes, code groups, colours, relations
    and code links the query's flags ask for; undo name "Import Tweets".

    Everything the service delivers is outside data. Every value goes into the page escaped (the
    text is read as the service writes it, its "&amp;", "&lt;", "&gt;" replaced, then escaped
    again) and composed (NFC), as the validator requires; a tab in text stays, as the text view
    shows it in other documents, while attribute values lose it. An address becomes a link only
    with the scheme http or https, a photo only with an extension of 1 to 5 lower-case letters or
    digits. A line break stands before every line of a text but the first. Ids are read from
    "id_str" (the number "id" only when that is missing, digits only), never through a
    floating-point value. The page passes the QHTML2 validator.

    Photos come through the picture loader (by default Platform::downloadPicture: https, the
    origins of the user defaults' "VKTTwitterPictureOrigins", default "https://pbs.twimg.com",
    15 s, 10 MB each); one that cannot be loaded or stored is left out. The statuses, tokens and
    the verifier are never logged (the number of statuses at Info level).

    Codes (the query's flags): "@@<screen name>" for the author, "@<screen name> - <name>" for a
    mentioned user, "#Hashtag" (capitalised; only the queried ones with queried-hashtags on),
    "Twitter.Loc::<location>" (linked to author codes, never to a quotation),
    "Twitter.Lang::<language>", "Twitter.Retweets"; groups "Twitter.Imported", "Twitter.Last"
    (the latest import's codes only: the earlier group is deleted first), "Twitter.Hashtags",
    "Twitter.Authors", "Twitter.Mentions", "Twitter.Locations", "Twitter.Languages",
    "Twitter.SystemCodes"; five colours and three relations ("Role", "Location", "Mentions") made
    once per project under fixed UUIDs; code-code links author → mention ("Role" for the same
    screen name, "Mentions" for a mention) and author → location ("Location").

    \note Performed on the project's background queue; the photos load there, one after another.
*/
class VKTImportTwitterAction : public VKTImportDataAction
{
public:
    // The bytes of the picture at the address; none when it cannot be had.
    using PictureLoader = std::function<std::optional<QByteArray>(const QUrl &)>;

    VKTImportTwitterAction(VKTProject *project, const VKTTwitterQuery &query,
                           const QVariantList &statuses);
    ~VKTImportTwitterAction() override;

    QString className() const override;
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;
    QVariantMap metricMeasurements() const override;

    const VKTTwitterQuery &twitterQuery() const { return m_twitterQuery; }
    const QVariantList &twitterStatuses() const { return m_twitterStatuses; }
    VKTDocument *currentDocument() const { return m_currentDocument; }
    void setPictureLoader(PictureLoader loader) { m_pictureLoader = std::move(loader); }
    // The default loader over the user defaults' origins.
    static PictureLoader defaultPictureLoader();

    // "#" and the capitalised hashtag: each letter at the start or after a non-letter upper
    // case, every other lower case.
    static QString capitalized(const QString &text);
    // The fixed UUIDs.
    static const QStringList &colorUUIDs();
    static const QStringList &relationUUIDs();

protected:
    VKTActionResultPtr performImport(VKTActionContext &context) override;

private:
    struct CodeRecord
    {
        QString name;
        int kind = 0;
        QString screenName;
        QString location;
    };
    struct QuotationRecord
    {
        QString name;
        VKTHTMLRange range {};
        QList<CodeRecord> codes;
    };
    struct Rendered;

    void renderStatus(const QVariantMap &status, QString &body, quint64 &nextID,
                      QList<QuotationRecord> &records, QList<VKTContent *> &pictures,
                      Rendered &counts);
    QList<CodeRecord> retrieveCodes(const QVariantMap &shown, bool isRetweet);
    void setProjectAndCopyTags(VKTProject *project);
    void generateTwitterColors();
    void generateTwitterRelations();
    VKTTag *createOrSetTagWithName(const QString &name);
    void addCurrentTagToGroup(const QString &name);
    void addGroupMembers();
    void applyCodes(const QuotationRecord &record, VKTQuotation *quotation);
    void deleteLastGroup();
    void createLinks();
    QString generateHeader() const;

    VKTTwitterQuery m_twitterQuery;
    QVariantList m_twitterStatuses;
    PictureLoader m_pictureLoader;
    quint64 m_documentNumber = 1;
    // The date of the run's codings and code links.
    QDateTime m_runDate;
    VKTDocument *m_currentDocument = nullptr;
    VKTLayer *m_currentLayer = nullptr;
    std::unique_ptr<VKTEntityCreator> m_creator;
    QHash<QString, VKTQuotation *> m_quotations;
    QHash<QString, VKTEntityGroup *> m_groups;
    // The codes each group gains in this run.
    QHash<VKTEntityGroup *, QSet<Platform::Object *>> m_groupMembers;
    QHash<QString, VKTColor *> m_colors;
    QHash<QString, VKTRelation *> m_relations;
    QHash<QString, VKTTag *> m_authors;
    QHash<QString, VKTTag *> m_mentions;
    QHash<QString, VKTTag *> m_locations;
    QHash<QString, VKTTag *> m_authorLocations;
    QList<QPair<QString, QString>> m_authorMentions;
    QHash<VKTTag *, VKTQuotation *> m_codeQuotationLink;
};
