// The coefficient view: made before the results it follows them; made after them (a document
// expanded later) it shows them at once; discarding them shows "No coefficient calculated"
// again; without a domain it shows the aggregated domain's.

#include "../Agreement/AgreementSessionFixture.h"

#include "AgreementUI/General/VKTAgreementAddEntitiesViewController.h"
#include "AgreementUI/General/VKTAgreementAddSemanticDomainViewController.h"
#include "AgreementUI/General/VKTAgreementCoefficientViewController.h"

#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

using AgreementTest::AgreementSession;

class CoefficientView : public AgreementSession
{
protected:
    static QString shown(VKTAgreementCoefficientViewController &view)
    {
        auto *label = view.view()->findChild<QLabel *>(u"coefficientLabel"_s);
        EXPECT_EQ(label ? label->text() : QString(), view.text());
        return view.text();
    }
};

} // namespace

TEST_F(CoefficientView, ShowsTheCurrentCoefficientWheneverItIsMade)
{
    VKTDocument *first = codedText(1, 20);
    save();
    VKTAgreementSession session(project, runner);
    session.addUsers({ coders[0], coders[1] });
    session.addDocuments({ first });
    session.addSemanticDomains({ domainOf({ tags[0], tags[1] }) });
    runner->release();
    const QString document = VKTDocumentIdentifier(first);
    const VKTSemanticDomainPointer domain = session.semanticDomains().first();

    VKTAgreementCoefficientViewController before(&session, domain, document);
    EXPECT_EQ(shown(before), u"No coefficient calculated"_s);
    session.setCoefficientType(VKTAgreementCoefficientTypeHolstiIndex);
    session.calculateCoefficientsResult();
    runner->release();
    ASSERT_TRUE(session.coefficientsResult());
    const QString expected = VKTAgreementCoefficientToStringTransformer::transformedValue(
        session.coefficientsResult()->coefficients.value(*domain, document).get());
    EXPECT_TRUE(expected.startsWith(u"Holsti Index: "_s)) << expected.toStdString();
    EXPECT_EQ(shown(before), expected);

    // Made after the results: it reads them at once.
    VKTAgreementCoefficientViewController after(&session, domain, document);
    EXPECT_EQ(shown(after), expected);
    VKTAgreementCoefficientViewController aggregated(&session, nullptr, document);
    EXPECT_TRUE(aggregated.text().startsWith(u"Holsti Index: "_s))
        << aggregated.text().toStdString();

    session.discardCoefficientsResult();
    EXPECT_EQ(shown(before), u"No coefficient calculated"_s);
    EXPECT_EQ(shown(after), u"No coefficient calculated"_s);
}

// The add-domain bar of the item over all documents: its coefficient is the aggregated domain's
// of each moment, also after a domain edit rebuilt the aggregated domain; its button is enabled
// while codes are in no domain and adds an empty domain.
TEST_F(CoefficientView, TheAddDomainBarFollowsTheAggregatedDomainOfEachMoment)
{
    VKTDocument *first = codedText(1, 20);
    VKTDocument *second = codedText(2, 10);
    save();
    VKTAgreementSession session(project, runner);
    session.addUsers({ coders[0], coders[1] });
    session.addDocuments({ first, second });
    session.addSemanticDomains({ domainOf({ tags[0] }) });
    runner->release();
    session.setCoefficientType(VKTAgreementCoefficientTypeHolstiIndex);
    session.calculateCoefficientsResult();
    runner->release();

    VKTAgreementAddSemanticDomainContainerViewController bar(&session,
                                                             VKTAggregatedDocumentIdentifier);
    bar.view();
    ASSERT_TRUE(bar.coefficientViewController());
    EXPECT_TRUE(bar.coefficientViewController()->text().startsWith(u"Holsti Index: "_s));
    QPushButton *button = bar.addDomainViewController()->button();
    EXPECT_TRUE(button->isEnabled()) << "B is in no domain";

    // The domain gets B: the aggregated domain is made anew, the continua and coefficients too.
    session.semanticDomains().first()->addTags({ tags[1] });
    runner->release();
    EXPECT_EQ(bar.coefficientViewController()->text(), u"No coefficient calculated"_s);
    session.calculateCoefficientsResult();
    runner->release();
    EXPECT_TRUE(bar.coefficientViewController()->text().startsWith(u"Holsti Index: "_s))
        << bar.coefficientViewController()->text().toStdString();
    EXPECT_FALSE(button->isEnabled()) << "every code is in a domain";

    session.semanticDomains().first()->removeTags({ tags[1] });
    runner->release();
    ASSERT_TRUE(button->isEnabled());
    button->click();
    EXPECT_EQ(session.semanticDomains().size(), 2);
    EXPECT_TRUE(session.semanticDomains().last()->tagIDs().isEmpty());
}

// The add-codes bar of a domain item: the domain's coefficient for the item's document, and an
// add button for the codes in no domain that adds to this domain.
TEST_F(CoefficientView, TheAddCodesBarShowsItsDomainsCoefficient)
{
    VKTDocument *first = codedText(1, 20);
    save();
    VKTAgreementSession session(project, runner);
    session.addUsers({ coders[0], coders[1] });
    session.addDocuments({ first });
    session.addSemanticDomains({ domainOf({ tags[0] }) });
    runner->release();
    session.setCoefficientType(VKTAgreementCoefficientTypeSimplePercentAgreement);
    session.calculateCoefficientsResult();
    runner->release();
    const VKTSemanticDomainPointer domain = session.semanticDomains().first();

    VKTAgreementAddTagsContainerViewController bar(&session, domain, VKTDocumentIdentifier(first));
    bar.view();
    EXPECT_EQ(bar.coefficientViewController()->text(),
              VKTAgreementCoefficientToStringTransformer::transformedValue(
                  session.coefficientsResult()
                      ->coefficients.value(*domain, VKTDocumentIdentifier(first))
                      .get()));
    EXPECT_TRUE(
        bar.coefficientViewController()->text().startsWith(u"Simple Percent Agreement: "_s));
    ASSERT_TRUE(bar.addTagsViewController());
    EXPECT_EQ(bar.addTagsViewController()->domain(), domain);
    EXPECT_TRUE(bar.addTagsViewController()->button()->isEnabled()) << "B is in no domain";
}

// The views hold the session weakly: views that go after it (the window's children outlive its
// members) neither read it nor unregister from it.
TEST_F(CoefficientView, ViewsThatOutliveTheSessionLetItGo)
{
    auto session = std::make_unique<VKTAgreementSession>(project, runner);
    auto view = std::make_unique<VKTAgreementCoefficientViewController>(
        session.get(), nullptr, VKTAggregatedDocumentIdentifier);
    auto bar = std::make_unique<VKTAgreementAddSemanticDomainContainerViewController>(
        session.get(), VKTAggregatedDocumentIdentifier);
    bar->view();
    ASSERT_EQ(view->session(), session.get());
    session.reset();
    EXPECT_EQ(view->session(), nullptr);
    EXPECT_EQ(bar->addDomainViewController()->session(), nullptr);
    view.reset();
    bar.reset();
}
