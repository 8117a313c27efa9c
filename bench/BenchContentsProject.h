/*
 * Builds one large, repeatable project across two contexts: the records go into the project
 * context, the bytes of texts, tables, memos and video into the library context through content
 * handles. The codes are made first, since quotations, groups and networks all pick from them by
 * index. Each text is then generated, stored and parsed into a lookup table, which is both
 * archived beside the text and used at once to place its quotations. One seeded generator feeds
 * the texts and then the video, so equal arguments give equal bytes. Nothing is saved here.
 */
#pragma once

// The research-scale project with its contents, for the benchmarks that read or write the
// files behind it: 1,000 QHTML2 texts of about 30 KB, each with its stored lookup table and a
// layer of 100 quotations at real text positions (100,000), 5,000 codes, every quotation coded
// twice (200,000 codings), 1,000 memos with their rich text, 50 code groups of 100 codes, 10
// networks of 200 code nodes, and one stored video of \a videoBytes bytes. Contents go into the
// library context; runs on the contexts' queue; the caller saves. The texts are made of ten
// common words, or with BenchContentsWords::Zipf of seeded pseudo-words in Zipf frequencies.

#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagNode.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTLookupTablePageData.h"
#include "Positions/VKTTextLocator.h"

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>
#include <QString>

#include <algorithm>

// The two vocabularies draw differently from the shared generator, so the choice also affects the
// video bytes that are drawn after the texts.
enum class BenchContentsWords { Ten, Zipf };

/*!
    Seeded pseudo-words for the word frequency benchmarks: rank r of 50,000 drawn with weight
    1 / r, each rank its own word of one to four syllables (some with accents); besides, about
    3 % numbers (some with a decimal point), 3 % hyphenated pairs and 8 % of the words followed
    by punctuation.
*/
class BenchZipfWords
{
public:
    static constexpr int ranks = 50000;

    // Stores the running sums of the weights: 1, 1.5, 1.833 and so on up to about 11.4. The sums
    // rise strictly, which the binary search in drawRank() depends on, and the last one is the
    // total weight.
    BenchZipfWords()
    {
        double sum = 0;
        m_cumulative.reserve(ranks);
        for (int r = 1; r <= ranks; ++r) {
            sum += 1.0 / r;
            m_cumulative.append(sum);
        }
    }

    // One draw from 0 to 99 decides the kind: 0 is a decimal number, 1 and 2 are whole numbers, 3
    // to 5 a hyphenated pair, 6 to 91 a plain word and 92 to 99 a word with punctuation. Numbers
    // return early, without drawing a rank.
    QByteArray next(QRandomGenerator &random) const
    {
        const int kind = int(random.bounded(100));
        if (kind < 3) {
            QByteArray number = QByteArray::number(random.bounded(10000));
            if (kind == 0)
                number += "." + QByteArray::number(random.bounded(100));
            return number;
        }
        QByteArray word = wordOfRank(drawRank(random));
        if (kind < 6)
            word += "-" + wordOfRank(drawRank(random));
        // The remainder stays between 0 and 5, within the six marks: 92 gives a semicolon, 96 a
        // comma.
        if (kind >= 92)
            word += ",.;:!?"[kind % 6];
        return word;
    }

    // Writes the rank in base 16 with a syllable for each digit, lowest digit first: 0 gives "ka",
    // 16 gives "kalo", 17 gives "lolo". The highest rank drawn, 49999, has four digits and gives
    // "boturizo". Different ranks give different words because no syllable begins another and the
    // last digit of a longer word is never 0. The rank must not be negative, since it indexes the
    // table.
    static QByteArray wordOfRank(int rank)
    {
        // UTF-8 bytes, one entry for each remainder of 16. The last but one is split into two
        // literals because its "a" is a hex digit and would otherwise be read as part of the
        // escape before it.
        static const char *const syllables[] = { "ka",
                                                 "lo",
                                                 "m\xc3\xa9",
                                                 "ri",
                                                 "tu",
                                                 "sa",
                                                 "ne",
                                                 "vi",
                                                 "d\xc3\xb6",
                                                 "pa",
                                                 "r\xc3\xa9",
                                                 "gu",
                                                 "zo",
                                                 "fi",
                                                 "\xc3\xa7"
                                                 "a",
                                                 "bo" };
        QByteArray word;
        // Tested at the end, so that rank 0 still gets its one syllable.
        do {
            word += syllables[rank % 16];
            rank /= 16;
        } while (rank > 0);
        return word;
    }

private:
    // Picks a point on the total weight and finds the first running sum that reaches it. A target
    // of 1.2 lies above 1 and below 1.5, so it gives index 1, the second most frequent word. The
    // result counts from 0, unlike the ranks in the constructor.
    int drawRank(QRandomGenerator &random) const
    {
        const double target = random.generateDouble() * m_cumulative.last();
        return int(std::lower_bound(m_cumulative.cbegin(), m_cumulative.cend(), target)
                   - m_cumulative.cbegin());
    }

