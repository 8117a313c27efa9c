// The merge against an oracle. Each seed generates a small project, copies it, edits both sides
// at random (codes added, renamed, recoloured and deleted; quotations added and deleted; coding
// and uncoding; memo contents; comments; group members; node frames; relation names; words;
// transcript entries), each through the action the program runs for it as its pipeline runs
// it (but the recolouring, whose action is the widget side's), logs the edits, merges the copy
// into the open project under one strategy and checks the result against what the two sides' final
// states say it must be: every object of the open project still there with its own values (or,
// taking the source, the copy's values for the paired ones), every object only the copy holds there
// exactly once, codings, members and comments the union, what the open project deleted and the
// copy kept back again. Then the invariants of a sound project: unique UUIDs, unique numbers,
// unique names, every link with both ends, transcript entries in strict order, codings unique
// by their ends, a saved store SQLite finds sound and that reads back the same,
// a second merge of the same copy that finds nothing to do, and (merged into the saved project)
// an undo that gives back every row as it was.
// A failing seed prints both edit logs.

#include "MergeFixture.h"

#include "EditingActions/VKTAddTagsToGroupAction.h"
#include "EditingActions/VKTChangeNetworkNodesAction.h"
#include "EditingActions/VKTChangeRelationNameAction.h"
#include "EditingActions/VKTChangeTagNameAction.h"
#include "EditingActions/VKTCreateQuotationsAction.h"
#include "EditingActions/VKTCreateSynchroListEntryAction.h"
#include "EditingActions/VKTCreateTagsAction.h"
#include "EditingActions/VKTDeleteQuotationsAction.h"
#include "EditingActions/VKTDeleteTagsAction.h"
#include "EditingActions/VKTLinkTagsToQuotationsAction.h"
#include "EditingActions/VKTRemoveTagsFromGroupAction.h"
#include "EditingActions/VKTUnlinkTagsFromQuotationsAction.h"
#include "Library/VKTCreateCommentAction.h"
#include "Library/VKTUpdateMemoAction.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLink.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTNode.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTWord.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/Foundation/UndoManager.h"
#include "Positions/VKTLocatorDataTransformer.h"
#include "Positions/VKTTextLocator.h"
#include "Presentation/VKTNode+VKTView.h"
#include "TestSupport/TavrelTest.h"
#include "WordFrequencies/VKTWordListActions.h"

#include <QFile>
#include <QMap>
#include <QScopeGuard>
#include <QSet>

#include <random>

#include <sqlite3.h>

using namespace MergeTest;

