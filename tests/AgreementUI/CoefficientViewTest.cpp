// The coefficient view: made before the results it follows them; made after them (a document
// expanded later) it shows them at once; discarding them shows "No coefficient calculated"
// again; without a domain it shows the aggregated domain's.

#include "../Agreement/AgreementSessionFixture.h"

#include "AgreementUI/General/VKTAgreementCoefficientViewController.h"

#include <QLabel>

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
