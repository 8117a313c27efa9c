// Documents: the numbered name with figure-space padding (short and long numbers), the icon by
// kind and comment state, the renderer type in words, loadability (text by its content type,
// the other kinds by their renderer type alone, even without a medium), the content type without
// medium, groups as text, and the attributed name without a name. The renderer type reads through
// the transformer the application registers at start (a stand-in registered per test).

#include "../Query/QueryContextFixture.h"

#include "Common/VKTInterfaceColor.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "Presentation/VKTDocument+VKTView.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "Query/VKTQueryModelHooks.h"
#include "ValueTransformerStubs.h"

using namespace Qt::StringLiterals;

namespace {

// A fresh fixture is built for each test, so the transformer member is registered before SetUp
// runs and goes away again with the fixture. DocumentKinds derives from this class and gets the
// same context, hooks and transformer for its table of cases.
class DocumentPresentation : public QueryTest::QueryContextFixture
{
protected:
    void SetUp() override
    {
        // Both sets of hooks are installed before the base SetUp, so they are already in place
        // while it runs and when a test inserts its first object.
        VKTQueryModelHooks::install();
        VKTPresentationModelHooks::install();
        QueryContextFixture::SetUp();
    }

    // Inserts a document into the project's context and leaves it without a medium, which the
    // loadability and content type checks rely on. Name and renderer type may be null strings; two
    // tests pass them so.
    VKTDocument *document(quint64 number, const QString &name, const QString &rendererType)
    {
        auto *document = VKTDocument::insertInManagedObjectContext(project());
        document->setNumberValue(number);
        document->setName(name);
        document->setRendererType(rendererType);
        return document;
    }

    PresentationTest::ScopedValueTransformer words {
        u"VKTRendererTypeTransformerName"_s,
        std::make_shared<PresentationTest::RendererTypeWordsTransformer>()
    };
};

TEST_F(DocumentPresentation, NumberIsPaddedToFourFigureSpaces)
{
    EXPECT_EQ(VKTDocumentView::numberAndName(*document(7, u"Interview"_s, VKTRendererTypeText)),
              u"\u2007\u2007\u20077 : Interview"_s);
    EXPECT_EQ(VKTDocumentView::numberAndName(*document(12345, u"Long"_s, VKTRendererTypeText)),
              u"12345 : Long"_s);
}

TEST_F(DocumentPresentation, FirstCommentSwitchesTheIconAndBack)
{
    VKTDocument *pdf = document(1, u"Paper"_s, VKTRendererTypePDF);
    EXPECT_EQ(VKTDocumentView::iconName(*pdf), u"VKTNewIcon_Document_PDF"_s);
    auto *comment = VKTComment::insertInManagedObjectContext(project());
    comment->setDocument(pdf);
    EXPECT_EQ(VKTDocumentView::iconName(*pdf), u"VKTNewIcon_Document_PDF_Commented"_s);
    // The deletion is followed by processPendingChanges, not by a save, so the plain icon has to
    // return while the change is still unsaved.
    project()->deleteObject(comment);
    project()->processPendingChanges();
    EXPECT_EQ(VKTDocumentView::iconName(*pdf), u"VKTNewIcon_Document_PDF"_s);
    EXPECT_FALSE(VKTDocumentView::iconImage(*pdf).isNull());
}

struct DocumentKindCase
{
    // Becomes the suffix of the test's name, so it must be unique in the table and hold letters,
    // digits or underscores.
    const char *name;
    QString rendererType;
    const char *icon;
    // An empty word also matches a null answer, since QString compares null and empty as equal.
    const char *word;
    bool loadable;
};

class DocumentKinds : public DocumentPresentation,
                      public ::testing::WithParamInterface<DocumentKindCase>
{
};

TEST_P(DocumentKinds, IconWordAndLoadabilityWithoutMedium)
{
    VKTDocument *d = document(1, u"D"_s, GetParam().rendererType);
    EXPECT_EQ(VKTDocumentView::iconName(*d), QString::fromUtf8(GetParam().icon));
    EXPECT_EQ(VKTDocumentView::localizedRendererType(*d), QString::fromUtf8(GetParam().word));
    EXPECT_EQ(VKTDocumentView::isLoadable(*d), GetParam().loadable);
    EXPECT_TRUE(VKTDocumentView::contentType(*d).isNull());
}

// The last two rows share the generic icon and are not loadable, but their words differ: an
// undefined type reads "Unknown", a null type gives no word at all. Text is not loadable here
// because these documents have no medium to give a content type.
INSTANTIATE_TEST_SUITE_P(
    Cases, DocumentKinds,
    ::testing::Values(
        DocumentKindCase { "Image", VKTRendererTypeImage, "VKTNewIcon_Document_Graphic", "Image",
                           true },
        DocumentKindCase { "PDF", VKTRendererTypePDF, "VKTNewIcon_Document_PDF", "PDF", true },
        DocumentKindCase { "Video", VKTRendererTypeVideo, "VKTNewIcon_Document_Video", "Video",
                           true },
        DocumentKindCase { "Audio", VKTRendererTypeAudio, "VKTNewIcon_Document_Audio", "Audio",
                           true },
        DocumentKindCase { "Geo", VKTRendererTypeGeo, "VKTNewIcon_Document_Geo", "Geo", true },
        DocumentKindCase { "TextWithoutMedium", VKTRendererTypeText, "VKTNewIcon_Document_Text",
                           "Text", false },
        DocumentKindCase { "Undefined", u"VKTRendererTypeUndefined"_s,
                           "VKTNewIcon_Document_Generic", "Unknown", false },
        DocumentKindCase { "None", QString(), "VKTNewIcon_Document_Generic", "", false }),
    [](const ::testing::TestParamInfo<DocumentKindCase> &info) { return info.param.name; });

// Unlike numberAndName, this form neither pads the number nor adds a colon. In "7 Interview" index
// 0 is the digit, which has the text colour at 0.6 alpha, and index 2 is the "I", which must carry
// no colour of its own. A null name leaves the number and its trailing space.
TEST_F(DocumentPresentation, AttributedNameDimsTheNumber)
{
    VKTDocument *named = document(7, u"Interview"_s, VKTRendererTypeText);
    const Platform::AttributedString name = VKTDocumentView::attributedName(*named);
    EXPECT_EQ(name.string(), u"7 Interview"_s);
    QColor dimmed = VKTInterfaceColor::text();
    dimmed.setAlphaF(0.6f);
    EXPECT_EQ(name.attribute(Platform::ForegroundColorAttributeName, 0).value<QColor>(), dimmed);
    EXPECT_FALSE(name.attribute(Platform::ForegroundColorAttributeName, 2).isValid());
    EXPECT_EQ(
        VKTDocumentView::attributedName(*document(8, QString(), VKTRendererTypeText)).string(),
        u"8 "_s);
}

TEST_F(DocumentPresentation, GroupsAsTextSortedAndEmptyWithoutGroups)
{
    VKTDocument *d = document(1, u"D"_s, VKTRendererTypeText);
    EXPECT_EQ(VKTDocumentView::validGroupsAsString(*d), u""_s);
    // The groups are created in the opposite order to the expected one, so an answer in order of
    // insertion would fail: 9 has to come before 10.
    for (const QString &name : { u"file10"_s, u"File9"_s }) {
        auto *group = VKTEntityGroup::insertInManagedObjectContext(project());
        group->setName(name);
        group->setItemEntityTypeValue(VKTEntityTypeDocument);
        group->setIncludedDocuments({ d });
    }
    save();
    EXPECT_EQ(VKTDocumentView::validGroupsAsString(*d), u"File9, file10"_s);
}

} // namespace