namespace {

constexpr int kDocuments = 10;
constexpr int kQuotations = 200;
constexpr int kCodes = 40;
constexpr int kCodings = 400;
constexpr int kMemos = 10;
constexpr int kGroups = 5;
constexpr int kRelations = 3;
constexpr int kWords = 5;
constexpr int kEntries = 5;
// A transcript's entries stand at characters 10·k (base), 10·k + 4 (added in the open project)
// and 10·k + 7 (added in the copy) of both its documents: any union of them is in strict order.
constexpr int kEntrySpacing = 10;
constexpr int kEditsPerSide = 20;
constexpr int kSeeds = 200;

// What the oracle reads of one side: its objects by UUID with the values it checks.
struct SideState
{
    QMap<QByteArray, QString> codes; // uuid → name
    QSet<QByteArray> quotations;
    QSet<QByteArray> codings; // code, quotation and, in intercoder-agreement mode, coder
    QMap<QByteArray, QByteArray> memoTexts; // uuid → content
    QMap<QByteArray, QSet<QByteArray>> members; // group → codes
    QMap<QByteArray, QSet<QByteArray>> comments; // code → content handles
    QMap<QByteArray, double> nodeFrames; // represented code → frame x
    QMap<QByteArray, QString> codeColors; // code → colour name
    QMap<QByteArray, QString> relations; // uuid → name
    QSet<QByteArray> codeLinks; // from code, to code, relation
    QMap<QByteArray, QString> words; // uuid → text and enabled
    QSet<std::pair<qint64, qint64>> entries; // the positions of the transcript's entries
};

// The character where the text locator \a record starts, -1 for another locator.
qint64 oracleCharacter(const QVariant &record)
{
    const auto locator = VKTLocatorDataTransformer::locatorFromRecord(record.toByteArray());
    const auto *text = dynamic_cast<const VKTTextLocator *>(locator.get());
    return text ? qint64(text->naturalRange().location) : -1;
}

QByteArray oracleUUID(Object *object)
{
    return object->valueForKey(u"uuidData"_s).toByteArray();
}

// A coding by its code and quotation, and by its coder too where \a byCoder.
QByteArray oracleCoding(Object *coding, bool byCoder)
{
    QByteArray key
        = oracleUUID(coding->toOne(u"source"_s)) + oracleUUID(coding->toOne(u"target"_s));
    if (byCoder) {
        Object *coder = coding->toOne(u"creatingUser"_s);
        key += coder ? oracleUUID(coder) : QByteArray();
    }
    return key;
}

SideState oracleSide(Platform::ManagedObjectContext &context, bool byCoder)
{
    context.processPendingChanges();
    SideState state;
    for (Object *code : Store::findAll(context, u"Tag"_s)) {
        state.codes.insert(oracleUUID(code), code->valueForKey(u"name"_s).toString());
        QSet<QByteArray> contents;
        for (Object *comment : code->toMany(u"comments"_s))
            contents.insert(comment->valueForKey(u"contentHandleUUIDData"_s).toByteArray());
        if (!contents.isEmpty())
            state.comments.insert(oracleUUID(code), contents);
        if (Object *color = code->toOne(u"color"_s))
            state.codeColors.insert(oracleUUID(code), color->valueForKey(u"name"_s).toString());
    }
    for (Object *relation : Store::findAll(context, u"Relation"_s))
        state.relations.insert(oracleUUID(relation), relation->valueForKey(u"name"_s).toString());
    for (Object *link : Store::findAll(context, u"TagTagLink"_s)) {
        Object *relation = link->toOne(u"relation"_s);
        state.codeLinks.insert(oracleUUID(link->toOne(u"source"_s))
                               + oracleUUID(link->toOne(u"target"_s))
                               + (relation ? oracleUUID(relation) : QByteArray()));
    }
    for (Object *word : Store::findAll(context, u"Word"_s))
        state.words.insert(oracleUUID(word),
                           word->valueForKey(u"text"_s).toString()
                               + (word->valueForKey(u"enabled"_s).toBool() ? u" on"_s : u" off"_s));
    for (Object *entry : Store::findAll(context, u"SynchroListEntry"_s))
        state.entries.insert({ oracleCharacter(entry->valueForKey(u"locator1"_s)),
                               oracleCharacter(entry->valueForKey(u"locator2"_s)) });
    for (Object *quotation : Store::findAll(context, u"Quotation"_s))
        state.quotations.insert(oracleUUID(quotation));
    for (Object *coding : Store::findAll(context, u"TagQuotationLink"_s))
        state.codings.insert(oracleCoding(coding, byCoder));
    for (Object *memo : Store::findAll(context, u"Memo"_s))
        state.memoTexts.insert(oracleUUID(memo),
                               memo->valueForKey(u"contentHandleUUIDData"_s).toByteArray());
    for (Object *node : Store::findAll(context, u"TagNode"_s)) {
        Object *code = node->toOne(u"representedEntity"_s);
        if (code)
            state.nodeFrames.insert(oracleUUID(code), node->valueForKey(u"frameX"_s).toDouble());
    }
    for (Object *group : Store::findAll(context, u"EntityGroup"_s)) {
        QSet<QByteArray> codes;
        for (Object *code : group->toMany(u"includedTags"_s))
            codes.insert(oracleUUID(code));
        state.members.insert(oracleUUID(group), codes);
    }
    return state;
}

// Every row of every table of the store at \a path but the store's own bookkeeping, each table's
// rows as sorted lines of their values.
QMap<QString, QStringList> storeRows(const QString &path)
{
    QMap<QString, QStringList> tables;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        != SQLITE_OK) {
        sqlite3_close(db);
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return tables;
    }
    QStringList names;
    sqlite3_stmt *list = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                       "'sqlite_%' AND name NOT LIKE 'tavrel_%'",
                       -1, &list, nullptr);
    while (sqlite3_step(list) == SQLITE_ROW)
        names.append(
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(list, 0))));
    sqlite3_finalize(list);
    for (const QString &name : std::as_const(names)) {
        QStringList &rows = tables[name];
        sqlite3_stmt *select = nullptr;
        sqlite3_prepare_v2(db, (u"SELECT * FROM \"%1\""_s.arg(name)).toUtf8().constData(), -1,
                           &select, nullptr);
        while (sqlite3_step(select) == SQLITE_ROW) {
            QStringList values;
            for (int column = 0; column < sqlite3_column_count(select); ++column) {
                const auto *bytes = static_cast<const char *>(sqlite3_column_blob(select, column));
                values.append(QString::number(sqlite3_column_type(select, column)) + u':'
                              + QString::fromLatin1(
                                  QByteArray(bytes, sqlite3_column_bytes(select, column)).toHex()));
            }
            rows.append(values.join(u'|'));
        }
        sqlite3_finalize(select);
        rows.sort();
    }
    sqlite3_close(db);
    return tables;
}

// Memo and comment texts as they are given: the texts the edits write need no conversion.
class TextsAsGiven : public VKTQHTML2Converting
{
public:
    QString QHTML2StringFromQHTML1String(const QString &string, bool *isValid,
                                         bool *contentsAreEqual, quint64,
                                         Platform::Error *) override
    {
        *isValid = true;
        *contentsAreEqual = true;
        return string;
    }
};

