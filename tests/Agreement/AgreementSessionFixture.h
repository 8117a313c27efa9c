#pragma once

// The agreement session over real stores, with a runner that holds each run until the test lets
// it go (in a private child of the main context, its own progress monitor current): two coders,
// codes A and B, and text documents coded by them.

#include "Agreement/VKTAgreementSession.h"

#include "../Library/ContentActionFixture.h"

#include "Common/VKTProgressMonitor.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/VKTManagedObjectContext.h"

#include <optional>

namespace AgreementTest {

using namespace Qt::StringLiterals;

class HeldRunner : public VKTAgreementSessionRunner
{
public:
    explicit HeldRunner(Platform::ManagedObjectContext *main)
        : m_main(main)
    { }
    void start(const QString &name, Work work, std::function<void()> completion,
               Callbacks callbacks) override
    {
        cancel();
        names.append(name);
        if (callbacks.onStart)
            callbacks.onStart();
        m_run = Run { std::move(work), std::move(completion), std::move(callbacks) };
    }
    void cancel() override
    {
        if (!m_run)
            return;
        ++cancelled;
        if (m_run->callbacks.onFinish)
            m_run->callbacks.onFinish();
        m_cancelledWork = std::move(m_run->work);
        m_run.reset();
    }
    bool holdsRun() const { return m_run.has_value(); }
    // Runs the held work in a child context and delivers it; answers the progress units begun.
    quint64 release()
    {
        if (!m_run)
            return 0;
        Run run = std::move(*m_run);
        m_run.reset();
        auto child = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
        child->setParentContext(LibraryTest::unowned(m_main));
        VKTProgressMonitor monitor;
        child->performAndWait([&]() { monitor.performBlock([&]() { run.work(*child); }); });
        if (run.callbacks.onFinish)
            run.callbacks.onFinish();
        run.completion();
        return 0;
    }
    // The work of the run cancelled last, as a worker may still be running it after the
    // cancellation; its completion never comes.
    void runCancelledWork()
    {
        if (!m_cancelledWork)
            return;
        auto child = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
        child->setParentContext(LibraryTest::unowned(m_main));
        VKTProgressMonitor monitor;
        child->performAndWait([&]() { monitor.performBlock([&]() { m_cancelledWork(*child); }); });
    }
    QStringList names;
    int cancelled = 0;

private:
    struct Run
    {
        Work work;
        std::function<void()> completion;
        Callbacks callbacks;
    };
    Platform::ManagedObjectContext *m_main;
    std::optional<Run> m_run;
    Work m_cancelledWork;
};

class AgreementSession : public LibraryTest::ContentActionFixture
{
protected:
    void SetUp() override
    {
        LibraryTest::ContentActionFixture::SetUp();
        user->setProject(project);
        for (const QString &name : { u"Ann"_s, u"Bob"_s }) {
            auto *coder = VKTUser::insertInManagedObjectContext(stores.project());
            coder->setName(name);
            coder->setProject(project);
            coders.append(coder);
        }
        for (const QString &name : { u"A"_s, u"B"_s }) {
            auto *tag = VKTTag::insertInManagedObjectContext(stores.project());
            tag->setName(name);
            tag->setProject(project);
            tags.append(tag);
        }
        stores.project()->processPendingChanges();
        runner = std::make_shared<HeldRunner>(stores.project());
    }
    // A text document of \a characters letters numbered \a number, coded A on [0, 5) by both
    // coders and B on [5, 10) by the first.
    VKTDocument *codedText(quint64 number, int characters)
    {
        const QString html
            = u"<html><body><p id=\"1\">%1</p></body></html>"_s.arg(QString(characters, u'x'));
        VKTDocument *document = textDocument(html);
        document->setNumberValue(number);
        const auto table = tableFor(html);
        VKTQuotation *first = quotation(document, *textLocator(*table, 0, 5));
        VKTQuotation *second = quotation(document, *textLocator(*table, 5, 5));
        code(tags[0], first, coders[0]);
        code(tags[0], first, coders[1]);
        code(tags[1], second, coders[0]);
        stores.project()->processPendingChanges();
        return document;
    }
    VKTTagQuotationLink *code(VKTTag *tag, VKTQuotation *target, VKTUser *creator)
    {
        auto *link = VKTTagQuotationLink::insertInManagedObjectContext(stores.project());
        link->setSource(tag);
        link->setTarget(target);
        link->setCreatingUser(creator);
        return link;
    }
    void save()
    {
        Platform::Error error;
        ASSERT_TRUE(stores.project()->save(&error)) << qPrintable(error.localizedDescription());
    }
    VKTSemanticDomainPointer domainOf(const QList<VKTTag *> &codes)
    {
        auto domain = VKTSemanticDomain::make();
        domain->addTags(codes);
        return domain;
    }
    // Both coders, \a documents and one domain of \a codes in \a session, its continua built,
    // then the coefficient of \a type computed on them unless it is 0.
    void analyse(VKTAgreementSession &session, const QList<VKTDocument *> &documents,
                 const QList<VKTTag *> &codes, quint64 type = 0)
    {
        session.addUsers({ coders[0], coders[1] });
        session.addDocuments(documents);
        session.addSemanticDomains({ domainOf(codes) });
        runner->release();
        ASSERT_TRUE(session.continuaResult());
        if (!type)
            return;
        session.setCoefficientType(type);
        session.calculateCoefficientsResult();
        runner->release();
        ASSERT_TRUE(session.coefficientsResult());
    }

    QList<VKTUser *> coders;
    QList<VKTTag *> tags;
    std::shared_ptr<HeldRunner> runner;
};

} // namespace AgreementTest
