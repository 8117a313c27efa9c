#pragma once

// The window suites' fixture: a saved project opened with its windowed controller, documents
// whose texts and quotations whose ranges the fixture records itself (by document name and
// quotation number, which the worker's context reads as well) and hands to the count, codings,
// groups and stored word lists, all made in the project's main context.

#include "../ProjectController/ProjectControllerFixture.h"

#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTWord.h"
#include "ModelKit/Model/VKTWordList.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Application.h"
#include "Platform/Foundation/MutableSetProxy.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Query/VKTQueryModelHooks.h"
#include "WordFrequencies/VKTWordFrequenciesResult.h"

#include "TestSupport/TavrelTest.h"

#include <QHash>

#include <memory>

namespace WordFrequenciesUITest {

using namespace Qt::StringLiterals;

class Beeps : public Platform::BeepSink
{
public:
    Beeps() { Platform::Application::shared().setBeepSink(this); }
    ~Beeps() override { Platform::Application::shared().setBeepSink(nullptr); }
    void beep() override { ++count; }
    int count = 0;
};

class WindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VKTPresentationModelHooks::install();
        VKTQueryModelHooks::install();
        VKTWindowedProjectController::install();
        fixture.makeSavedProject(0, u"Words"_s);
        VKTModel::setDataURL(fixture.library->managedObjectContext().get(), fixture.dataURL());
        controller = fixture.open(VKTProjectControllerOptionSkipPassword);
        ASSERT_NE(controller, nullptr);
        windowed = VKTWindowedProjectController::from(controller.get());
        ASSERT_NE(windowed, nullptr);
        context = controller->managedObjectContext();
    }
    void TearDown() override
    {
        if (controller && !controller->isClosed())
            controller->closeImmediately();
        TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(30));
        VKTProjectController::setMaker({});
    }

    // Changes of the main context, as one step of the user.
    template<class F> void change(F &&body)
    {
        context->performAndWait([&] {
            body();
            context->processPendingChanges();
        });
    }

    VKTDocument *document(const QString &text)
    {
        VKTDocument *made = nullptr;
        change([&] {
            made = VKTDocument::insertInManagedObjectContext(context.get());
            made->setNumberValue(quint64(++m_documents));
            made->setName(u"Document %1"_s.arg(m_documents));
            auto *layer = VKTLayer::insertInManagedObjectContext(context.get());
            layer->setDocument(made);
            m_layers.insert(made, layer);
        });
        m_texts->insert(made->name(), text);
        return made;
    }

    VKTQuotation *quote(VKTDocument *document, qint64 location, qint64 length)
    {
        VKTQuotation *made = nullptr;
        change([&] {
            made = VKTQuotation::insertInManagedObjectContext(context.get());
            made->setLayer(m_layers.value(document));
            made->setNumberValue(quint64(++m_quotations));
        });
        m_ranges->insert(made->numberValue(), Platform::Range { location, length });
        return made;
    }

    VKTTag *tag(const QString &name, const QList<VKTQuotation *> &quotations = {})
    {
        VKTTag *made = nullptr;
        change([&] {
            made = VKTTag::insertInManagedObjectContext(context.get());
            made->setName(name);
            for (VKTQuotation *quotation : quotations) {
                Platform::ManagedObject *link
                    = context->insertNewObject(VKTEntityNameFromLinkType(VKTLinkTypeTagQuotation));
                link->setToOne(u"source"_s, made);
                link->setToOne(u"target"_s, quotation);
            }
        });
        return made;
    }

    VKTEntityGroup *documentGroup(const QList<VKTDocument *> &documents)
    {
        VKTEntityGroup *made = nullptr;
        change([&] {
            made = VKTEntityGroup::insertInManagedObjectContext(context.get());
            made->setItemEntityTypeValue(VKTEntityTypeDocument);
            made->setName(u"Documents"_s);
            for (VKTDocument *each : documents)
                made->includedDocumentsSet().add(each);
        });
        return made;
    }

    VKTWordList *wordList(const QString &name, VKTWordListType type, const QStringList &texts = {})
    {
        VKTWordList *made = nullptr;
        change([&] {
            made = VKTWordList::insertInManagedObjectContext(context.get());
            made->setName(name);
            made->setTypeValue(type);
            for (const QString &text : texts) {
                auto *word = VKTWord::insertInManagedObjectContext(context.get());
                word->setText(text);
                word->setEnabledValue(true);
                word->setWordList(made);
            }
        });
        return made;
    }

    // The recorded texts and ranges as the count's text source.
    VKTWordFrequenciesSettings settings() const
    {
        VKTWordFrequenciesSettings settings;
        const auto texts = m_texts;
        const auto ranges = m_ranges;
        settings.texts.textOfDocument = [texts](VKTDocument *document) -> std::optional<QString> {
            const auto found = texts->constFind(document->name());
            return found == texts->cend() ? std::nullopt : std::optional<QString>(*found);
        };
        settings.texts.indexesOfQuotation
            = [texts, ranges](VKTDocument *document,
                              VKTQuotation *quotation) -> std::optional<Platform::IndexSet> {
            const auto range = ranges->constFind(quotation->numberValue());
            if (range == ranges->cend())
                return std::nullopt;
            const qint64 length = texts->value(document->name()).size();
            const qint64 start = std::clamp<qint64>(range->location, 0, length);
            const qint64 end = std::clamp<qint64>(range->location + range->length, start, length);
            return Platform::IndexSet(Platform::Range { start, end - start });
        };
        return settings;
    }

    // A count of \a entities in the main context, as the window's worker makes it.
    std::shared_ptr<const VKTWordFrequenciesResult> count(const QList<VKTEntity *> &entities,
                                                          bool ignoreCase = false)
    {
        std::shared_ptr<const VKTWordFrequenciesResult> result;
        context->performAndWait([&] {
            result = VKTWordFrequenciesResult::makeWithEntities(entities, {}, ignoreCase, nullptr,
                                                                nullptr, context.get(), settings());
        });
        return result;
    }

    ProjectControllerTest::ProjectControllerFixture fixture;
    std::shared_ptr<VKTProjectController> controller;
    VKTWindowedProjectController *windowed = nullptr;
    std::shared_ptr<VKTManagedObjectContext> context;
    // Shared with the counts' text sources, which read them on the worker's thread after the
    // fixture wrote them.
    std::shared_ptr<QHash<QString, QString>> m_texts = std::make_shared<QHash<QString, QString>>();
    std::shared_ptr<QHash<quint64, Platform::Range>> m_ranges
        = std::make_shared<QHash<quint64, Platform::Range>>();
    QHash<VKTDocument *, VKTLayer *> m_layers;
    int m_documents = 0;
    int m_quotations = 0;
};

} // namespace WordFrequenciesUITest