class MergeOracle : public MergeFixture,
                    public ::testing::WithParamInterface<std::tuple<int, quint64>>
{
protected:
    void SetUp() override
    {
        MergeFixture::SetUp();
        VKTProjectAction::setQHTML2ConverterFactory(
            [] { return std::make_unique<TextsAsGiven>(); });
    }
    void TearDown() override
    {
        VKTProjectAction::setQHTML2ConverterFactory(nullptr);
        MergeFixture::TearDown();
    }
    void generateBase(std::mt19937 &random)
    {
        // A project has its built-in relations (coding links take one) from its start.
        VKTRelation::createDefaultRelationsForManagedObjectContext(stores.project());
        QStringList words;
        for (int i = 0; i < 60; ++i)
            words.append(u"word%1"_s.arg(i));
        html = u"<p id=\"1\">"_s + words.join(u' ') + u"</p>"_s;
        table = tableFor(html);
        QList<VKTDocument *> documents;
        for (int i = 0; i < kDocuments; ++i)
            documents.append(textDocument(html));
        QList<Object *> quotations;
        for (int i = 0; i < kQuotations; ++i)
            quotations.append(quotation(documents[i % kDocuments],
                                        *textLocator(*table, random() % 55, 1 + random() % 4)));
        QList<Object *> colors;
        for (const char *name : { "Red", "Green", "Blue" }) {
            Object *color = make(u"Color"_s);
            color->setValueForKey(u"name"_s, QString::fromLatin1(name));
            color->setValueForKey(u"foregroundRed"_s, qint64(colors.size()) * 100);
            colors.append(color);
        }
        QList<Object *> codes;
        for (int i = 0; i < kCodes; ++i) {
            codes.append(named(u"Tag"_s, u"Code %1"_s.arg(i + 1)));
            codes.last()->setToOne(u"color"_s, colors[i % colors.size()]);
            // Every fourth code starts with a comment, so that a comment added on one side
            // meets one both sides hold.
            if (i % 4 == 0)
                comment(codes.last(), freshUUID());
        }
        for (int i = 0; i < kRelations; ++i) {
            Object *relation = named(u"Relation"_s, u"Relation %1"_s.arg(i + 1));
            relation->setValueForKey(u"relationType"_s, 1);
            for (int j = 0; j < 2; ++j) {
                Object *codeLink
                    = link(u"TagTagLink"_s, codes[(i * 2 + j) * 2], codes[(i * 2 + j) * 2 + 1]);
                codeLink->setToOne(u"relation"_s, relation);
            }
        }
        Object *list = wordList(u"English"_s);
        list->setValueForKey(u"type"_s, 1);
        for (int i = 0; i < kWords; ++i)
            word(list, u"word%1"_s.arg(i))->setValueForKey(u"enabled"_s, true);
        Object *transcript = named(u"SynchroList"_s, u"Transcript"_s);
        transcript->setToMany(u"documents"_s, { documents[0], documents[1] });
        for (int i = 0; i < kEntries; ++i)
            entry(*stores.project(), transcript, i * kEntrySpacing);
        project->setInIntercoderAgreementMode(intercoder);
        QSet<std::pair<int, int>> coded;
        while (coded.size() < kCodings) {
            const std::pair<int, int> pair { int(random() % kCodes), int(random() % kQuotations) };
            if (!coded.contains(pair)) {
                coded.insert(pair);
                link(u"TagQuotationLink"_s, codes[pair.first], quotations[pair.second])
                    ->setToOne(u"creatingUser"_s, user);
            }
        }
        for (int i = 0; i < kMemos; ++i)
            named(u"Memo"_s, u"Memo %1"_s.arg(i + 1))
                ->setValueForKey(u"contentHandleUUIDData"_s, freshUUID());
        for (int i = 0; i < kGroups; ++i) {
            Object *group = named(u"EntityGroup"_s, u"Group %1"_s.arg(i + 1));
            group->setValueForKey(u"itemEntityType"_s, 8);
            for (int j = 0; j < 4; ++j)
                group->addToMany(u"includedTags"_s, codes[random() % kCodes]);
        }
        Object *network = named(u"Network"_s, u"Map"_s);
        for (int i = 0; i < kCodes / 2; ++i)
            node(u"TagNode"_s, network, codes[i])->setValueForKey(u"frameX"_s, double(i * 10));
        stores.project()->processPendingChanges();
        for (Object *code : std::as_const(codes))
            baseCodes.append(oracleUUID(code));
        for (Object *q : std::as_const(quotations))
            baseQuotations.append(oracleUUID(q));
    }

    // An entry of \a transcript at character \a at of its first document and \a at + 1 of
    // its second.
    Object *entry(Platform::ManagedObjectContext &context, Object *transcript, int at)
    {
        Object *made = make(u"SynchroListEntry"_s, &context);
        made->setToOne(u"synchroList"_s, transcript);
        made->setValueForKey(
            u"locator1"_s,
            VKTLocatorDataTransformer::recordForLocator(textLocator(*table, quint64(at), 2).get()));
        made->setValueForKey(u"locator2"_s,
                             VKTLocatorDataTransformer::recordForLocator(
                                 textLocator(*table, quint64(at) + 1, 2).get()));
        return made;
    }

    template<typename T> static T *pick(const QList<T *> &list, std::mt19937 &random)
    {
        return list.isEmpty() ? nullptr : list[random() % list.size()];
    }

    // Runs \a action on \a main as the program's action pipeline does: in child contexts of
    // \a main and of the library, saved into them when the run completed, then finished there.
    // \a main itself is left unsaved.
    VKTActionResultPtr run(Platform::ManagedObjectContext &main, const VKTActionPtr &action)
    {
        main.processPendingChanges();
        const auto type = Platform::ManagedObjectContext::ConcurrencyType::MainQueue;
        auto library = VKTManagedObjectContext::make(type);
        library->setParentContext(LibraryTest::unowned(stores.library()));
        VKTModel::setDataURL(library.get(), stores.dataURL());
        auto child = VKTManagedObjectContext::make(type);
        child->setParentContext(LibraryTest::unowned(&main));
        VKTModel::setLibraryManagedObjectContext(child.get(), library);
        VKTActionContext context;
        context.setLibraryContext(library);
        context.setProjectContext(child);
        VKTProgressMonitor monitor;
        VKTActionResultPtr result;
        monitor.performBlock([&] { result = context.performAction(action); });
        const bool completed = result->hasCompleted();
        if (completed) {
            Platform::Error error;
            EXPECT_TRUE(child->save(&error)) << error.debugDescription().toStdString();
            EXPECT_TRUE(library->save(&error)) << error.debugDescription().toStdString();
        }
        context.setLibraryContext(LibraryTest::unowned(stores.library()));
        context.setProjectContext(LibraryTest::unowned(&main));
        context.finishSuccessfully(completed);
        main.processPendingChanges();
        return result;
    }
    // \a what as the log has it, with the run's outcome where it made no change.
    static QString outcome(const QString &what, const VKTActionResultPtr &result)
    {
        if (result->isSuccess())
            return what;
        if (result->isUnchanged())
            return what + u" (unchanged)"_s;
        return what + u" (refused: %1)"_s.arg(result->error().debugDescription());
    }

    // kEditsPerSide random edits of \a context, each made by the action the program runs for
    // it, written to \a log. Names carry the side's
    // letter, so the two sides never choose the same name but for the new codes named from
    // \a sharedNames. Half the codings take their code and
    // quotation of the base from \a shared, which both sides start alike: the two coders then
    // often code the same quotation with the same code, each with a coding of its own.
    void editSide(Platform::ManagedObjectContext &context, const QString &side,
                  std::mt19937 &random, std::mt19937 shared, std::mt19937 sharedNames,
                  QStringList &log)
    {
        auto *projectObject = dynamic_cast<VKTProject *>(Store::findFirst(context, u"Project"_s));
        // In intercoder-agreement mode each side codes as a coder of its own.
        auto *coder = dynamic_cast<VKTUser *>(
            Store::findFirstByAttribute(context, u"User"_s, u"uuidData"_s, oracleUUID(user)));
        if (intercoder) {
            coder = dynamic_cast<VKTUser *>(named(u"User"_s, u"Coder %1"_s.arg(side), &context));
            coder->setValueForKey(u"uuidData"_s, freshUUID());
        }
        for (int edit = 0; edit < kEditsPerSide; ++edit) {
            context.processPendingChanges();
            const QList<Object *> codes = Store::findAll(context, u"Tag"_s);
            const QList<Object *> quotations = Store::findAll(context, u"Quotation"_s);
            const QString label = u"%1%2"_s.arg(side).arg(edit);
            const auto nameOf
                = [](Object *object) { return object->valueForKey(u"name"_s).toString(); };
            const auto numberOf
                = [](Object *object) { return object->valueForKey(u"number"_s).toLongLong(); };
            switch (random() % 15) {
            case 0: {
                // Half the new codes take a name of \a sharedNames, which the other side may
                // give a code of its own too (never twice on one side).
                QString name = u"New %1"_s.arg(label);
                if (random() % 2) {
                    name = u"Shared %1"_s.arg(sharedNames() % 3);
                    for (Object *code : codes) {
                        if (nameOf(code) == name)
                            name = u"New %1"_s.arg(label);
                    }
                }
                log.append(outcome(u"add code %1"_s.arg(name),
                                   run(context,
                                       std::make_shared<VKTCreateTagsAction>(
                                           projectObject, QStringList { name }))));
                break;
            }
            case 1:
                if (auto *code = dynamic_cast<VKTTag *>(pick(codes, random))) {
                    const QString what = u"rename %1 to Renamed %2"_s.arg(nameOf(code), label);
                    log.append(outcome(what,
                                       run(context,
                                           std::make_shared<VKTChangeTagNameAction>(
                                               code, u"Renamed %1"_s.arg(label)))));
                }
                break;
            case 2:
                if (auto *code = dynamic_cast<VKTTag *>(pick(codes, random))) {
                    // Deleting a code may take the quotations it alone was linked with along.
                    const bool orphans = random() % 2;
                    const QString what = u"delete code %1%2"_s.arg(
                        nameOf(code), orphans ? u" and its orphaned quotations"_s : QString());
                    log.append(outcome(what,
                                       run(context,
                                           std::make_shared<VKTDeleteTagsAction>(
                                               QList<VKTTag *> { code },
                                               orphans ? VKTDeleteTagsAction::DeleteOrphans
                                                       : VKTDeleteTagsAction::KeepOrphans))));
                }
                break;
            case 3:
                if (Object *model = pick(quotations, random)) {
                    auto *layer = dynamic_cast<VKTLayer *>(model->toOne(u"layer"_s));
                    const quint64 at = random() % 55;
                    const QString what
                        = u"add quotation at %1 beside quotation %2"_s.arg(at).arg(numberOf(model));
                    log.append(outcome(
                        what,
                        run(context,
                            std::make_shared<VKTCreateQuotationsAction>(
                                layer, QList<VKTLocatorPtr> { textLocator(*table, at, 2) }))));
                }
                break;
            case 4:
                if (auto *q = dynamic_cast<VKTQuotation *>(pick(quotations, random))) {
                    const QString what = u"delete quotation %1"_s.arg(numberOf(q));
                    log.append(outcome(what,
                                       run(context,
                                           std::make_shared<VKTDeleteQuotationsAction>(
                                               QList<VKTQuotation *> { q }))));
                }
                break;
            case 5: {
                Object *code = nullptr;
                Object *q = nullptr;
                if (random() % 2) {
                    code = pick(codes, random);
                    q = pick(quotations, random);
                } else {
                    const QByteArray codeUUID = baseCodes.at(shared() % baseCodes.size());
                    const QByteArray quotationUUID
                        = baseQuotations.at(shared() % baseQuotations.size());
                    code = Store::findFirstByAttribute(context, u"Tag"_s, u"uuidData"_s, codeUUID);
                    q = Store::findFirstByAttribute(context, u"Quotation"_s, u"uuidData"_s,
                                                    quotationUUID);
                }
                if (!code || !q)
                    break;
                const QString what
                    = u"code %1 on quotation %2"_s.arg(nameOf(code)).arg(numberOf(q));
                log.append(outcome(
                    what,
                    run(context,
                        std::make_shared<VKTLinkTagsToQuotationsAction>(
                            QList<VKTTag *> { dynamic_cast<VKTTag *>(code) },
                            QList<VKTQuotation *> { dynamic_cast<VKTQuotation *>(q) }, coder))));
                break;
            }
            case 6:
                if (auto *coding = dynamic_cast<VKTLink *>(
                        pick(Store::findAll(context, u"TagQuotationLink"_s), random))) {
                    const QString what
                        = u"uncode %1 from quotation %2"_s.arg(nameOf(coding->toOne(u"source"_s)))
                              .arg(numberOf(coding->toOne(u"target"_s)));
                    log.append(outcome(what,
                                       run(context,
                                           std::make_shared<VKTUnlinkTagsFromQuotationsAction>(
                                               QList<VKTLink *> { coding }))));
                }
                break;
            case 7:
                if (auto *memo
                    = dynamic_cast<VKTMemo *>(pick(Store::findAll(context, u"Memo"_s), random))) {
                    const QString what = u"memo %1 text %2"_s.arg(nameOf(memo), label);
                    log.append(outcome(
                        what,
                        run(context,
                            std::make_shared<VKTUpdateMemoAction>(
                                memo, u"<p>Text %1</p>"_s.arg(label), u"Text %1"_s.arg(label)))));
                }
                break;
            case 8:
                if (Object *code = pick(codes, random)) {
                    const QString what = u"comment %1"_s.arg(nameOf(code));
                    log.append(outcome(what,
                                       run(context,
                                           std::make_shared<VKTCreateCommentAction>(
                                               code, u"<p>Note %1</p>"_s.arg(label), QString(),
                                               u"Note %1"_s.arg(label), projectObject))));
                }
                break;
            case 9: {
                auto *group = dynamic_cast<VKTEntityGroup *>(
                    pick(Store::findAll(context, u"EntityGroup"_s), random));
                auto *code = dynamic_cast<VKTTag *>(pick(codes, random));
                if (!group || !code)
                    break;
                if (group->toMany(u"includedTags"_s).contains(code)) {
                    const QString what = u"remove %1 from %2"_s.arg(nameOf(code), nameOf(group));
                    log.append(outcome(what,
                                       run(context,
                                           std::make_shared<VKTRemoveTagsFromGroupAction>(
                                               QList<VKTTag *> { code }, group))));
                } else {
                    const QString what = u"add %1 to %2"_s.arg(nameOf(code), nameOf(group));
                    log.append(outcome(what,
                                       run(context,
                                           std::make_shared<VKTAddTagsToGroupAction>(
                                               QList<VKTTag *> { code }, group))));
                }
                break;
            }
            case 10:
                if (auto *moved = dynamic_cast<VKTNode *>(
                        pick(Store::findAll(context, u"TagNode"_s), random))) {
                    VKTNodeLayoutAttributes frame = VKTNodeView::layoutAttributes(*moved);
                    frame.x = 1000 + edit;
                    frame.positionedManually = true;
                    const QString what
                        = u"move node of %1"_s.arg(nameOf(moved->toOne(u"representedEntity"_s)));
                    log.append(outcome(
                        what,
                        run(context,
                            std::make_shared<VKTChangeNetworkNodesAction>(
                                QList<VKTNode *> { moved },
                                QList<QVariant> {
                                    VKTNodeLayoutAttributesBoxing::valueWithNodeLayoutAttributes(
                                        frame) }))));
                }
                break;
            case 11:
                // The colour action belongs to the widget side; the edit is made as it makes it:
                // an existing colour or one made for the code.
                if (Object *code = pick(codes, random)) {
                    Object *color = pick(Store::findAll(context, u"Color"_s), random);
                    if (random() % 2 || !color) {
                        color = make(u"Color"_s, &context);
                        color->setValueForKey(u"name"_s, u"Color %1"_s.arg(label));
                    }
                    log.append(u"recolour %1 %2"_s.arg(nameOf(code), nameOf(color)));
                    code->setToOne(u"color"_s, color);
                }
                break;
            case 12:
                if (auto *relation = dynamic_cast<VKTRelation *>(
                        pick(Store::findAll(context, u"Relation"_s), random))) {
                    const QString what
                        = u"rename relation %1 to Relation %2"_s.arg(nameOf(relation), label);
                    log.append(outcome(
                        what,
                        run(context,
                            std::make_shared<VKTChangeRelationNameAction>(
                                QList<VKTRelation *> { relation }, u"Relation %1"_s.arg(label)))));
                }
                break;
            case 13:
                if (auto *changed
                    = dynamic_cast<VKTWord *>(pick(Store::findAll(context, u"Word"_s), random))) {
                    const QString text = changed->valueForKey(u"text"_s).toString();
                    if (random() % 2) {
                        const QString what = u"word %1 to word%2"_s.arg(text, label);
                        log.append(outcome(what,
                                           run(context,
                                               std::make_shared<VKTChangeWordTextAction>(
                                                   changed, u"word%1"_s.arg(label)))));
                    } else {
                        const QString what = u"toggle word %1"_s.arg(text);
                        log.append(outcome(
                            what,
                            run(context,
                                std::make_shared<VKTChangeWordEnabledAction>(
                                    changed, !changed->valueForKey(u"enabled"_s).toBool()))));
                    }
                }
                break;
            case 14: {
                // Refused where the side has an entry at that character already.
                auto *transcript
                    = dynamic_cast<VKTSynchroList *>(Store::findFirst(context, u"SynchroList"_s));
                const int at = int(random() % kEntries) * kEntrySpacing + (side == u"T"_s ? 4 : 7);
                const QString what = u"entry at %1"_s.arg(at);
                log.append(outcome(what,
                                   run(context,
                                       std::make_shared<VKTCreateSynchroListEntryAction>(
                                           transcript, textLocator(*table, quint64(at), 2),
                                           textLocator(*table, quint64(at) + 1, 2)))));
                break;
            }
            }
        }
        context.processPendingChanges();
    }

    void expectInvariants()
    {
        Platform::ManagedObjectContext &context = *stores.project();
        QStringList entities = VKTMergeProjectAction::kindOrder();
        entities += { u"Layer"_s, u"Medium"_s, u"MediumMetadatum"_s, u"Comment"_s };
        for (const QString &entity : std::as_const(entities)) {
            QSet<QByteArray> seen;
            for (Object *object : Store::findAll(context, entity)) {
                if (!object->entity().hasAttribute(u"uuidData"_s))
                    continue;
                const QByteArray uuid = oracleUUID(object);
                EXPECT_FALSE(uuid.isEmpty() || seen.contains(uuid))
                    << "UUID shared in " << entity.toStdString();
                seen.insert(uuid);
            }
        }
        QSet<qint64> documentNumbers;
        for (Object *document : Store::findAll(context, u"Document"_s)) {
            const qint64 number = document->valueForKey(u"number"_s).toLongLong();
            EXPECT_FALSE(documentNumbers.contains(number)) << "document number " << number;
            documentNumbers.insert(number);
        }
        for (Object *layer : Store::findAll(context, u"Layer"_s)) {
            QSet<qint64> numbers;
            for (Object *q : layer->toMany(u"quotations"_s)) {
                const qint64 number = q->valueForKey(u"number"_s).toLongLong();
                EXPECT_FALSE(numbers.contains(number)) << "quotation number " << number;
                numbers.insert(number);
            }
        }
        for (const QString &entity : { u"Tag"_s, u"Memo"_s, u"Network"_s, u"EntityGroup"_s,
                                       u"Relation"_s, u"SynchroList"_s }) {
            // Relations bear a name once per relation type (the built-in ones share names
            // across types).
            QSet<QString> names;
            for (Object *object : Store::findAll(context, entity)) {
                QString name = object->valueForKey(u"name"_s).toString();
                if (entity == u"Relation"_s)
                    name += u" / type "_s
                        + QString::number(object->valueForKey(u"relationType"_s).toLongLong());
                EXPECT_FALSE(names.contains(name))
                    << entity.toStdString() << " name twice: " << name.toStdString();
                names.insert(name);
            }
        }
        for (const QString &entity : { u"TagTagLink"_s, u"MemoMemoLink"_s, u"MemoQuotationLink"_s,
                                       u"MemoTagLink"_s, u"QuotationQuotationLink"_s }) {
            for (Object *link : Store::findAll(context, entity))
                EXPECT_TRUE(link->toOne(u"source"_s) && link->toOne(u"target"_s))
                    << "a link without its ends in " << entity.toStdString();
        }
        for (Object *transcript : Store::findAll(context, u"SynchroList"_s)) {
            QList<std::pair<qint64, qint64>> positions;
            for (Object *made : transcript->toMany(u"entries"_s))
                positions.append({ oracleCharacter(made->valueForKey(u"locator1"_s)),
                                   oracleCharacter(made->valueForKey(u"locator2"_s)) });
            std::sort(positions.begin(), positions.end());
            for (qsizetype i = 1; i < positions.size(); ++i)
                EXPECT_TRUE(positions[i - 1].first < positions[i].first
                            && positions[i - 1].second < positions[i].second)
                    << "transcript entries out of order at " << positions[i].first;
        }
        QSet<QByteArray> ends;
        for (Object *coding : Store::findAll(context, u"TagQuotationLink"_s)) {
            EXPECT_TRUE(coding->toOne(u"source"_s) && coding->toOne(u"target"_s))
                << "a coding without its ends";
            const QByteArray key = oracleCoding(coding, intercoder);
            EXPECT_FALSE(ends.contains(key)) << "a coding twice";
            ends.insert(key);
        }
    }

    QString html;
    std::shared_ptr<VKTHTMLLookupTable> table;
    QList<QByteArray> baseCodes, baseQuotations;
    // Both projects in intercoder-agreement mode: codings pair by their coder too.
    bool intercoder = false;
};

