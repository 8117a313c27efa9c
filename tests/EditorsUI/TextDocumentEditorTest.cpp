// The text document editor: the maker refuses documents it cannot show (and says why), opens a
// text document with its table and loads the text; the first layout, the restorable state
// (collapsed margin, positions outside the view, the quotation filter) and the layer it shows.

#include "EditorsUI/VKTEditorsUI.h"
#include "EditorsUI/VKTTextDocumentEditorArea.h"

#include "../Library/ContentActionFixture.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Externals/WZFoundation/SplitView/WZPrioritySplitViewItem.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "ProjectControllerUI/VKTEditorAreas.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Shell/VKTConstants.h"

#include <QPointer>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

constexpr std::chrono::seconds pageWait(30);

const QString html
    = u"<html><body><p id=\"1\">Hello brave new world</p><p id=\"2\">Second line</p></body></html>"_s;

class Project : public VKTWindowedProjectController
{
public:
    Project()
        : VKTWindowedProjectController(nullptr, 0)
    { }
};

class TextDocumentEditor : public LibraryTest::ContentActionFixture
{
protected:
    void SetUp() override
    {
        ContentActionFixture::SetUp();
        VKTEditorsUI::install();
        Platform::UserDefaults::standardUserDefaults().setBool(
            false, VKTRecreateMissingTextLookupTablesUserDefaultsKey);
    }
    void TearDown() override
    {
        delete editor.data();
        VKTEditorAreas::registerDocumentEditorMaker(VKTRendererTypeText, {});
    }

    VKTArea *open(VKTDocument *document, Platform::Error *error)
    {
        const VKTEditorAreas::DocumentEditorMaker *maker
            = VKTEditorAreas::documentEditorMaker(VKTRendererTypeText);
        EXPECT_TRUE(maker);
        return maker ? (*maker)(document, project.get(), error) : nullptr;
    }
    // An editor of a new text document, its view loaded and its text shown.
    VKTTextDocumentEditorArea *loadedEditor()
    {
        Platform::Error error;
        editor = qobject_cast<VKTTextDocumentEditorArea *>(open(textDocument(html), &error));
        EXPECT_TRUE(editor) << error.debugDescription().toStdString();
        if (!editor)
            return nullptr;
        editor->view();
        EXPECT_TRUE(editor->isLoadingText());
        EXPECT_TRUE(
            TavrelTest::processEventsUntil([&] { return editor->hasLoadedText(); }, pageWait));
        return editor;
    }

    std::shared_ptr<Project> project = std::make_shared<Project>();
    QPointer<VKTTextDocumentEditorArea> editor;
};

TEST_F(TextDocumentEditor, TheMakerRefusesDocumentsItCannotShow)
{
    VKTDocument *plain = textDocument(html);
    plain->medium()->contentHandle()->mainContent()->setType(u"public.plain-text"_s);
    Platform::Error error;
    EXPECT_FALSE(open(plain, &error));
    EXPECT_TRUE(error.hasDomainAndCode(VKTErrorDomain, 141));
    EXPECT_EQ(error.localizedDescription(), u"Unable to open document."_s);
    EXPECT_FALSE(error.localizedRecoverySuggestion().isEmpty());

    // Content of its own: documents of the same bytes share their content.
    VKTDocument *withoutTable = textDocument(u"<html><body><p id=\"1\">Other</p></body></html>"_s);
    stores.project()->deleteObject(
        withoutTable->medium()->metadatumWithName(VKTMediumMetadatumNameTextLookupTable));
    stores.project()->processPendingChanges();
    error = Platform::Error();
    EXPECT_FALSE(open(withoutTable, &error));
    EXPECT_EQ(error.localizedDescription(),
              u"No text lookup table exists for document \"%1\""_s.arg(withoutTable->name()));
}

TEST_F(TextDocumentEditor, OpensWithTheTableAndLaysOutTheFirstDivision)
{
    ASSERT_TRUE(loadedEditor());
    EXPECT_EQ(editor->title(), u"Interview 1"_s);
    EXPECT_EQ(editor->minSize(), QSizeF(401, 100));
    EXPECT_TRUE(editor->isCloseable());
    EXPECT_TRUE(editor->isActivatable());
    ASSERT_TRUE(editor->lookupTable());
    EXPECT_EQ(editor->lookupTable()->string(), tableFor(html)->string());
    EXPECT_FALSE(editor->isLoadingText());
    EXPECT_EQ(editor->documentView()->frame().size.width, 500.0);
    EXPECT_EQ(editor->marginView()->frame().size.width, 100.0);
    EXPECT_EQ(editor->documentView(), editor->textView());

    bool ran = false;
    editor->performAfterLoading([&] { ran = true; });
    EXPECT_TRUE(ran) << "no load pending: at once";
}

TEST_F(TextDocumentEditor, RestorableState)
{
    ASSERT_TRUE(loadedEditor());
    QVariantMap state = editor->stateDataForRestoration().value();
    EXPECT_EQ(state.value(u"MarginCollapsed"_s), QVariant(false));
    EXPECT_TRUE(state.contains(u"MarginPosition"_s));
    EXPECT_EQ(state.value(u"ShowOnlySelectedQuotations"_s), QVariant(true));

    // Positions that are not a number or lie outside the view leave the divider where it is.
    const double before = editor->splitView()->positionOfDividerAtIndex(0);
    for (const QVariant &position : { QVariant(std::numeric_limits<double>::quiet_NaN()),
                                      QVariant(-5.0), QVariant(1e9), QVariant(u"400"_s) }) {
        editor->restoreStateWithData({ { u"MarginPosition"_s, position } });
        EXPECT_EQ(editor->splitView()->positionOfDividerAtIndex(0), before)
            << position.toString().toStdString();
    }

    editor->restoreStateWithData({ { u"MarginCollapsed"_s, true },
                                   { u"MarginPosition"_s, 300.0 },
                                   { u"ShowOnlySelectedQuotations"_s, false } });
    EXPECT_TRUE(editor->isMarginCollapsed());
    EXPECT_FALSE(editor->showOnlySelectedQuotations());
    state = editor->stateDataForRestoration().value();
    EXPECT_EQ(state.value(u"MarginCollapsed"_s), QVariant(true));
    EXPECT_FALSE(state.contains(u"MarginPosition"_s)) << "no position while collapsed";

    editor->restoreStateWithData({ { u"ShowOnlySelectedQuotations"_s, u"no"_s } });
    EXPECT_FALSE(editor->showOnlySelectedQuotations()) << "a value of the wrong type is ignored";
}

TEST_F(TextDocumentEditor, ShowsTheLayerWithQuotations)
{
    ASSERT_TRUE(loadedEditor());
    VKTDocument *document = editor->document();
    VKTLayer *first = document->layers().first();
    editor->updateSelectedLayer();
    EXPECT_EQ(editor->selectedLayer(), first);
    EXPECT_TRUE(editor->currentQuotations().isEmpty());

    VKTQuotation *quoted = quotation(document, *textLocator(*tableFor(html), 0, 5));
    editor->updateCurrentQuotations();
    EXPECT_EQ(editor->currentQuotations(), QList<VKTQuotation *> { quoted });

    editor->setSelectedQuotations({ quoted });
    stores.project()->deleteObject(first);
    stores.project()->processPendingChanges();
    editor->updateSelectedLayer();
    EXPECT_EQ(editor->selectedLayer(), nullptr) << "no layers, none";
    EXPECT_TRUE(editor->currentQuotations().isEmpty());
    EXPECT_TRUE(editor->selectedQuotations().isEmpty());
}

} // namespace