    QList<double> m_cumulative;
};

// The number of documents scales only the texts with their quotations and codings; codes, memos,
// groups and networks keep their size.
inline VKTProject *fillBenchContentsProject(Platform::ManagedObjectContext *project,
                                            Platform::ManagedObjectContext *library,
                                            qint64 videoBytes,
                                            BenchContentsWords vocabulary = BenchContentsWords::Ten,
                                            int documents = 1000)
{
    using namespace Qt::StringLiterals;
    auto *record = VKTProject::insertInManagedObjectContext(project);
    record->setName(u"Research"_s);
    auto *user = VKTUser::insertInManagedObjectContext(project);
    user->setName(u"Researcher"_s);
    record->setCurrentUser(user);
    // Puts the bytes into the library context, not the project's, so a record and its contents
    // live in different contexts.
    const auto handle = [&](const QByteArray &bytes, const QString &type) {
        return VKTContentHandle::contentHandleWithData(bytes, QString(), type, library);
    };

    QList<VKTTag *> tags;
    for (int i = 0; i < 5000; ++i) {
        auto *tag = VKTTag::insertInManagedObjectContext(project);
        tag->setProject(record);
        tag->setName(u"Code %1"_s.arg(i));
        tag->setCreatingUser(user);
        tags.append(tag);
    }
    static const char *const words[]
        = { "interview", "said", "we", "often", "trust", "the", "team", "when", "work", "changes" };
    // The fixed seed makes runs comparable. An added or removed draw changes all the text and
    // video bytes that follow it.
    QRandomGenerator random(7);
    const BenchZipfWords zipf;
    int quotationNumber = 0;
    for (int d = 0; d < documents; ++d) {
        // About 30 KB: 100 paragraphs of about 300 bytes.
        QByteArray html = "<html><body>";
        // The ids 1 to 100 are the numbers the quotation ranges below are built from, so the two
        // loops have to stay in step.
        for (int p = 1; p <= 100; ++p) {
            html += "<p id=\"" + QByteArray::number(p) + "\">";
            // The ten words average 4.7 letters, so 45 of them with their spaces come to about 257
            // bytes. Even the shortest possible paragraph, 45 single digits with spaces, has 90
            // characters, so a quotation of 40 fits into each.
            for (int w = 0; w < 45; ++w) {
                if (vocabulary == BenchContentsWords::Zipf)
                    html += zipf.next(random);
                else
                    html += words[random.bounded(10)];
                html += ' ';
            }
            html += "</p>";
        }
        html += "</body></html>";
        auto *document = VKTDocument::insertInManagedObjectContext(project);
        document->setNumberValue(quint64(d + 1));
        document->setName(u"Interview %1"_s.arg(d + 1));
        document->setRendererType(VKTRendererTypeText);
        document->setProject(record);
        document->setCreatingUser(user);
        auto *medium = VKTMedium::insertInManagedObjectContext(project);
        medium->setName(document->name());
        medium->setContentHandle(handle(html, u"com.tavrel.qhtml2"_s));
        document->setMedium(medium);
        // Built from the very bytes stored above, so that its positions match the text. It stays
        // in use after archiving, for the natural ranges of the quotations.
        const auto table
            = VKTHTMLLookupTable::tableWithLUTData(VKTLookupTablePageData::pageDataForDocument(
                *Platform::DOM::HTMLParser::parseDocument(QString::fromUtf8(html))));
        auto *metadatum = VKTMediumMetadatum::insertInManagedObjectContext(project);
        metadatum->setName(VKTMediumMetadatumNameTextLookupTable);
        metadatum->setMedium(medium);
        metadatum->setContentHandle(
            handle(Platform::KeyedArchiver::archivedDataWithRootObject(
                       QVariant::fromValue(Platform::CodingPtr(table)), false),
                   u"public.data"_s));
        auto *layer = VKTLayer::insertInManagedObjectContext(project);
        layer->setDocument(document);
        for (int q = 0; q < 100; ++q) {
            auto *quotation = VKTQuotation::insertInManagedObjectContext(project);
            quotation->setNumberValue(quint64(++quotationNumber));
            quotation->setLayer(layer);
            quotation->setCreatingUser(user);
            // Both ranges, as a quotation made in the editor holds them: the relations between
            // text quotations (co-occurrence, agreement) go by the natural range.
            const VKTHTMLRange range { VKTHTMLLocationMakeWithTextOffset(quint32(q + 1), 0),
                                       VKTHTMLLocationMakeWithTextOffset(quint32(q + 1), 40) };
            const VKTTextLocator locator(range, table->naturalRangeForHTMLRange(range));
            quotation->setLocatorObject(&locator);
            for (int l = 0; l < 2; ++l) {
                auto *link = VKTTagQuotationLink::insertInManagedObjectContext(project);
                // Spreads the codings evenly. Quotation 1 gets codes 7 and 20, quotation 2 gets 14
                // and 27; the two never coincide, being 13 apart. As 7 and 5,000 share no factor,
                // 5,000 quotations in a row reach each code once per link, which makes 40 codings
                // a code with 1,000 documents.
                link->setSource(tags.at((quotationNumber * 7 + l * 13) % tags.size()));
                link->setTarget(quotation);
            }
        }
    }
    for (int m = 0; m < 1000; ++m) {
        auto *memo = VKTMemo::insertInManagedObjectContext(project);
        memo->setProject(record);
        memo->setName(u"Memo %1"_s.arg(m));
        // Every third memo from the first on is "Theory", 334 of the 1,000; the others are
        // "Method".
        memo->setType(m % 3 == 0 ? u"Theory"_s : u"Method"_s);
        memo->setContentHandle(
            handle(u"<p>Memo %1 about the work</p>"_s.arg(m).toUtf8(), u"com.tavrel.qhtml2"_s));
    }
    for (int g = 0; g < 50; ++g) {
        auto *group = VKTEntityGroup::insertInManagedObjectContext(project);
        group->setProject(record);
        group->setName(u"Group %1"_s.arg(g));
        group->setItemEntityTypeValue(8);
        // Slices that do not overlap: group 0 takes codes 0 to 99, group 49 takes 4900 to 4999, so
        // each code is in exactly one group.
        group->setIncludedTags(tags.mid(g * 100, 100));
    }
    for (int n = 0; n < 10; ++n) {
        auto *network = VKTNetwork::insertInManagedObjectContext(project);
        network->setProject(record);
        network->setName(u"Network %1"_s.arg(n));
        for (int k = 0; k < 200; ++k) {
            auto *node = VKTTagNode::insertInManagedObjectContext(project);
            node->setNetwork(network);
            // No code appears in two networks; the ten together use codes 0 to 1999. The nodes lie
            // on a diagonal, from (0, 0) to (1990, 995).
            node->setRepresentedEntity(tags.at(n * 200 + k));
            node->setZIndexValue(quint64(k));
            node->setFrameXValue(k * 10);
            node->setFrameYValue(k * 5);
        }
    }
    // The stored video: bytes that do not compress.
    QByteArray video(videoBytes, Qt::Uninitialized);
    // The condition keeps each copy of four bytes inside the array, and a size of 0 skips the
    // loop.
    for (qsizetype i = 0; i + 4 <= video.size(); i += 4) {
        const quint32 value = random.generate();
        memcpy(video.data() + i, &value, 4);
    }
    auto *recording = VKTDocument::insertInManagedObjectContext(project);
    // Follows the last text, so it is number 1001 with the default count. The recording gets a
    // medium and an empty layer, but no lookup table and no quotations.
    recording->setNumberValue(quint64(documents) + 1);
    recording->setName(u"Recording"_s);
    recording->setRendererType(VKTRendererTypeVideo);
    recording->setProject(record);
    auto *medium = VKTMedium::insertInManagedObjectContext(project);
    medium->setName(u"Recording"_s);
    medium->setContentHandle(handle(video, u"public.mpeg-4"_s));
    recording->setMedium(medium);
    auto *layer = VKTLayer::insertInManagedObjectContext(project);
    layer->setDocument(recording);
    // Both contexts hold part of the project, so both are processed before the record is handed
    // back.
    project->processPendingChanges();
    library->processPendingChanges();
    return record;
}
