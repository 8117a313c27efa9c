// A project written by the REFI-QDA export and read back by the import: names, UUIDs, positions,
// codings with their users, links with their relations, memos, network nodes and a transcript
// come back as they were.

#include "QDPXImportFixture.h"

#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTMemoQuotationLink.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTNode.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagNode.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Positions/VKTTextLocator.h"
#include "Positions/VKTTimeLocator.h"
#include "ProjectExchange/VKTExportProjectAction.h"

#include <QFile>

using namespace Qt::StringLiterals;
using namespace QDPXTest;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

// Builds a project with text, video, codes, relations, a memo, a network and a transcript, exports
// it to a container, imports that container into a second store and compares the two. The
// comparison rests on describe(), which turns a store into sorted lines of text, so that objects
// of different stores can be set against each other without pointers. It is taken once from the
// source before the export and once from the imported project. Only what describe() prints is
// compared, so a property that should survive the round trip needs a place in one of its lines as
// well as in the source project.
class QDPXRoundTrip : public ImporterTest
{
protected:
    // What the comparison reads of a project: one line per object, keyed by UUID.
    static QStringList describe(Platform::ManagedObjectContext &context)
    {
        // Takes any context, since the source and the imported project live in different ones. The
        // caller has to be where that context may be used: the test calls it directly for the
        // source and inside performAndWait() for the import.
        QStringList lines;
        const auto all = [&](const QString &entity) { return Store::findAll(context, entity); };
        for (auto *object : all(VKTTag::entityName())) {
            auto *code = dynamic_cast<VKTTag *>(object);
            lines.append(u"code %1 %2"_s.arg(code->UUID().toString(), code->name()));
        }
        for (auto *object : all(VKTQuotation::entityName())) {
            auto *quotation = dynamic_cast<VKTQuotation *>(object);
            // Stays empty for a locator that is neither text nor time; such a quotation is
            // compared by UUID, name and document only.
            QString place;
            // The typed pointers below only borrow from this one, so it has to live until the
            // place has been written.
            const VKTLocatorPtr locator = quotation->locatorObject();
            if (const auto *text = dynamic_cast<const VKTTextLocator *>(locator.get()))
                place = u"text %1+%2"_s.arg(text->naturalRange().location)
                            .arg(text->naturalRange().length);
            else if (const auto *time = dynamic_cast<const VKTTimeLocator *>(locator.get()))
                place = u"time %1s+%2s"_s.arg(time->timeRange().start().seconds())
                            .arg(time->timeRange().duration().seconds());
            // Passing all strings to one arg() call replaces the markers in a single pass, so a
            // name that itself contains something like %2 is not filled in again.
            lines.append(
                u"quotation %1 %2 in %3: %4"_s.arg(quotation->UUID().toString(), quotation->name(),
                                                   quotation->layer()->document()->name(), place));
        }
        for (auto *object : all(VKTTagQuotationLink::entityName())) {
            // A coding is known by its code's name, its quotation's UUID and its user. The same
            // coding present twice gives two equal lines, so a doubled one shows up as a
            // difference.
            auto *coding = dynamic_cast<VKTTagQuotationLink *>(object);
            lines.append(u"coding %1 -> %2 by %3"_s.arg(
                coding->source()->name(), coding->target()->UUID().toString(),
                coding->creatingUser() ? coding->creatingUser()->name() : u"nobody"_s));
        }
        for (auto *object : all(VKTTagTagLink::entityName())) {
            auto *link = dynamic_cast<VKTTagTagLink *>(object);
            // The first link of the test reads "link A::B::C -contradicts (0)-> A::x". Swapped
            // ends, another relation or another formal type would each change the line.
            lines.append(
                u"link %1 -%2 (%3)-> %4"_s.arg(link->source()->name(), link->relation()->name())
                    .arg(link->relation()->formalType())
                    .arg(link->target()->name()));
        }
        for (auto *object : all(VKTMemo::entityName())) {
            auto *memo = dynamic_cast<VKTMemo *>(object);
            lines.append(u"memo %1 %2"_s.arg(memo->UUID().toString(), memo->name()));
        }
        for (auto *object : all(VKTMemoQuotationLink::entityName())) {
            auto *link = dynamic_cast<VKTMemoQuotationLink *>(object);
            lines.append(u"memo link %1 -> %2"_s.arg(link->source()->name(),
                                                     link->target()->UUID().toString()));
        }
        for (auto *object : all(VKTNetwork::entityName())) {
            auto *network = dynamic_cast<VKTNetwork *>(object);
            // Nodes are told apart by the entity they show and by their position. Their width and
            // height are not part of the line.
            for (VKTNode *node : network->allNodes())
                lines.append(u"node of %1: %2 at %3,%4"_s.arg(
                    network->name(),
                    dynamic_cast<VKTEntity *>(node->representedEntity())
                        ? dynamic_cast<VKTEntity *>(node->representedEntity())->name()
                        : QString(),
                    QString::number(node->value(u"frameX"_s).toLongLong()),
                    QString::number(node->value(u"frameY"_s).toLongLong())));
        }
        for (auto *object : all(VKTSynchroList::entityName())) {
            auto *list = dynamic_cast<VKTSynchroList *>(object);
            for (VKTSynchroListEntry *entry : list->entries()) {
                // Locator 1 has to be a time and locator 2 a text place. If one is missing or of
                // the other kind, its cast gives null and the line shows -1, which no real
                // position has.
                const auto time
                    = std::dynamic_pointer_cast<const VKTTimeLocator>(entry->locator1Object());
                const auto text
                    = std::dynamic_pointer_cast<const VKTTextLocator>(entry->locator2Object());
                lines.append(
                    u"sync %1 %2: %3s @ %4"_s
                        .arg(list->primaryDocument()->name(), list->secondaryDocument()->name())
                        .arg(time ? time->timeRange().start().seconds() : -1)
                        .arg(text ? qint64(text->naturalRange().location) : -1));
            }
        }
        // Objects come from the two stores in whatever order the fetch gives, so equal projects
        // would compare as different without this.
        lines.sort();
        return lines;
    }
};