TEST_P(MergeOracle, TheMergeIsWhatBothSidesSay)
{
    const auto [seed, strategy] = GetParam();
    const bool take = strategy == VKTMergeStrategyTakeSource;
    std::mt19937 random(seed);
    intercoder = seed % 4 >= 2;
    generateBase(random);
    copyToSource();
    QStringList targetLog, sourceLog;
    std::mt19937 targetRandom(seed * 2 + 1), sourceRandom(seed * 2 + 2);
    const std::mt19937 shared(seed * 2 + 3), sharedNames(seed * 2 + 4);
    editSide(*stores.project(), u"T"_s, targetRandom, shared, sharedNames, targetLog);
    editSide(*source, u"S"_s, sourceRandom, shared, sharedNames, sourceLog);
    const QString trace = u"seed %1%2\nopen project: %3\ncopy: %4"_s.arg(seed)
                              .arg(intercoder ? u" (intercoder agreement)"_s : QString())
                              .arg(targetLog.join(u"; "_s), sourceLog.join(u"; "_s));
    SCOPED_TRACE(trace.toStdString());
    const SideState target = oracleSide(*stores.project(), intercoder);
    const SideState copy = oracleSide(*source, intercoder);

    // Odd seeds merge into the open project as saved, as one undo step that is undone at the
    // end; even ones into its unsaved edits.
    const bool undoes = seed % 2 == 1;
    Platform::Error error;
    QMap<QString, QStringList> rowsBefore;
    Platform::UndoManager undo;
    const auto detachUndo = qScopeGuard([this] { stores.project()->setUndoManager(nullptr); });
    if (undoes) {
        ASSERT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();
        rowsBefore = storeRows(stores.projectStorePath());
        stores.project()->setUndoManager(&undo);
        undo.beginUndoGrouping();
    }
    ASSERT_TRUE(compare()->isSuccess());
    const VKTActionResultPtr result = action->mergeChanges(strategy);
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    if (undoes) {
        stores.project()->processPendingChanges();
        undo.endUndoGrouping();
        stores.project()->setUndoManager(nullptr);
    }
    ASSERT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();
    const SideState merged = oracleSide(*stores.project(), intercoder);

    // Codes: the open project's all there; the copy's others exactly once (by UUID: none of
    // them clashes); names as the strategy gives them. A code only the copy holds whose name
    // the open project's codes already hold is called "Name (2)", or the next number free.
    QMap<QByteArray, QString> codes = target.codes;
    for (auto it = copy.codes.cbegin(); it != copy.codes.cend(); ++it) {
        if (codes.contains(it.key()) && take)
            codes.insert(it.key(), it.value());
    }
    QSet<QString> names;
    for (const QString &name : std::as_const(codes))
        names.insert(name.toCaseFolded());
    for (auto it = copy.codes.cbegin(); it != copy.codes.cend(); ++it) {
        if (codes.contains(it.key()))
            continue;
        QString name = it.value();
        for (int n = 2; names.contains(name.toCaseFolded()); ++n)
            name = u"%1 (%2)"_s.arg(it.value()).arg(n);
        names.insert(name.toCaseFolded());
        codes.insert(it.key(), name);
    }
    EXPECT_EQ(merged.codes, codes);
    EXPECT_EQ(merged.quotations, target.quotations | copy.quotations);
    EXPECT_EQ(merged.codings, target.codings | copy.codings);
    QMap<QByteArray, QByteArray> memoTexts = target.memoTexts;
    if (take) {
        for (auto it = copy.memoTexts.cbegin(); it != copy.memoTexts.cend(); ++it)
            memoTexts.insert(it.key(), it.value());
    }
    EXPECT_EQ(merged.memoTexts, memoTexts);
    QMap<QByteArray, QSet<QByteArray>> members = target.members;
    for (auto it = copy.members.cbegin(); it != copy.members.cend(); ++it)
        members[it.key()] |= it.value();
    EXPECT_EQ(merged.members, members);
    QMap<QByteArray, QSet<QByteArray>> comments = target.comments;
    for (auto it = copy.comments.cbegin(); it != copy.comments.cend(); ++it)
        comments[it.key()] |= it.value();
    EXPECT_EQ(merged.comments, comments);
    QMap<QByteArray, double> frames = target.nodeFrames;
    for (auto it = copy.nodeFrames.cbegin(); it != copy.nodeFrames.cend(); ++it) {
        if (!frames.contains(it.key()) || take)
            frames.insert(it.key(), it.value());
    }
    EXPECT_EQ(merged.nodeFrames, frames);
    // The codes' colours, the relations' names and the words as the codes' names are: the open
    // project's, the copy's where taken over and for what only the copy holds.
    const auto byStrategy
        = [take](QMap<QByteArray, QString> expected, const QMap<QByteArray, QString> &fromCopy,
                 const QMap<QByteArray, QString> &pairedIn) {
              for (auto it = fromCopy.cbegin(); it != fromCopy.cend(); ++it) {
                  if (!pairedIn.contains(it.key()) || take)
                      expected.insert(it.key(), it.value());
              }
              return expected;
          };
    EXPECT_EQ(merged.codeColors, byStrategy(target.codeColors, copy.codeColors, target.codes));
    EXPECT_EQ(merged.relations, byStrategy(target.relations, copy.relations, target.relations));
    EXPECT_EQ(merged.words, byStrategy(target.words, copy.words, target.words));
    EXPECT_EQ(merged.codeLinks, target.codeLinks | copy.codeLinks);
    EXPECT_EQ(merged.entries, target.entries | copy.entries);
    expectInvariants();

    // The saved store: sound to SQLite, and read again it holds what the merge left.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(stores.projectStorePath()).constData(), &db,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt *check = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close(db);
    const auto reopened = ModelKitTest::openStore(VKTProjectModel::currentManagedObjectModel(),
                                                  stores.projectStorePath(), coordinators);
    ASSERT_TRUE(reopened);
    const SideState stored = oracleSide(*reopened, intercoder);
    EXPECT_EQ(stored.codes, merged.codes);
    EXPECT_EQ(stored.quotations, merged.quotations);
    EXPECT_EQ(stored.codings, merged.codings);
    EXPECT_EQ(stored.memoTexts, merged.memoTexts);
    EXPECT_EQ(stored.members, merged.members);
    EXPECT_EQ(stored.comments, merged.comments);
    EXPECT_EQ(stored.nodeFrames, merged.nodeFrames);
    EXPECT_EQ(stored.codeColors, merged.codeColors);
    EXPECT_EQ(stored.relations, merged.relations);
    EXPECT_EQ(stored.codeLinks, merged.codeLinks);
    EXPECT_EQ(stored.words, merged.words);
    EXPECT_EQ(stored.entries, merged.entries);

    // The same copy again, keeping the open project's values: nothing left to do.
    ASSERT_TRUE(compare()->isSuccess());
    const VKTActionResultPtr again = action->mergeChanges(VKTMergeStrategyKeepTarget);
    ASSERT_TRUE(again->isSuccess()) << again->error().debugDescription().toStdString();
    stores.project()->processPendingChanges();
    EXPECT_FALSE(stores.project()->hasChanges()) << "a second merge changed the project";
    EXPECT_TRUE(action->performedChanges().isEmpty()) << "a second merge applied changes";

    // Undone, the merge leaves every row of the open project as it was.
    if (undoes) {
        stores.project()->setUndoManager(&undo);
        ASSERT_TRUE(undo.canUndo());
        undo.undo();
        stores.project()->setUndoManager(nullptr);
        ASSERT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();
        const QMap<QString, QStringList> rowsAfter = storeRows(stores.projectStorePath());
        EXPECT_EQ(rowsAfter.keys(), rowsBefore.keys());
        for (auto it = rowsBefore.cbegin(); it != rowsBefore.cend(); ++it)
            EXPECT_EQ(rowsAfter.value(it.key()), it.value()) << "table " << it.key().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, MergeOracle,
                         ::testing::Combine(::testing::Range(0, kSeeds),
                                            ::testing::Values(VKTMergeStrategyKeepTarget,
                                                              VKTMergeStrategyTakeSource)));

} // namespace