TEST_F(QDPXRoundTrip, AnExportedProjectImportsAsItWas)
{
    // The source project, in the fixture's own store.
    VKTProject *source = LibraryTest::ContentActionFixture::project;
    // The accent after the e is a code point of its own, and the emoji is two code points joined
    // by a third, so counting code points or UTF-16 units gives other positions than counting
    // visible characters.
    const QString html = u"<p id=\"1\">Cafe\u0301 talk \U0001F469\u200D\U0001F467 and tea</p>"
                         u"<p id=\"2\">Second line of the interview.</p>"_s;
    VKTDocument *text = textDocument(html);
    text->setName(u"Interview"_s);
    // Built from the same HTML as the document. Every text position of the test is measured with
    // it, so the two must not drift apart.
    const auto table = tableFor(html);
    // "Café" is four visible characters though it has five code points, so it takes 0 to 3. A
    // space, "talk" and another space fill 4 to 9.
    VKTQuotation *cafe = quotation(text, *textLocator(*table, 0, 4));
    cafe->setName(u"Café"_s);
    // The joined emoji is therefore character 10 and has length 1, although it takes five UTF-16
    // units. An export or import that mixes up the two ways of counting would move or stretch this
    // quotation.
    VKTQuotation *family = quotation(text, *textLocator(*table, 10, 1));
    family->setName(u"family"_s);
    VKTQuotation *second = quotation(text, *textLocator(*table, 18, 11));
    second->setName(u"second"_s);

    const QByteArray videoBytes = mediaFile(u"clip.mp4"_s, true);
    // Without the clip there is nothing to refer to from the medium, so the test ends here instead
    // of failing later in the export.
    ASSERT_FALSE(videoBytes.isEmpty());
    auto *video = VKTDocument::insertInManagedObjectContext(stores.project());
    video->setNumberValue(2);
    video->setName(u"Clip"_s);
    video->setRendererType(VKTRendererTypeVideo);
    video->setProject(source);
    auto *medium = VKTMedium::insertInManagedObjectContext(stores.project());
    medium->setName(u"clip.mp4"_s);
    medium->setContentHandle(handleFor(videoBytes, u"public.mpeg-4"_s));
    video->setMedium(medium);
    auto *videoLayer = VKTLayer::insertInManagedObjectContext(stores.project());
    videoLayer->setDocument(video);
    // Times are counts of thousandths: start 1500 / 1000 = 1.5 s and duration 2250 / 1000 = 2.25
    // s, written as "time 1.5s+2.25s". Neither is a whole second, so rounding on the way would be
    // noticed.
    VKTQuotation *scene = quotation(
        video,
        VKTTimeLocator(Platform::MediaTimeRange(Platform::MediaTime::make(1500, 1000),
                                                Platform::MediaTime::make(2250, 1000))));
    scene->setName(u"scene"_s);

    const auto code = [&](const QString &name) {
        auto *tag = VKTTag::insertInManagedObjectContext(stores.project());
        tag->setName(name);
        tag->setProject(source);
        return tag;
    };
    // Nested codes whose upper levels are no codes of their own.
    VKTTag *deep = code(u"A::B::C"_s);
    // Shares the level A with the code before. If the import made codes of A or A::B, describe()
    // would print extra lines for them and the comparison would fail.
    VKTTag *side = code(u"A::x"_s);
    VKTTag *trust = code(u"Trust"_s);
    // A second user beside the fixture's own. With one user alone, an import that gives all
    // codings to the same person would go unnoticed.
    auto *reviewer = VKTUser::insertInManagedObjectContext(stores.project());
    reviewer->setName(u"Reviewer"_s);
    const auto coding = [&](VKTTag *tag, VKTQuotation *quotation, VKTUser *by) {
        auto *link = VKTTagQuotationLink::insertInManagedObjectContext(stores.project());
        link->setSource(tag);
        link->setTarget(quotation);
        link->setCreatingUser(by);
    };
    // Each user has two codings, and the reviewer's two lie in different kinds of document, one in
    // the text and one in the video.
    coding(deep, cafe, user);
    coding(trust, family, reviewer);
    coding(side, second, user);
    coding(trust, scene, reviewer);

    // Relations of each formal type, each with a code-code link.
    const std::pair<QString, qint64> relations[]
        = { { u"contradicts"_s, 0 }, { u"causes"_s, 1 }, { u"is part of"_s, 2 } };
    // Row i belongs to relation i. The links form a ring, deep to side to trust and back to deep,
    // so each code is once a source and once a target.
    VKTTag *ends[][2] = { { deep, side }, { side, trust }, { trust, deep } };
    for (int i = 0; i < 3; ++i) {
        auto *relation = VKTRelation::insertInManagedObjectContext(stores.project());
        relation->setProject(source);
        relation->setRelationTypeValue(1);
        relation->setName(relations[i].first);
        // setFormalType() can refuse a value; going on would then compare relations that never had
        // the type the test is about.
        ASSERT_TRUE(relation->setFormalType(relations[i].second));
        auto *link = VKTTagTagLink::insertInManagedObjectContext(stores.project());
        link->setSource(ends[i][0]);
        link->setTarget(ends[i][1]);
        link->setRelation(relation);
    }

    auto *memo = VKTMemo::insertInManagedObjectContext(stores.project());
    memo->setProject(source);
    memo->setName(u"Thoughts"_s);
    // describe() prints the memo's UUID and name but not this content.
    memo->setContentHandle(handleFor("<p>about tea</p>", u"com.tavrel.qhtml2"_s));
    auto *memoLink = VKTMemoQuotationLink::insertInManagedObjectContext(stores.project());
    memoLink->setSource(memo);
    memoLink->setTarget(family);

    auto *network = VKTNetwork::insertInManagedObjectContext(stores.project());
    network->setProject(source);
    network->setName(u"Model"_s);
    for (VKTTag *shown : { deep, trust }) {
        auto *node = VKTTagNode::insertInManagedObjectContext(stores.project());
        node->setNetwork(network);
        node->setRepresentedEntity(shown);
        // The two nodes differ in x and share y = 20, giving "at 10,20" and "at 300,20", so
        // positions swapped between them would show.
        node->setFrameXValue(shown == deep ? 10 : 300);
        node->setFrameYValue(20);
        node->setFrameWidthValue(150);
        node->setFrameHeightValue(46);
    }

    auto *transcript = VKTSynchroList::insertInManagedObjectContext(stores.project());
    transcript->setProject(source);
    transcript->setName(u"Clip transcript"_s);
    transcript->addDocumentsObject(video);
    transcript->addDocumentsObject(text);
    QList<VKTSynchroListEntry *> entries;
    // Pairs of milliseconds and text position, both used with length zero because a
    // synchronisation mark is a point. The second becomes 4000 / 1000 = 4 s at character 18, which
    // describe() ends with "4s @ 18".
    for (const auto &[ms, natural] : { std::pair<qint64, quint64> { 0, 0 }, { 4000, 18 } }) {
        auto *entry = VKTSynchroListEntry::insertInManagedObjectContext(stores.project());
        const VKTTimeLocator at(Platform::MediaTimeRange(Platform::MediaTime::make(ms, 1000),
                                                         Platform::MediaTime::make(0, 1000)));
        entry->setLocator1Object(&at);
        entry->setLocator2Object(textLocator(*table, natural, 0).get());
        entries.append(entry);
    }
    transcript->setEntries(entries);
    stores.project()->processPendingChanges();
    Platform::Error error;
    ASSERT_TRUE(stores.library()->save(&error)) << error.debugDescription().toStdString();
    ASSERT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();
    // Taken before the export, so anything the export might change in the source cannot slip into
    // the expected lines.
    const QStringList before = describe(*stores.project());

    const QString file = folder.filePath(u"Exported.qdpx"_s);
    const VKTActionResultPtr exported = perform(std::make_shared<VKTExportProjectAction>(
        QUrl::fromLocalFile(file), source, VKTExportProjectAction::containerFormatQDPX));
    ASSERT_TRUE(exported->hasCompleted()) << exported->error().debugDescription().toStdString();

    // Serves twice: the project XML is read through it here, and the import gets it as well. It
    // therefore has to stay open until run() has returned.
    Platform::ZipReader reader;
    ASSERT_TRUE(reader.open(file, {}, &error)) << error.debugDescription().toStdString();
    const auto xml
        = VKTImportQDPXProjectFromFile::projectXMLData(reader, QUrl::fromLocalFile(file), &error);
    ASSERT_TRUE(xml);
    // The recording lies in the media folder beside the file, which the folder question starts in.
    const VKTActionResultPtr imported = run<VKTImportQDPXProjectFromFile>(
        *xml, nullptr, nullptr, &reader, [](VKTImportQDPXProjectFromFile &importer) {
            // Stands in for the user and accepts the folder that is offered. It is set in the
            // callback that run() takes before the one for results, because the importer needs the
            // answer while it works.
            importer.setFolderQuestion([](const QString &, const QString &start) {
                return std::optional<QString>(start);
            });
        });
    ASSERT_TRUE(imported->hasCompleted()) << imported->error().debugDescription().toStdString();
    QStringList after;
    project()->performAndWait([&] { after = describe(*project()); });
    // On a mismatch the import's own rows are printed too, as they may name what was left out or
    // changed.
    EXPECT_EQ(after, before) << rows(imported).join(u'\n').toStdString();
}

} // namespace
