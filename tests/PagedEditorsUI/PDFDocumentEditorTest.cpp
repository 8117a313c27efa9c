// The PDF document editor over PDF files the tests write (tests/TestSupport/PDFFixtures.h) and
// lookup tables built from them or made by hand: loading and its errors, the page column,
// rotated pages, conversions, locators, text selection over the lookup table, find, the page
// views drawn on the document's own queue, their caches, annotations, printing bounds, and the
// maker registered for PDF documents.

#include "PagedEditorsUI/VKTPDFDocumentEditorArea.h"
#include "PagedEditorsUI/VKTPDFPageView.h"
#include "PagedEditorsUI/VKTPagedDocumentView.h"
#include "PagedEditorsUI/VKTPagedEditorsUI.h"

#include "../EditorsUI/StoredDocumentProject.h"
#include "../Externals/WZFoundation/Windows/ScriptedAlertPresenter.h"
#include "../Library/ContentActionFixture.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "Areas/VKTAreaHost.h"
#include "EditingActions/VKTLinkTagsToQuotationsAction.h"
#include "EditorsUI/Printing/VKTPDFDocumentPrintingView.h"
#include "InterfaceUI/Pasteboard/VKTManagedObjectPasteboardSupport.h"
#include "Margin/VKTRectOverlay.h"
#include "Margin/VKTTextOverlay.h"
#include "MarginUI/VKTMarginView.h"
#include "MarginUI/VKTOverlayView.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/DraggingSession.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/PrintOperation.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/PDF/PDFDocument.h"
#include "Positions/VKTPDFLookupTable.h"
#include "Positions/VKTPDFRectLocator.h"
#include "Positions/VKTPDFTextLocator.h"
#include "Project/VKTUndoManager.h"
#include "ProjectControllerUI/VKTEditorAreas.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "TestSupport/PDFFixtures.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QSemaphore>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QThread>
#include <QWheelEvent>
#include <QWindow>

#include <atomic>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;
using TavrelTest::PDFFixturePage;
using TavrelTest::PDFFixtureText;

namespace pdfeditortest {

class PDFProject : public VKTWindowedProjectController
{
public:
    PDFProject()
        : VKTWindowedProjectController(nullptr, 0)
    { }
};

// A page of text lines at the left margin, 30 points apart from the top.
const VKTPDFRectLocator *pdfRect(const VKTLocatorPtr &locator)
{
    return dynamic_cast<const VKTPDFRectLocator *>(locator.get());
}

PDFFixturePage textPage(const QList<QByteArray> &lines, QRectF mediaBox = { 0, 0, 612, 792 },
                        int rotate = 0)
{
    PDFFixturePage page;
    page.mediaBox = mediaBox;
    page.rotate = rotate;
    for (qsizetype i = 0; i < lines.size(); ++i)
        page.texts.append(
            PDFFixtureText { 72, mediaBox.height() - 72 - 30.0 * double(i), lines.at(i) });
    return page;
}

// A page of a hand-made lookup table: one 10 × 10 box a character along a line at y 700, but
// characters listed in \a invisible get an empty box.
VKTPDFLookupTable::Page tablePage(const QString &characters, const QList<int> &invisible = {})
{
    VKTPDFLookupTable::Page page;
    page.rect = Platform::Rect(0, 0, 612, 792);
    page.characters = characters;
    for (qsizetype i = 0; i < characters.size(); ++i) {
        const Platform::Rect box = invisible.contains(int(i))
            ? Platform::Rect(72 + 10.0 * double(i), 700, 0, 0)
            : Platform::Rect(72 + 10.0 * double(i), 700, 10, 10);
        VKTPDFLookupTableAppendRect(page.characterRects, box);
    }
    return page;
}

// Writes an encryption dictionary into \a pdf whose keys the empty password does not open.
QByteArray encrypted(QByteArray pdf)
{
    const QByteArray key(64, 'A');
    const QByteArray trailer = "/Root 1 0 R /Encrypt << /Filter /Standard /V 1 /R 2 /O <" + key
        + "> /U <" + key + "> /P -4 >> /ID [<0123456789abcdef0123456789abcdef>"
        + " <0123456789abcdef0123456789abcdef>] >>";
    pdf.replace("/Root 1 0 R >>", trailer);
    return pdf;
}

// Calls \a see with every event of the application while it lives, before the event is
// delivered.
class EventWatch : public QObject
{
public:
    explicit EventWatch(std::function<void(QObject *, QEvent *)> see)
        : m_see(std::move(see))
    {
        qApp->installEventFilter(this);
    }
    ~EventWatch() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        m_see(watched, event);
        return false;
    }

private:
    std::function<void(QObject *, QEvent *)> m_see;
};

class PDFDocumentEditor : public LibraryTest::ContentActionFixture
{
protected:
    void TearDown() override
    {
        window.reset();
        delete editor.data();
    }

    // A PDF document of \a bytes (no medium for null bytes) with the lookup table \a table (none
    // for null data; the table built from the file for the default).
    VKTDocument *pdfDocument(const QByteArray &bytes,
                             std::optional<QByteArray> table = std::nullopt)
    {
        VKTDocument *document = textDocument(u"<html><body><p id=\"1\">x</p></body></html>"_s);
        document->setRendererType(VKTRendererTypePDF);
        document->setName(u"Report"_s);
        if (bytes.isNull()) {
            document->setMedium(nullptr);
            stores.project()->processPendingChanges();
            return document;
        }
        VKTMedium *medium = document->medium();
        medium->setContentHandle(handleFor(bytes, u"com.adobe.pdf"_s));
        if (!table) {
            const std::shared_ptr<Platform::PDFDocument> pdf
                = Platform::PDFDocument::documentWithData(bytes);
            const std::shared_ptr<VKTPDFLookupTable> built
                = pdf ? VKTPDFLookupTable::lookupTableWithPDFDocument(*pdf) : nullptr;
            table = built ? built->serialRepresentation() : QByteArray();
        }
        if (!table->isNull()) {
            auto *metadatum = VKTMediumMetadatum::insertInManagedObjectContext(stores.project());
            metadatum->setName(VKTMediumMetadatumNamePDFLookupTable);
            metadatum->setMedium(medium);
            metadatum->setContentHandle(handleFor(*table, u"public.data"_s));
        }
        stores.project()->processPendingChanges();
        return document;
    }

    // The editor of \a document in a window of 700 × 500, put in it before the window shows or,
    // with \a windowShownFirst, after.
    VKTPDFDocumentEditorArea *shown(VKTDocument *document, bool continuous = true,
                                    bool windowShownFirst = false)
    {
        Platform::Error error;
        VKTPDFDocumentEditorArea *made
            = VKTPDFDocumentEditorArea::make(document, project.get(), &error);
        EXPECT_TRUE(made) << error.localizedDescription().toStdString();
        if (!made)
            return nullptr;
        editor = made;
        made->setContinuousScrolling(continuous);
        window = std::make_unique<Platform::Window>();
        auto *host = new VKTAreaHost(QRect(0, 0, 700, 500));
        window->setContentView(host);
        window->resize(700, 500);
        if (windowShownFirst) {
            window->show();
            EXPECT_TRUE(TavrelTest::processEventsUntil(
                [&] { return window->windowHandle() && window->windowHandle()->isExposed(); }));
        }
        host->setArea(made);
        window->show();
        EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return made->viewInstalled(); }));
        EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return !made->isLoadingDocument(); }));
        return made;
    }

    // Puts \a made into a window of 700 × 500 that already shows, with no turn of the event loop
    // after: what the editor does before its first display can be looked at.
    void putInShownWindow(VKTPDFDocumentEditorArea *made)
    {
        window = std::make_unique<Platform::Window>();
        auto *host = new VKTAreaHost(QRect(0, 0, 700, 500));
        window->setContentView(host);
        window->resize(700, 500);
        window->show();
        ASSERT_TRUE(TavrelTest::processEventsUntil(
            [&] { return window->windowHandle() && window->windowHandle()->isExposed(); }));
        host->setArea(made);
    }

    VKTPDFDocumentEditorArea *shownPages(const QList<PDFFixturePage> &pages, bool continuous = true)
    {
        return shown(pdfDocument(TavrelTest::pdfFixture(pages)), continuous);
    }

    VKTPDFDocumentEditorArea *shownTable(std::vector<VKTPDFLookupTable::Page> pages,
                                         bool continuous = true)
    {
        QList<PDFFixturePage> pdfPages(qsizetype(pages.size()), textPage({}));
        const QByteArray table
            = VKTPDFLookupTable::lookupTableWithPages(std::move(pages))->serialRepresentation();
        return shown(pdfDocument(TavrelTest::pdfFixture(pdfPages), table), continuous);
    }

    // The point in the container at the middle of character \a index of page \a page.
    Platform::Point pointOfCharacter(quint64 index, quint64 page) const
    {
        const Platform::Rect box = editor->lookupTable()->rectForCharacter(index, page);
        return editor->convertPointFromPage(Platform::Point(box.midX(), box.midY()), page);
    }

    VKTPagedRange range(quint64 sp, quint64 sl, quint64 ep, quint64 el) const
    {
        return VKTPagedRangeMake({ sp, sl }, { ep, el });
    }

    VKTPagedRange between(VKTPagedLocation a, VKTPagedLocation b) const
    {
        return editor->rangeBetween(a, b);
    }

    std::shared_ptr<PDFProject> project = std::make_shared<PDFProject>();
    std::unique_ptr<Platform::Window> window;
    QPointer<VKTPDFDocumentEditorArea> editor;
};

TEST_F(PDFDocumentEditor, DocumentsThatCannotBeShownMakeNoEditorAndSayWhich)
{
    const QByteArray pdf = TavrelTest::pdfFixture({ textPage({ "Hello" }) });
    struct Case
    {
        const char *name;
        QByteArray bytes;
        std::optional<QByteArray> table;
        qint64 code;
        QString description;
        QString suggestion;
    };
    const QString load = u"Could not load document \"Report\" (Error code: 259)"_s;
    const Case cases[] = {
        { "no content file", QByteArray(), std::nullopt, 259, load, {} },
        { "not a PDF file", QByteArray("plain text, no PDF"), QByteArray(), 259, load, {} },
        { "cut short", pdf.left(40), QByteArray(), 259, load, {} },
        { "encrypted", encrypted(pdf), QByteArray(), 259, load,
          u"The document is password protected."_s },
        { "no pages", TavrelTest::pdfFixture({}), QByteArray(), 259, load, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Platform::Error error;
        EXPECT_EQ(
            VKTPDFDocumentEditorArea::make(pdfDocument(c.bytes, c.table), project.get(), &error),
            nullptr);
        EXPECT_EQ(error.domain(), u"VKTErrorDomain"_s);
        EXPECT_EQ(error.code(), c.code);
        EXPECT_EQ(error.localizedDescription(), c.description);
        EXPECT_EQ(error.localizedRecoverySuggestion(), c.suggestion);
    }
}

TEST_F(PDFDocumentEditor, OddPageBoxesAndTurnsOpen)
{
    struct Case
    {
        const char *name;
        PDFFixturePage page;
        Platform::Size rotated;
    };
    PDFFixturePage flat = textPage({ "Flat" });
    flat.cropBox = QRectF(100, 100, 0, 300);
    const Case cases[] = {
        { "a turn of 450 degrees", textPage({ "Turned" }, { 0, 0, 600, 800 }, 450), { 800, 600 } },
        { "a crop box without area: a page of no width", flat, { 0, 300 } },
        // Wider at 100 % than one image may be.
        { "a very wide page", textPage({ "Wide" }, { 0, 0, 20000, 300 }), { 20000, 300 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VKTPDFDocumentEditorArea *made = shownPages({ c.page, textPage({ "Next" }) });
        ASSERT_TRUE(made);
        EXPECT_EQ(made->rotatedSizeForPage(0), c.rotated);
        VKTPDFPageView *view = made->pageViews().first();
        made->zoomToActualSize(nullptr);
        made->scrollToPage(0, false);
        if (c.rotated.width > 0) {
            EXPECT_TRUE(TavrelTest::processEventsUntil([&] {
                view->update();
                return !view->lastValidCacheImage().isNull() && !view->isRenderingStarted();
            })) << view->width()
                << " × " << view->height();
        }
        window.reset();
        delete editor.data();
    }
}

// Pages in sight that have no area still get their views, shown into a window before or after
// it shows.
TEST_F(PDFDocumentEditor, PagesWithoutAreaGetTheirViews)
{
    PDFFixturePage flat = textPage({ "Flat" });
    flat.cropBox = QRectF(100, 100, 0, 300);
    PDFFixturePage low = textPage({ "Low" });
    low.cropBox = QRectF(100, 100, 300, 0);
    for (const bool windowShownFirst : { false, true }) {
        for (const QList<PDFFixturePage> &pages :
             { QList<PDFFixturePage> { flat }, QList<PDFFixturePage> { low, low } }) {
            SCOPED_TRACE(::testing::Message()
                         << pages.size() << " pages, window shown first " << windowShownFirst);
            VKTPDFDocumentEditorArea *made
                = shown(pdfDocument(TavrelTest::pdfFixture(pages)), true, windowShownFirst);
            ASSERT_TRUE(made);
            for (int turn = 0; turn < 5; ++turn)
                QCoreApplication::processEvents();
            for (quint64 page = 0; page < quint64(pages.size()); ++page)
                EXPECT_TRUE(made->pageViewForPage(page)) << "page " << page;
            window.reset();
            delete editor.data();
        }
    }
}

TEST_F(PDFDocumentEditor, AStoredTableThatCannotBeReadIsReportedAndThePagesStillShow)
{
    KitUITest::ScriptedAlertPresenter alerts;
    const QByteArray pdf = TavrelTest::pdfFixture({ textPage({ "Hello world" }) });
    VKTPDFDocumentEditorArea *made = shown(pdfDocument(pdf, QByteArray("PLUT but not really")));
    ASSERT_TRUE(made);
    EXPECT_FALSE(made->lookupTable());
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !alerts.shown.isEmpty(); }));
    EXPECT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown.first().message,
              u"Could not initialize lookup table for document \"Report\"."_s);
    EXPECT_TRUE(made->locatorsForText(u"Hello"_s, 0).isEmpty());
    const Platform::Point onText = made->convertPointFromPage(Platform::Point(80, 715), 0);
    EXPECT_TRUE(made->shouldStartRectOverlayAtPoint(made->overlayView(), onText));
    VKTPDFPageView *view = made->pageViewForPage(0);
    ASSERT_TRUE(view);
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !view->lastValidCacheImage().isNull() && !view->isRenderingStarted(); }));
    while (alerts.openSheets() > 0)
        alerts.finish(0);
}

TEST_F(PDFDocumentEditor, ADocumentWithoutALookupTableOpensWithoutText)
{
    VKTPDFDocumentEditorArea *made
        = shown(pdfDocument(TavrelTest::pdfFixture({ textPage({ "Hello world" }) }), QByteArray()));
    ASSERT_TRUE(made);
    EXPECT_FALSE(made->lookupTable());
    const Platform::Point onText = made->convertPointFromPage(Platform::Point(80, 715), 0);
    EXPECT_FALSE(made->shouldStartTextOverlayAtPoint(made->overlayView(), onText));
    EXPECT_TRUE(made->shouldStartRectOverlayAtPoint(made->overlayView(), onText));
    EXPECT_EQ(VKTPagedRangeBoxing::pagedLocationValue(
                  made->positionForRangeFromPoint(made->overlayView(), onText)),
              (VKTPagedLocation { 0, 0 }));
    EXPECT_TRUE(made->locatorsForText(u"Hello"_s, 0).isEmpty());
    EXPECT_FALSE(made->rangeOfTextOverlayForPoint(made->overlayView(), onText, 1).isValid());
}

// Page 0 of \a table as a table of the first version stores it: a point a character, in
// thousandths of a point, which the reader matches against the document's glyphs; (-1, 5)
// where the character has no glyph.
QByteArray firstVersionTable(const VKTPDFLookupTable &table)
{
    QByteArray data("PLUT");
    const auto put16 = [&data](quint16 v) { data.append(char(v & 0xff)).append(char(v >> 8)); };
    const auto put32 = [&put16](quint32 v) {
        put16(quint16(v & 0xffff));
        put16(quint16(v >> 16));
    };
    put16(12);
    put16(1);
    put32(1000);
    const quint64 count = table.numberOfCharactersForPage(0);
    put32(0xffffffff);
    put16(12);
    put16(0);
    put32(quint32(count));
    for (quint64 i = 0; i < count; ++i) {
        const Platform::Rect box = table.rectForCharacter(i, 0);
        const bool glyph = box.width() > 0 && box.height() > 0;
        put32(glyph ? quint32(qint32(std::lround(box.midX() * 1000))) : quint32(-1));
        put32(glyph ? quint32(qint32(std::lround(box.midY() * 1000))) : 5);
    }
    return data;
}

// The forms earlier imports stored, read on the worker: a keyed archive, and a table of the
// first version, which needs the document (the worker opens the file again for it).
TEST_F(PDFDocumentEditor, TablesThatEarlierImportsStoredOpen)
{
    const QByteArray bytes = TavrelTest::pdfFixture({ textPage({ "Hello world" }) });
    const std::shared_ptr<Platform::PDFDocument> pdf
        = Platform::PDFDocument::documentWithData(bytes);
    ASSERT_TRUE(pdf);
    const std::shared_ptr<VKTPDFLookupTable> table
        = VKTPDFLookupTable::lookupTableWithPDFDocument(*pdf);
    ASSERT_TRUE(table);
    const QByteArray archived = Platform::KeyedArchiver::archivedDataWithRootObject(
        QVariant::fromValue(Platform::CodingPtr(table)), false);
    const struct
    {
        const char *name;
        QByteArray stored;
    } cases[]
        = { { "a keyed archive", archived }, { "the first version", firstVersionTable(*table) } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        VKTPDFDocumentEditorArea *made = shown(pdfDocument(bytes, c.stored));
        ASSERT_TRUE(made);
        ASSERT_TRUE(made->lookupTable());
        EXPECT_EQ(made->locatorsForText(u"world"_s, 0).size(), 1);
        window.reset();
        delete editor.data();
    }
}

TEST_F(PDFDocumentEditor, PagesOfMixedSizesStandInOneColumnWithGaps)
{
    // A narrow page between two wide ones, and a page turned a quarter.
    PDFFixturePage turned = textPage({ "Turned" }, { 0, 0, 595.3, 841.9 }, 90);
    VKTPDFDocumentEditorArea *made
        = shownPages({ textPage({ "One" }, { 0, 0, 612, 792 }),
                       textPage({ "Two" }, { 0, 0, 300.5, 400.2 }), turned });
    ASSERT_TRUE(made);
    EXPECT_EQ(made->numberOfPages(), 3u);
    EXPECT_EQ(made->rotatedSizeForPage(2), Platform::Size(842, 596));
    EXPECT_EQ(made->boundsForPage(2), Platform::Rect(0, 0, 595.3, 841.9));
    const QList<VKTPDFPageView *> views = made->pageViews();
    ASSERT_EQ(views.size(), 3);
    // The widest turned page (842) sets the width; narrower pages centred at whole points.
    EXPECT_EQ(views.at(0)->frame(), Platform::Rect(115, 0, 612, 792));
    EXPECT_EQ(views.at(1)->frame(), Platform::Rect(270, 802, 301, 401));
    EXPECT_EQ(views.at(2)->frame(), Platform::Rect(0, 1213, 842, 596));
    EXPECT_EQ(made->pagedDocumentView()->frame().size, Platform::Size(842, 1809));
    // Fitted to the window's width, the column still shows its top.
    EXPECT_FALSE(views.at(0)->visibleRegion().isEmpty());
    EXPECT_EQ(made->pageIndex(), 0u);

    made->setContinuousScrolling(false);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return made->pageViews().size() == 1; }));
    EXPECT_EQ(made->pageViews().first()->frame(), Platform::Rect(0, 0, 612, 792));
}

TEST_F(PDFDocumentEditor, PagePointsMapOntoThePageViewsAndBack)
{
    VKTPDFDocumentEditorArea *made = shownPages({ textPage({ "Upright" }, { 0, 0, 600, 800 }),
                                                  textPage({ "Turned" }, { 0, 0, 600, 800 }, 90) });
    ASSERT_TRUE(made);
    const QList<VKTPDFPageView *> views = made->pageViews();
    ASSERT_EQ(views.size(), 2);
    struct Case
    {
        quint64 page;
        Platform::Point inPage;
        Platform::Point inView; // the page view's own, y up
    };
    const Case cases[] = {
        { 0, { 0, 0 }, { 0, 0 } },
        { 0, { 100, 700 }, { 100, 700 } },
        // A quarter turn clockwise: the page's top left corner goes to the view's top right.
        { 1, { 0, 800 }, { 800, 600 } },
        { 1, { 0, 0 }, { 0, 600 } },
        { 1, { 600, 0 }, { 0, 0 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.page);
        const VKTPDFPageView *view = views.at(qsizetype(c.page));
        const Platform::Point inView = view->convertPointFromPage(c.inPage);
        EXPECT_NEAR(inView.x, c.inView.x, 1e-9);
        EXPECT_NEAR(inView.y, c.inView.y, 1e-9);
        const Platform::Point back
            = made->convertPointToPage(made->convertPointFromPage(c.inPage, c.page), c.page);
        EXPECT_NEAR(back.x, c.inPage.x, 1e-9);
        EXPECT_NEAR(back.y, c.inPage.y, 1e-9);
    }
    // The container counts y down from the top of the column; the first page is centred in the
    // turned page's width.
    EXPECT_EQ(made->convertPointFromPage(Platform::Point(100, 700), 0), Platform::Point(200, 100));
    EXPECT_EQ(made->convertRectFromPage(Platform::Rect(100, 600, 50, 100), 0),
              Platform::Rect(200, 100, 50, 100));
}

TEST_F(PDFDocumentEditor, LocatorsInSinglePageDisplayShowOnlyOnTheCurrentPage)
{
    QList<PDFFixturePage> pages;
    for (int i = 0; i < 5; ++i)
        pages.append(textPage({ "Page " + QByteArray::number(i + 1) + " of the report" }));
    VKTPDFDocumentEditorArea *made = shownPages(pages, false);
    ASSERT_TRUE(made);
    made->goToPageWithIndex(2);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return made->pageIndex() == 2; }));
    const auto rectOn = [](quint64 page) {
        return std::make_shared<VKTPDFRectLocator>(page, Platform::Rect(72, 600, 100, 50));
    };
    const auto textFrom = [](quint64 from, quint64 to) {
        return std::make_shared<VKTPDFTextLocator>(from, 0, to, 4);
    };
    EXPECT_FALSE(made->rectForLocator(rectOn(1)).isValid());
    EXPECT_EQ(made->boundsForLocator(rectOn(1)), Platform::Rect());
    EXPECT_TRUE(made->rectForLocator(rectOn(2)).isValid());
    EXPECT_EQ(made->boundsForLocator(rectOn(2)), Platform::Rect(72, 142, 100, 50));
    EXPECT_TRUE(made->rangeForLocator(textFrom(1, 3)).isValid());
    EXPECT_FALSE(made->rangeForLocator(textFrom(3, 4)).isValid());
    EXPECT_EQ(made->pageIndexesForLocator(textFrom(1, 3)), (QList<quint64> { 1, 2, 3 }));
    EXPECT_EQ(made->pageIndexesForLocator(rectOn(4)), (QList<quint64> { 4 }));
    EXPECT_TRUE(made->pageIndexesForLocator(nullptr).isEmpty());
    // The rectangles of text over pages 2 to 4 lie on the shown page only.
    const QList<Platform::Rect> rects = made->lineRectsForPagedRange(range(1, 0, 3, 4), 0);
    ASSERT_FALSE(rects.isEmpty());
    for (const Platform::Rect &rect : rects)
        EXPECT_TRUE(made->pageViews().first()->frame().contains(rect))
            << rect.toString().toStdString();
    EXPECT_FALSE(made->boundsForLocator(textFrom(1, 3)).isEmpty());
}

TEST_F(PDFDocumentEditor, RangesBetweenTwoPositionsAreTrimmedAndSnapped)
{
    // Page 0: "ab cd" with the blank invisible; page 1 "ef  " ending in two invisible blanks;
    // page 2 "gh"; page 3 "e" + combining acute + "x" (a composed sequence of two units).
    VKTPDFDocumentEditorArea *made
        = shownTable({ tablePage(u"ab cd"_s, { 2 }), tablePage(u"ef  "_s, { 2, 3 }),
                       tablePage(u"gh"_s), tablePage(u"e\u0301x"_s) });
    ASSERT_TRUE(made);
    struct Case
    {
        const char *name;
        VKTPagedLocation from;
        VKTPagedLocation to;
        VKTPagedRange expected;
    };
    const Case cases[] = {
        { "forward", { 0, 0 }, { 0, 4 }, range(0, 0, 0, 4) },
        { "backward gives the same", { 0, 4 }, { 0, 0 }, range(0, 0, 0, 4) },
        { "a caret", { 0, 3 }, { 0, 3 }, range(0, 3, 0, 3) },
        { "invisible ends trimmed", { 0, 1 }, { 0, 3 }, range(0, 1, 0, 2) },
        { "only invisible characters: a caret at the start",
          { 0, 2 },
          { 0, 3 },
          range(0, 2, 0, 2) },
        { "an end at the start of a page ends the page before",
          { 1, 0 },
          { 2, 0 },
          range(1, 0, 1, 4) },
        { "a start at the end of a page starts the next", { 1, 4 }, { 2, 1 }, range(2, 0, 2, 1) },
        { "invisible characters before a page end", { 0, 0 }, { 1, 4 }, range(0, 0, 1, 2) },
        { "a drag ending inside a composed sequence widens",
          { 3, 0 },
          { 3, 1 },
          range(3, 0, 3, 2) },
        { "a caret inside one moves to its start", { 3, 1 }, { 3, 1 }, range(3, 0, 3, 0) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(between(c.from, c.to), c.expected)
            << NSStringFromVKTPagedRange(between(c.from, c.to)).toStdString();
    }
}

TEST_F(PDFDocumentEditor, ClicksSelectWordsAndPages)
{
    VKTPDFDocumentEditorArea *made
        = shownTable({ tablePage(u"one two.\r\nthree"_s), tablePage(u"four"_s) });
    ASSERT_TRUE(made);
    VKTOverlayView *overlays = made->overlayView();
    const auto selected = [&](quint64 index, quint64 page, quint64 type) {
        const QVariant value
            = made->rangeOfTextOverlayForPoint(overlays, pointOfCharacter(index, page), type);
        return value.isValid() ? VKTPagedRangeBoxing::pagedRangeValue(value) : range(9, 9, 9, 9);
    };
    EXPECT_EQ(selected(5, 0, 1), range(0, 4, 0, 7)); // the word "two"
    // The CR LF does not end the paragraph.
    EXPECT_EQ(selected(0, 0, 4).end, (VKTPagedLocation { 0, 15 }));
    // Type 6 is the current page, wherever the point lies.
    EXPECT_EQ(selected(1, 1, 6), range(0, 0, 0, 15));
    EXPECT_EQ(selected(1, 1, 7), range(9, 9, 9, 9));
    // Where a drag may start: on a character, or with a corner of the 8 × 8 square on one.
    const Platform::Point character = pointOfCharacter(0, 0);
    EXPECT_TRUE(made->shouldStartTextOverlayAtPoint(overlays, character));
    EXPECT_TRUE(made->shouldStartTextOverlayAtPoint(overlays,
                                                    Platform::Point(character.x - 8, character.y)));
    EXPECT_FALSE(made->shouldStartTextOverlayAtPoint(
        overlays, Platform::Point(character.x - 12, character.y)));
}

TEST_F(PDFDocumentEditor, FindMatchesWithinPagesOnly)
{
    VKTPDFDocumentEditorArea *made = shownTable(
        { tablePage(u"Tax and tax"_s), tablePage(u"ta"_s), tablePage(u"x e\u0301"_s) });
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->locatorsForText(QString(), 0).isEmpty());
    const auto ranges = [&](const QString &text, quint64 options) {
        QList<VKTPagedRange> found;
        for (const VKTLocatorPtr &locator : made->locatorsForText(text, options))
            found.append(static_cast<const VKTPDFTextLocator *>(locator.get())->pagedRange());
        return found;
    };
    EXPECT_EQ(ranges(u"tax"_s, 0), (QList<VKTPagedRange> { range(0, 8, 0, 11) }));
    EXPECT_EQ(ranges(u"tax"_s, 1),
              (QList<VKTPagedRange> { range(0, 0, 0, 3), range(0, 8, 0, 11) }));
    // "tax" across the end of page 1 is not found; a hit inside a composed sequence widens.
    EXPECT_EQ(ranges(u"x e"_s, 0), (QList<VKTPagedRange> { range(2, 0, 2, 4) }));
}

TEST_F(PDFDocumentEditor, DrawnOverlaysBecomePDFLocators)
{
    VKTPDFDocumentEditorArea *made = shownTable({ tablePage(u"abc"_s) });
    ASSERT_TRUE(made);
    VKTRectOverlay rect;
    rect.setRect(VKTPagedRectBoxing::valueWithPagedRect(
        VKTPagedRectMake(0, Platform::Rect(10, 20, 30, 40))));
    const VKTLocatorPtr rectLocator = made->locatorForOverlay(&rect);
    ASSERT_TRUE(pdfRect(rectLocator));
    EXPECT_EQ(pdfRect(rectLocator)->pagedRect(),
              VKTPagedRectMake(0, Platform::Rect(10, 20, 30, 40)));
    VKTTextOverlay text;
    text.setRange(VKTPagedRangeBoxing::valueWithPagedRange(range(0, 1, 0, 3)));
    const VKTLocatorPtr madeTextLocator = made->locatorForOverlay(&text);
    const auto *textLocator = dynamic_cast<const VKTPDFTextLocator *>(madeTextLocator.get());
    ASSERT_TRUE(textLocator);
    EXPECT_EQ(textLocator->pagedRange(), range(0, 1, 0, 3));
}

TEST_F(PDFDocumentEditor, DragsMakeTextSelectionsOnTextAndRectanglesElsewhere)
{
    VKTPDFDocumentEditorArea *made
        = shownPages({ textPage({ "Field notes", "The market opens at dawn" }) });
    ASSERT_TRUE(made);
    VKTOverlayView *overlays = made->overlayView();
    const auto drag = [&](const Platform::Point &from, const Platform::Point &to) {
        const auto inView = [&](const Platform::Point &page) {
            return overlays->convertPointFromLocation(made->convertPointFromPage(page, 0));
        };
        overlays->mouseDownAt(inView(from), 1, Qt::NoModifier);
        overlays->mouseDraggedTo(inView(Platform::Point((from.x + to.x) / 2, to.y)));
        overlays->mouseDraggedTo(inView(to));
        overlays->mouseUpAt(inView(to), Qt::NoModifier);
        return made->temporarySelectionLocator();
    };
    // Along the second line (baseline 690): its first words.
    const VKTLocatorPtr text = drag(Platform::Point(75, 696), Platform::Point(170, 696));
    const auto *textLocator = dynamic_cast<const VKTPDFTextLocator *>(text.get());
    ASSERT_TRUE(textLocator);
    EXPECT_EQ(textLocator->pagedRange().start, (VKTPagedLocation { 0, 12 }));
    EXPECT_GT(textLocator->pagedRange().end.location, 16u);
    EXPECT_TRUE(made->hasTemporarySelection());
    // The selection shows over the page.
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !overlays->overlayViewsForOverlay(made->selectionOverlay()).isEmpty(); }));
    EXPECT_TRUE(overlays->overlayViewsForOverlay(made->selectionOverlay()).first()->isVisible());
    // Below the text: a rectangle in page points.
    const VKTLocatorPtr rect = drag(Platform::Point(100, 400), Platform::Point(300, 200));
    ASSERT_TRUE(pdfRect(rect));
    const Platform::Rect drawn = pdfRect(rect)->rect();
    EXPECT_NEAR(drawn.minX(), 100, 1.5);
    EXPECT_NEAR(drawn.minY(), 200, 1.5);
    EXPECT_NEAR(drawn.width(), 200, 1.5);
    EXPECT_NEAR(drawn.height(), 200, 1.5);
}

TEST_F(PDFDocumentEditor, PagesAreDrawnOnTheDocumentsQueueOneAtATime)
{
    QList<PDFFixturePage> pages;
    for (int i = 0; i < 50; ++i)
        pages.append(textPage({ "A page of the long report, number " + QByteArray::number(i) },
                              { 0, 0, 200, 60 }));
    VKTPDFDocumentEditorArea *made = shownPages(pages);
    ASSERT_TRUE(made);
    // At 25 % the whole column lies within a screen of the visible part: every page has a view.
    made->selectMagnificationTag(25);
    const qint64 overlapsBefore = Platform::PDFDocument::overlappingDrawingCount();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return made->pageViews().size() == 50; }))
        << made->pageViews().size();
    const QList<VKTPDFPageView *> views = made->pageViews();
    // The first display of a visible page shows nothing yet; the drawing's end shows it.
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !views.first()->lastValidCacheImage().isNull(); }));
    for (VKTPDFPageView *view : views)
        view->invalidateCache();
    // All at once: every view is visible while drawn into a large widget.
    for (VKTPDFPageView *view : views)
        view->repaint();
    int started = 0;
    for (VKTPDFPageView *view : views)
        started += view->isRenderingStarted() ? 1 : 0;
    EXPECT_GT(started, 0);
    made->renderQueue()->waitUntilDone();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return std::none_of(views.begin(), views.end(),
                            [](VKTPDFPageView *view) { return view->isRenderingStarted(); });
    }));
    EXPECT_EQ(Platform::PDFDocument::overlappingDrawingCount(), overlapsBefore);
    // A drawing of a view that went is dropped without harm.
    VKTPDFPageView *first = views.first();
    first->invalidateCache();
    first->repaint();
    made->setContinuousScrolling(false);
    made->renderQueue()->waitUntilDone();
    QCoreApplication::processEvents();
}

// Opening into a window, shown before or after the editor is put in it: each page in sight is
// drawn once, at the size it is shown at (the vertical scroll bar of a long column already
// there), not first at another width and again; and the window's first display of the pages
// shows the margin beside them as the column stands, its scroll bar for the column's height
// there already, rather than coming with a second display of the window (each scroll bar
// drawn again with it). Nor do the views made a turn later, or the bars shown then, paint the
// bars a second time.
TEST_F(PDFDocumentEditor, PagesInSightAreDrawnOnceAtTheirShownSize)
{
    QList<PDFFixturePage> pages;
    for (int i = 0; i < 8; ++i)
        pages.append(textPage({ "Section " + QByteArray::number(i) }, { 0, 0, 300, 400 }));
    const QByteArray bytes = TavrelTest::pdfFixture(pages);
    for (const bool windowShownFirst : { true, false }) {
        SCOPED_TRACE(windowShownFirst ? "window shown first" : "window shown after");
        // What the margin's vertical scroll bar is when a page is first painted.
        std::optional<bool> marginBarAtFirstPaint;
        std::optional<int> marginBarRangeAtFirstPaint;
        QHash<QObject *, int> barPaints;
        EventWatch watch([&](QObject *watched, QEvent *event) {
            if (event->type() == QEvent::Paint && qobject_cast<QScrollBar *>(watched))
                ++barPaints[watched];
            if (event->type() != QEvent::Paint || marginBarAtFirstPaint
                || !dynamic_cast<VKTPDFPageView *>(watched) || !editor || !editor->marginView())
                return;
            for (QScrollBar *bar : editor->marginView()->findChildren<QScrollBar *>()) {
                if (bar->orientation() != Qt::Vertical)
                    continue;
                marginBarAtFirstPaint = bar->isVisibleTo(window.get());
                marginBarRangeAtFirstPaint = bar->maximum();
            }
        });
        ASSERT_TRUE(shown(pdfDocument(bytes), true, windowShownFirst));
        QList<VKTPDFPageView *> inSight;
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
            inSight.clear();
            for (VKTPDFPageView *view : editor->pageViews())
                if (!view->visibleRegion().isEmpty())
                    inSight.append(view);
            return !inSight.isEmpty()
                && std::all_of(inSight.begin(), inSight.end(), [](VKTPDFPageView *view) {
                       return !view->lastValidCacheImage().isNull() && !view->isRenderingStarted();
                   });
        }));
        ASSERT_TRUE(editor->scrollView()->verticalScrollBar()->isVisible());
        for (qsizetype i = 0; i < inSight.size(); ++i) {
            EXPECT_EQ(inSight.at(i)->renderCount(), 1) << "view " << i;
            EXPECT_EQ(inSight.at(i)->lastValidCacheImage().size(),
                      inSight.at(i)->size() * inSight.at(i)->devicePixelRatioF())
                << "view " << i;
        }
        ASSERT_TRUE(marginBarAtFirstPaint.has_value());
        EXPECT_TRUE(*marginBarAtFirstPaint);
        EXPECT_GT(marginBarRangeAtFirstPaint.value_or(0), 0);
        // The turns after the first pages show: the other views are made by then.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 100)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QList<QScrollBar *> bars = editor->scrollView()->findChildren<QScrollBar *>();
        bars += editor->marginView()->findChildren<QScrollBar *>();
        for (QScrollBar *bar : std::as_const(bars)) {
            if (bar->isVisibleTo(window.get())) {
                EXPECT_EQ(barPaints.value(bar), 1)
                    << (bar->orientation() == Qt::Vertical ? "a vertical scroll bar"
                                                           : "a horizontal scroll bar");
            }
        }
        window.reset();
        delete editor.data();
        QCoreApplication::processEvents();
    }
}

// The hairline around a page: every edge pixel the white page's darkened by the border's 20 %
// black once (corners too), the inside untouched, on edges longer than the pieces the border is
// drawn in as well.
TEST_F(PDFDocumentEditor, APageHasAHairlineBorderAlongEachEdge)
{
    const std::shared_ptr<Platform::PDFDocument> pdf = Platform::PDFDocument::documentWithData(
        TavrelTest::pdfFixture({ textPage({}, { 0, 0, 200, 60 }) }));
    ASSERT_TRUE(pdf);
    for (const QSize size : { QSize(120, 80), QSize(30, 2600), QSize(4500, 3) }) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        VKTPDFPageView view(Platform::Rect(0, 0, size.width(), size.height()));
        view.setPage(pdf->pageAtIndex(0));
        view.setUseContentCache(false);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        view.render(&image);
        const int right = size.width() - 1;
        const int bottom = size.height() - 1;
        for (const QPoint edge :
             { QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom),
               QPoint(size.width() / 2, 0), QPoint(size.width() / 2, bottom),
               QPoint(0, size.height() / 2), QPoint(right, size.height() - 2),
               QPoint(right, size.height() / 2) })
            EXPECT_NEAR(qGray(image.pixel(edge)), 204, 1) << edge.x() << "," << edge.y();
        for (const QPoint inside : { QPoint(1, 1), QPoint(right - 1, bottom - 1),
                                     QPoint(size.width() / 2, size.height() / 2) })
            EXPECT_EQ(qGray(image.pixel(inside)), 255) << inside.x() << "," << inside.y();
    }
}

// The drawing queues: the work of one queue runs in order, one piece at a time; the queues of
// two documents run side by side (one waiting on the other does not hold it up); a queue that
// goes waits for its running work and drops the work not started.
TEST(PDFRenderQueue, RunsItsWorkInOrderBesideOtherQueuesAndDropsItWhenItGoes)
{
    auto first = std::make_unique<VKTPDFRenderQueue>();
    const auto second = std::make_unique<VKTPDFRenderQueue>();
    QSemaphore release;
    QSemaphore started;
    std::atomic<int> running { 0 };
    std::atomic<int> overlapping { 0 };
    QList<int> order;
    std::mutex orderMutex;
    const auto piece = [&](int index, bool waits) {
        return [&, index, waits] {
            if (running.fetch_add(1) > 0)
                ++overlapping;
            if (waits) {
                started.release();
                // Released by the other queue's work.
                EXPECT_TRUE(release.tryAcquire(1, 10000));
            }
            {
                const std::lock_guard lock(orderMutex);
                order.append(index);
            }
            --running;
        };
    };
    first->perform(piece(1, true));
    for (int i = 2; i <= 6; ++i)
        first->perform(piece(i, false));
    ASSERT_TRUE(started.tryAcquire(1, 10000));
    second->perform([&] { release.release(); });
    second->waitUntilDone();
    first->waitUntilDone();
    EXPECT_EQ(order, QList<int>({ 1, 2, 3, 4, 5, 6 }));
    EXPECT_EQ(overlapping.load(), 0);

    order.clear();
    first->perform(piece(1, true));
    for (int i = 2; i <= 6; ++i)
        first->perform(piece(i, false));
    ASSERT_TRUE(started.tryAcquire(1, 10000));
    std::thread releaser([&] {
        QThread::msleep(50);
        release.release();
    });
    first.reset();
    releaser.join();
    // Gone only after the running piece ended; the others never ran.
    EXPECT_EQ(order, QList<int>({ 1 }));
}

// A page paints every pixel of its view, nothing beneath it showing through: the white page and
// its border before the bitmap is drawn, the bitmap itself once it is, the old bitmap stretched
// while one for a new size is drawn.
TEST_F(PDFDocumentEditor, APageCoversItsViewWhileItsBitmapIsDrawnAndAfter)
{
    const std::shared_ptr<Platform::PDFDocument> pdf = Platform::PDFDocument::documentWithData(
        TavrelTest::pdfFixture({ textPage({ "Heading of the page" }, { 0, 0, 300, 200 }) }));
    ASSERT_TRUE(pdf);
    QWidget window;
    window.resize(400, 300);
    auto *view = new VKTPDFPageView(Platform::Rect(10, 10, 300, 200), &window);
    view->setPage(pdf->pageAtIndex(0));
    const auto queue = std::make_shared<VKTPDFRenderQueue>();
    view->setRenderQueue(queue);
    // The queue is held until the first picture is taken.
    QSemaphore gate;
    queue->perform([&gate] { gate.acquire(); });
    window.show();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return view->isRenderingStarted(); }));
    const auto picture = [&] {
        QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::red);
        view->render(&image);
        return image;
    };
    const auto uncovered = [](const QImage &image) {
        qsizetype red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                red += image.pixel(x, y) == QColor(Qt::red).rgb() ? 1 : 0;
        return red;
    };
    const QImage before = picture();
    EXPECT_EQ(uncovered(before), 0);
    EXPECT_NEAR(qGray(before.pixel(0, 0)), 204, 1) << "the border";
    for (const QPoint inside : { QPoint(1, 1), QPoint(100, 70), QPoint(298, 198) })
        EXPECT_EQ(qGray(before.pixel(inside)), 255) << inside.x() << "," << inside.y();
    gate.release();
    queue->waitUntilDone();
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !view->lastValidCacheImage().isNull() && !view->isRenderingStarted(); }));
    const QImage bitmap = view->lastValidCacheImage();
    ASSERT_EQ(bitmap.size(), view->size());
    const QImage drawn = picture();
    EXPECT_EQ(uncovered(drawn), 0);
    qsizetype differing = 0, dark = 0;
    for (int y = 1; y < drawn.height() - 1; ++y)
        for (int x = 1; x < drawn.width() - 1; ++x) {
            differing += drawn.pixel(x, y) != bitmap.pixel(x, y) ? 1 : 0;
            dark += qGray(drawn.pixel(x, y)) < 100 ? 1 : 0;
        }
    EXPECT_EQ(differing, 0) << "inside the border the view shows its bitmap";
    EXPECT_GT(dark, 20) << "the heading";
    // Larger: the old bitmap, stretched, covers the view until the new one is drawn.
    queue->perform([&gate] { gate.acquire(); });
    view->resize(450, 300);
    const QImage stretched = picture();
    EXPECT_TRUE(view->isRenderingStarted());
    EXPECT_EQ(uncovered(stretched), 0);
    gate.release();
    queue->waitUntilDone();
    QCoreApplication::processEvents();
}

TEST_F(PDFDocumentEditor, ALargePageZoomedFarInShowsItsTextSharply)
{
    // A3 at 400 %: 3,368 × 4,764 pixels, more than one bitmap may hold.
    PDFFixturePage a3 = textPage({ "Heading of the large sheet" }, { 0, 0, 842, 1191 });
    VKTPDFDocumentEditorArea *made = shownPages({ a3 });
    ASSERT_TRUE(made);
    made->selectMagnificationTag(400);
    VKTPDFPageView *view = made->pageViews().first();
    made->scrollToPageRect(0, Platform::Rect(60, 1100, 10, 10), false, false);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        view->update();
        return !view->sliceImage().isNull() && !view->isRenderingStarted();
    })) << view->width()
        << "x" << view->height() << " cache " << view->cacheSize().width() << " drawings "
        << view->renderCount() << " visible " << view->visibleRegion().boundingRect().width()
        << " last " << view->lastValidCacheImage().width();
    const QImage reduced = view->lastValidCacheImage();
    EXPECT_LE(qint64(reduced.width()) * reduced.height(), VKTPDFPageView::ReducedBitmapPixels);
    const QImage slice = view->sliceImage();
    EXPECT_TRUE(
        QRect(QPoint(), view->size() * view->devicePixelRatioF()).contains(view->sliceRect()));
    // The heading's glyphs are dark in the sharp slice.
    int dark = 0;
    for (int y = 0; y < slice.height(); y += 2)
        for (int x = 0; x < slice.width(); x += 2)
            dark += qGray(slice.pixel(x, y)) < 100 ? 1 : 0;
    EXPECT_GT(dark, 50);
    // Back at 100 % the page has one bitmap again and no slice.
    made->selectMagnificationTag(100);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        view->update();
        return view->sliceImage().isNull() && !view->isRenderingStarted()
            && view->cacheSize() == view->size() * view->devicePixelRatioF();
    }));
}

// A page zoomed far in keeps its sharp slice while it stays in sight, whichever page it is and
// however the pages are shown; one that left sight and comes back is drawn sharply again.
TEST_F(PDFDocumentEditor, APageInSightKeepsItsSliceAndOneComingBackGetsItAgain)
{
    struct Case
    {
        const char *name;
        bool continuous;
        quint64 page; // the page zoomed into
    };
    const Case cases[] = {
        { "FirstPageContinuous", true, 0 },
        { "ThirdPageContinuous", true, 2 },
        { "FirstPageAlone", false, 0 },
        { "ThirdPageAlone", false, 2 },
    };
    // A3 at 400 %: 3,368 × 4,764 pixels, more than one bitmap may hold.
    const QList<PDFFixturePage> pages(
        5,
        textPage({ "Heading of the large sheet", "Second line of the sheet" },
                 { 0, 0, 842, 1191 }));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VKTPDFDocumentEditorArea *made = shownPages(pages, c.continuous);
        ASSERT_TRUE(made);
        made->selectMagnificationTag(400);
        // The pages take their new size before the reader scrolls on them.
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
            const VKTPDFPageView *page = made->pageViewForPage(c.continuous ? c.page : 0);
            return page && page->width() == 842 * 4;
        }));
        const auto sharp = [&](VKTPDFPageView *view) {
            return TavrelTest::processEventsUntil([&] {
                view->update();
                const QRect seen = view->visibleRegion().boundingRect();
                const double ratio = view->devicePixelRatioF();
                return !view->sliceImage().isNull() && !view->isRenderingStarted()
                    && !seen.isEmpty()
                    && view->sliceRect().contains(
                        QRectF(QPointF(seen.topLeft()) * ratio, QSizeF(seen.size()) * ratio)
                            .toAlignedRect());
            });
        };
        // Page point 1000 at the top: 191 points below the page's top, 764 at 400 %.
        VKTPDFPageView *view = nullptr;
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
            made->scrollToPageRect(c.page, Platform::Rect(60, 1000, 10, 10), false, false);
            view = made->pageViewForPage(c.page);
            return view && view->visibleRegion().boundingRect().top() == 764;
        }));
        ASSERT_TRUE(sharp(view));
        const QRect slice = view->sliceRect();
        const int drawings = view->renderCount();
        // A few steps down, within what the slice holds: the same slice, nothing drawn again.
        for (double top = 990; top >= 950; top -= 10) {
            made->scrollToPageRect(c.page, Platform::Rect(60, top, 10, 10), false, false);
            for (int turn = 0; turn < 3; ++turn) {
                view->update();
                QCoreApplication::processEvents();
            }
            EXPECT_FALSE(view->sliceImage().isNull()) << top;
            EXPECT_EQ(view->sliceRect(), slice) << top;
        }
        EXPECT_EQ(view->renderCount(), drawings);
        if (c.continuous) {
            // Two pages on and back: the page's slice went while it was out of sight and is
            // drawn again where the reader looks.
            made->scrollToPageRect(c.page + 2, Platform::Rect(60, 1000, 10, 10), false, false);
            QCoreApplication::processEvents();
            VKTPDFPageView *away = made->pageViewForPage(c.page);
            if (away) {
                EXPECT_TRUE(away->sliceImage().isNull());
            }
            made->scrollToPageRect(c.page, Platform::Rect(60, 1000, 10, 10), false, false);
            VKTPDFPageView *back = made->pageViewForPage(c.page);
            ASSERT_TRUE(back);
            ASSERT_TRUE(sharp(back));
            int dark = 0;
            const QImage drawn = back->sliceImage();
            for (int y = 0; y < drawn.height(); y += 2)
                for (int x = 0; x < drawn.width(); x += 2)
                    dark += qGray(drawn.pixel(x, y)) < 100 ? 1 : 0;
            EXPECT_GT(dark, 50) << "the heading, sharp";
        }
        window.reset();
        delete made;
    }
}

// Runs with QT_SCALE_FACTOR=2 (the suite's "2x" test); at another scale it has nothing to show.
// A3 at 400 % on two pixels a point is 6,736 × 9,528 pixels a page, four times what one bitmap
// may hold: every page in sight is a reduced bitmap under a sharp slice, and the pages the cache
// keeps stay within its 64 M pixels however far the reader scrolls.
TEST_F(PDFDocumentEditor, ALargePageAtTwoXIsDrawnInSlicesWithinTheCacheWindow)
{
    constexpr int pageCount = 9;
    QList<PDFFixturePage> pages;
    for (int i = 0; i < pageCount; ++i)
        pages.append(textPage({ "Heading of the large sheet", "Second line of the sheet" },
                              { 0, 0, 842, 1191 }));
    VKTPDFDocumentEditorArea *made = shownPages(pages);
    ASSERT_TRUE(made);
    if (made->pageViews().first()->devicePixelRatioF() != 2)
        GTEST_SKIP() << "needs two pixels per point";
    made->selectMagnificationTag(400);
    const auto heldPixels = [&] {
        qint64 pixels = 0;
        for (VKTPDFPageView *view : made->pageViews()) {
            const QImage whole = view->lastValidCacheImage();
            const QImage slice = view->sliceImage();
            pixels
                += qint64(whole.width()) * whole.height() + qint64(slice.width()) * slice.height();
        }
        return pixels;
    };
    qint64 peak = 0;
    for (quint64 page = 0; page < quint64(pageCount); ++page) {
        SCOPED_TRACE(page);
        // The top of each page's text: its heading at 72 points from the page's top.
        made->scrollToPageRect(page, Platform::Rect(60, 1080, 10, 10), false, false);
        VKTPDFPageView *view = made->pageViewForPage(page);
        ASSERT_TRUE(view);
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
            view->update();
            peak = std::max(peak, heldPixels());
            return !view->sliceImage().isNull() && !view->isRenderingStarted();
        }));
        const QSize backing = view->size() * 2;
        ASSERT_EQ(backing, QSize(6736, 9528));
        const QImage reduced = view->lastValidCacheImage();
        EXPECT_LE(qint64(reduced.width()) * reduced.height(), VKTPDFPageView::ReducedBitmapPixels);
        // The slice is the part in sight widened by a screen each way, never the whole page.
        const QImage slice = view->sliceImage();
        const QSize seen = view->visibleRegion().boundingRect().size() * 2;
        EXPECT_LE(qint64(slice.width()) * slice.height(), 9 * qint64(seen.width()) * seen.height());
        EXPECT_TRUE(QRect(QPoint(), backing).contains(view->sliceRect()));
        // The heading's glyphs are dark in the sharp slice.
        int dark = 0;
        for (int y = 0; y < slice.height(); y += 2)
            for (int x = 0; x < slice.width(); x += 2)
                dark += qGray(slice.pixel(x, y)) < 100 ? 1 : 0;
        EXPECT_GT(dark, 50);
        peak = std::max(peak, heldPixels());
    }
    EXPECT_LE(peak, qint64(64) * 1000 * 1000);
}

TEST_F(PDFDocumentEditor, AWheelScrollsThePagesAndWithShiftZooms)
{
    QList<PDFFixturePage> pages(3, textPage({ "Page" }));
    VKTPDFDocumentEditorArea *made = shownPages(pages);
    ASSERT_TRUE(made);
    made->zoomToActualSize(nullptr);
    VKTOverlayView *overlays = made->overlayView();
    const auto wheel = [&](Qt::KeyboardModifiers modifiers) {
        const QPointF at(100, 100);
        QWheelEvent event(at, overlays->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(overlays, &event);
        QCoreApplication::processEvents();
    };
    const double before = made->magnificationView()->magnificationFactor();
    wheel(Qt::ShiftModifier);
    EXPECT_NE(made->magnificationView()->magnificationFactor(), before);
    const double zoomed = made->magnificationView()->magnificationFactor();
    // Without Shift the pages scroll down, and the magnification stays.
    const double top = overlays->locationRect().minY();
    wheel(Qt::NoModifier);
    EXPECT_EQ(made->magnificationView()->magnificationFactor(), zoomed);
    EXPECT_GT(overlays->locationRect().minY(), top);
}

TEST_F(PDFDocumentEditor, APageChangedWhileItIsDrawnIsDrawnAgain)
{
    VKTPDFDocumentEditorArea *made
        = shownPages({ textPage({ "Before" }), textPage({ "After" }) }, false);
    ASSERT_TRUE(made);
    VKTPDFPageView *view = made->pageViews().first();
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !view->lastValidCacheImage().isNull() && !view->isRenderingStarted(); }));
    view->invalidateCache();
    view->repaint();
    ASSERT_TRUE(view->isRenderingStarted());
    // The annotations switch drops the bitmap being drawn; nothing else asks for a display.
    made->toggleShowAnnotations(nullptr);
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !view->lastValidCacheImage().isNull() && !view->isRenderingStarted(); }));
}

TEST_F(PDFDocumentEditor, FarInvisiblePagesDropTheirBitmaps)
{
    QList<PDFFixturePage> pages;
    for (int i = 0; i < 12; ++i)
        pages.append(textPage({ "Page" }, { 0, 0, 200, 60 }));
    VKTPDFDocumentEditorArea *made = shownPages(pages);
    ASSERT_TRUE(made);
    const auto drawn = [&](quint64 page) {
        VKTPDFPageView *view = made->pageViewForPage(page);
        return view && !view->lastValidCacheImage().isNull();
    };
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return drawn(0); }));
    // Pages 6 and 7 away from the current first page: give both a bitmap, then let them go
    // out of sight.
    made->scrollToPage(6, false);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return drawn(6) && drawn(7); }));
    made->scrollToPage(0, false);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return made->pageIndex() == 0; }));
    ASSERT_TRUE(made->pageViewForPage(6)->visibleRegion().isEmpty());
    made->updatePageViewCaches(false);
    EXPECT_TRUE(drawn(6));
    EXPECT_FALSE(drawn(7));
}

// A PDF of 40 pages of 300 × 400 points, but page 30 (past those whose boxes the layout reads
// first) of \a box.
constexpr quint64 farPageColumnCount = 40;
constexpr quint64 farPage = 30;
static_assert(farPage >= VKTPDFDocumentEditorArea::PageSizesReadFirst);
QByteArray columnWithAFarPage(const QRectF &box)
{
    QList<PDFFixturePage> pages;
    for (quint64 i = 0; i < farPageColumnCount; ++i)
        pages.append(textPage({ "Section " + QByteArray::number(i) },
                              i == farPage ? box : QRectF(0, 0, 300, 400)));
    return TavrelTest::pdfFixture(pages);
}

// A long column is laid out from its first pages' boxes, the others standing at the last one's
// size until they are read. A larger page further down then widens and lengthens the column: the
// first page, drawn at the width the guess gave, ends drawn at the width it is shown at, and a
// reader who had scrolled keeps the page at the top.
TEST_F(PDFDocumentEditor, PagesLaidOutBeforeTheirBoxesAreReadEndAtTheirOwnSizes)
{
    constexpr quint64 count = farPageColumnCount;
    constexpr quint64 wide = farPage;
    const QByteArray bytes = columnWithAFarPage(QRectF(0, 0, 600, 800));
    for (const bool scrolled : { false, true }) {
        SCOPED_TRACE(scrolled ? "scrolled to page 35 first" : "at the top");
        Platform::Error error;
        editor = VKTPDFDocumentEditorArea::make(pdfDocument(bytes), project.get(), &error);
        ASSERT_TRUE(editor);
        editor->setContinuousScrolling(true);
        putInShownWindow(editor);
        ASSERT_FALSE(HasFatalFailure());
        // Laid out before the boxes are read: every page as wide as the first ones, and the
        // first page drawing at the width that gives.
        ASSERT_FALSE(editor->hasReadAllPageSizes());
        EXPECT_EQ(editor->frameForPage(wide), Platform::Rect(0, 410.0 * wide, 300, 400));
        VKTPDFPageView *first = editor->pageViewForPage(0);
        ASSERT_TRUE(first);
        EXPECT_TRUE(first->isRenderingStarted());
        const QSize guessed = first->cacheSize();
        if (scrolled) {
            editor->scrollToPage(35, false);
            ASSERT_NEAR(editor->overlayView()->locationRect().minY(),
                        editor->frameForPage(35).minY(), 1);
            editor->readAllPageSizes();
            EXPECT_NEAR(editor->overlayView()->locationRect().minY(),
                        editor->frameForPage(35).minY(), 1);
        }
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return editor->hasReadAllPageSizes(); }));
        // The column as every page's box gives it: the wide page sets its width.
        EXPECT_EQ(editor->frameForPage(0), Platform::Rect(150, 0, 300, 400));
        EXPECT_EQ(editor->frameForPage(wide), Platform::Rect(0, 410.0 * wide, 600, 800));
        EXPECT_EQ(editor->frameForPage(wide + 1),
                  Platform::Rect(150, 410.0 * (wide + 1) + 400, 300, 400));
        EXPECT_EQ(editor->pagedDocumentView()->frame().size,
                  Platform::Size(600, 410.0 * count - 10 + 400));
        if (!scrolled) {
            first = editor->pageViewForPage(0);
            ASSERT_TRUE(first);
            ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
                return !first->lastValidCacheImage().isNull() && !first->isRenderingStarted();
            }));
            const QSize shownSize = first->size() * first->devicePixelRatioF();
            EXPECT_LT(shownSize.width(), guessed.width());
            EXPECT_EQ(first->lastValidCacheImage().size(), shownSize);
        } else {
            EXPECT_NEAR(editor->overlayView()->locationRect().minY(),
                        editor->frameForPage(35).minY(), 1);
        }
        window.reset();
        delete editor.data();
        QCoreApplication::processEvents();
    }
}

TEST_F(PDFDocumentEditor, ALongDocumentShowsEveryPageWithViewsOnlyNearTheVisibleOnes)
{
    constexpr quint64 count = 200;
    QList<PDFFixturePage> pages;
    for (quint64 i = 0; i < count; ++i)
        pages.append(textPage({ "Section " + QByteArray::number(i) }));
    VKTPDFDocumentEditorArea *made = shownPages(pages);
    ASSERT_TRUE(made);
    made->zoomToActualSize(nullptr);
    // Views for the pages within a screen of the visible part and those whose bitmaps are
    // kept, not one a page.
    constexpr qsizetype fewViews = 2 * VKTPDFDocumentEditorArea::CachedPageDistance + 6;
    EXPECT_LE(made->pageViews().size(), fewViews);
    for (quint64 page = 0; page < count; ++page) {
        SCOPED_TRACE(page);
        made->scrollToPage(page, false);
        VKTPDFPageView *view = made->pageViewForPage(page);
        ASSERT_TRUE(view);
        EXPECT_TRUE(
            TavrelTest::processEventsUntil([&] { return !view->visibleRegion().isEmpty(); }));
        EXPECT_EQ(view->frame(), made->frameForPage(page));
        EXPECT_EQ(view->page(), made->pdfDocument()->pageAtIndex(qint64(page)));
        EXPECT_LE(made->pageViews().size(), fewViews);
    }
    // The last page after End: drawn, and its text found where it is shown.
    made->scrollToBeginningOfDocument(nullptr);
    made->scrollToEndOfDocument(nullptr);
    VKTPDFPageView *last = made->pageViewForPage(count - 1);
    ASSERT_TRUE(last);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !last->lastValidCacheImage().isNull() && !last->isRenderingStarted(); }));
    const QImage image = last->lastValidCacheImage();
    int dark = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            dark += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
    EXPECT_GT(dark, 20);
    const QList<VKTLocatorPtr> found = made->locatorsForText(u"Section 199"_s, 0);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(made->pageIndexesForLocator(found.first()), QList<quint64> { count - 1 });
    EXPECT_TRUE(
        made->overlayView()->locationRect().intersects(made->boundsForLocator(found.first())));
}

TEST_F(PDFDocumentEditor, AnnotationsAreDrawnOnlyWhenShownAndPopupsNever)
{
    PDFFixturePage page;
    page.mediaBox = { 0, 0, 100, 100 };
    page.annotations = { { "Square", { 10, 10, 30, 30 }, "0 0 1 rg 0 0 30 30 re f" },
                         { "Popup", { 60, 60, 30, 30 }, "1 0 0 rg 0 0 30 30 re f" } };
    VKTPDFDocumentEditorArea *made = shownPages({ page });
    ASSERT_TRUE(made);
    made->zoomToActualSize(nullptr);
    VKTPDFPageView *view = made->pageViews().first();
    const auto drawn = [&] {
        EXPECT_TRUE(TavrelTest::processEventsUntil(
            [&] { return !view->lastValidCacheImage().isNull() && !view->isRenderingStarted(); }));
        return view->lastValidCacheImage();
    };
    // Pixel (x, 100 - y) of the upright bitmap, scaled to its size.
    const auto pixel = [](const QImage &image, double x, double y) {
        return image.pixelColor(int(x / 100 * image.width()),
                                int((100 - y) / 100 * image.height()));
    };
    QImage image = drawn();
    EXPECT_EQ(pixel(image, 25, 25), QColor(0, 0, 255));
    EXPECT_EQ(pixel(image, 75, 75), QColor(255, 255, 255));
    EXPECT_TRUE(made->showAnnotations());
    made->toggleShowAnnotations(nullptr);
    EXPECT_FALSE(view->showAnnotations());
    view->repaint();
    image = drawn();
    EXPECT_EQ(pixel(image, 25, 25), QColor(255, 255, 255));
    // A new editor shows them again.
    Platform::Error error;
    std::unique_ptr<VKTPDFDocumentEditorArea> another(
        VKTPDFDocumentEditorArea::make(made->document(), project.get(), &error));
    ASSERT_TRUE(another);
    EXPECT_TRUE(another->showAnnotations());
}

// Prints to a PDF file instead of showing the print panel.
class PDFFilePanel : public Platform::PrintPanelPresenter
{
public:
    void beginSheet(Platform::PrintOperation &, QPrinter &printer, Platform::Window *,
                    std::function<void(bool)> done) override
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        done(true);
    }
    QString path;
};

// The printed margin counts from the page's top, as the printed page is drawn; the print bounds
// of a quotation count from the page's bottom edge.
TEST_F(PDFDocumentEditor, APrintedQuotationHasItsBarBesideIt)
{
    VKTDocument *document = pdfDocument(TavrelTest::pdfFixture({ textPage({ "Heading" }) }));
    // Near the page's top: 40 to 190 points below it.
    quotation(document, VKTPDFRectLocator(0, Platform::Rect(100, 602, 200, 150)));
    VKTPDFDocumentEditorArea *made = shown(document);
    ASSERT_TRUE(made);
    QTemporaryDir folder;
    const auto panel = std::make_shared<PDFFilePanel>();
    panel->path = folder.filePath(u"printed.pdf"_s);
    Platform::PrintOperation::setPrintPanelPresenter(panel);
    made->printDocument(nullptr);
    Platform::PrintOperation::setPrintPanelPresenter(nullptr);
    const auto pdf = Platform::PDFDocument::documentWithContentsOfFile(panel->path);
    ASSERT_TRUE(pdf);
    ASSERT_EQ(pdf->pageCount(), 1);
    const Platform::Rect box = pdf->pageAtIndex(0)->cropBox();
    const QImage sheet
        = pdf->pageAtIndex(0)->renderedImage(QSize(int(box.width()), int(box.height())));
    ASSERT_FALSE(sheet.isNull());
    // The page stands in the left three quarters; the margin's marks lie to its right.
    int top = sheet.height();
    int bottom = -1;
    for (int y = 0; y < sheet.height(); ++y) {
        for (int x = sheet.width() * 3 / 4 + 4; x < sheet.width() - 4; ++x) {
            if (qGray(sheet.pixel(x, y)) < 200) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    ASSERT_GE(bottom, 0) << "no margin drawn";
    EXPECT_LT(bottom, sheet.height() / 2) << "the bar stands from " << top << " to " << bottom;
}

TEST_F(PDFDocumentEditor, PrintedPagesStandWithoutGapsAndDrawTheirPages)
{
    VKTPDFDocumentEditorArea *made
        = shownPages({ textPage({ "First" }), textPage({ "Second" }, { 0, 0, 595.3, 841.9 }, 90) });
    ASSERT_TRUE(made);
    made->loadPrintingView();
    auto *printing = dynamic_cast<VKTPDFDocumentPrintingView *>(made->printingView());
    ASSERT_TRUE(printing);
    ASSERT_EQ(printing->pageViews().size(), 2);
    EXPECT_EQ(made->printPageViews().at(0)->frame(), Platform::Rect(0, 0, 612, 792));
    EXPECT_EQ(made->printPageViews().at(1)->frame(), Platform::Rect(0, 792, 842, 596));
    EXPECT_FALSE(made->printPageViews().at(1)->showPageBackground());
    EXPECT_FALSE(made->printPageViews().at(1)->useContentCache());
    // Outside the drawing of a page nothing has print bounds.
    EXPECT_EQ(made->boundsForLocatorForPrinting(
                  std::make_shared<VKTPDFRectLocator>(0, Platform::Rect(10, 20, 30, 40))),
              Platform::Rect());
    EXPECT_EQ(made->boundsForLocatorForPrinting(nullptr), Platform::Rect());
    // A printed page draws the page directly.
    QImage sheet(612, 792, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    {
        QPainter painter(&sheet);
        printing->drawContentForPage(painter, 0);
    }
    bool ink = false;
    for (int y = 60; y < 110 && !ink; ++y)
        for (int x = 70; x < 140 && !ink; ++x)
            ink = qGray(sheet.pixel(x, y)) < 128;
    EXPECT_TRUE(ink);
}

class CountingBeeps : public Platform::BeepSink
{
public:
    void beep() override { ++beeps; }
    int beeps = 0;
};

TEST_F(PDFDocumentEditor, TheOutlineListsItsEntriesAndTakesTheReaderThere)
{
    using TavrelTest::PDFFixtureOutline;
    QList<PDFFixturePage> pages(3, textPage({ "Chapter" }));
    const QByteArray bytes = TavrelTest::pdfFixture(
        pages,
        { PDFFixtureOutline { "Introduction\nand aims", 0, 72, 700, {} },
          PDFFixtureOutline { "Part two",
                              -1,
                              0,
                              0,
                              { PDFFixtureOutline { "Beyond the page", 1, 5000, 5000, {} },
                                PDFFixtureOutline { "Nowhere", -1, 0, 0, {} } } },
          PDFFixtureOutline { "Last", 2, 72, 400, {} } });
    VKTPDFDocumentEditorArea *made = shown(pdfDocument(bytes));
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->hasOutline());
    QComboBox *button = made->outlineButton();
    ASSERT_TRUE(button);
    // The entry without a destination and without entries of its own is left out; one with
    // entries stands, disabled, before them, indented.
    ASSERT_EQ(button->count(), 4);
    EXPECT_EQ(made->outlineMenuEntries().at(0).title, u"Introduction and aims"_s);
    EXPECT_EQ(made->outlineMenuEntries().at(2).indentationLevel, 1);
    auto *model = qobject_cast<QStandardItemModel *>(button->model());
    ASSERT_TRUE(model);
    EXPECT_TRUE(model->item(0)->isEnabled());
    EXPECT_FALSE(model->item(1)->isEnabled());
    // A point outside its page's crop box goes to the page's top left corner.
    EXPECT_EQ(made->outlineTargetPoint(made->outlineMenuEntries().at(2)), Platform::Point(0, 792));
    CountingBeeps beeps;
    Platform::Application::shared().setBeepSink(&beeps);
    made->selectOutline(1);
    EXPECT_EQ(beeps.beeps, 1);
    Platform::Application::shared().setBeepSink(nullptr);
    // Following the last entry shows its page, and the pop-up follows the scrolling.
    made->selectOutline(3);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return made->pageIndex() == 2; }));
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return button->currentIndex() == 3; }));
}

TEST_F(PDFDocumentEditor, AnOutlineGoingNowhereHasNoButton)
{
    using TavrelTest::PDFFixtureOutline;
    VKTPDFDocumentEditorArea *made = shown(pdfDocument(TavrelTest::pdfFixture(
        { textPage({ "Only" }) }, { PDFFixtureOutline { "Nowhere", -1, 0, 0, {} } })));
    ASSERT_TRUE(made);
    EXPECT_FALSE(made->hasOutline());
    EXPECT_FALSE(made->outlineButton());
}

TEST_F(PDFDocumentEditor, PDFDocumentsOpenInThePDFEditor)
{
    VKTPagedEditorsUI::install();
    const VKTEditorAreas::DocumentEditorMaker *maker
        = VKTEditorAreas::documentEditorMaker(VKTRendererTypePDF);
    ASSERT_TRUE(maker);
    Platform::Error error;
    std::unique_ptr<VKTArea> area((*maker)(
        pdfDocument(TavrelTest::pdfFixture({ textPage({ "Hi" }) })), project.get(), &error));
    EXPECT_TRUE(dynamic_cast<VKTPDFDocumentEditorArea *>(area.get()));
    EXPECT_EQ((*maker)(pdfDocument(QByteArray("x"), QByteArray()), project.get(), &error), nullptr);
    EXPECT_EQ(error.code(), 259);
}

TEST_F(PDFDocumentEditor, PDFsOfOtherProgramsOpenAndDraw)
{
    const QString paths[] = { u"/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf"_s,
                              u"/usr/share/doc/libtasn1-doc/libtasn1.pdf"_s };
    int opened = 0;
    for (const QString &path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        SCOPED_TRACE(path.toStdString());
        VKTPDFDocumentEditorArea *made = shown(pdfDocument(file.readAll()));
        ASSERT_TRUE(made);
        ++opened;
        EXPECT_GT(made->numberOfPages(), 1u);
        ASSERT_TRUE(made->lookupTable());
        // Fitting the page to the width keeps the first page at the top.
        EXPECT_EQ(made->pageIndex(), 0u);
        VKTPDFPageView *first = made->pageViews().first();
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
            return !first->lastValidCacheImage().isNull();
        })) << made->pageIndex();
        const QImage image = first->lastValidCacheImage();
        bool ink = false;
        for (int y = 0; y < image.height() && !ink; y += 2)
            for (int x = 0; x < image.width() && !ink; x += 2)
                ink = qGray(image.pixel(x, y)) < 128;
        EXPECT_TRUE(ink);
        EXPECT_FALSE(made->locatorsForText(u"the"_s, 1).isEmpty());
        window.reset();
        delete editor.data();
    }
    if (opened == 0)
        GTEST_SKIP() << "no PDF files of other programs here";
}

TEST_F(PDFDocumentEditor, AWindowClosedWithTheEditorOpenLeavesNoWidgets)
{
    // Widgets of earlier tests still waiting for their deletion go first.
    const auto deleteLater = [] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    deleteLater();
    const qsizetype before = QApplication::allWidgets().size();
    VKTPDFDocumentEditorArea *made
        = shownPages({ textPage({ "Field notes" }), textPage({ "Next" }) });
    ASSERT_TRUE(made);
    ASSERT_TRUE(made->showAnnotationsButton());
    EXPECT_GT(QApplication::allWidgets().size(), before);
    window.reset();
    delete editor.data();
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] {
        deleteLater();
        return QApplication::allWidgets().size() == before;
    })) << QApplication::allWidgets().size() - before
        << " widgets left";
}

// A page past those read first that is in sight when its box is read: it is drawn again at its
// own shape, and a rectangle quotation on it follows it.
TEST_F(PDFDocumentEditor, AFarPageInSightTakesItsOwnShapeWithItsQuotation)
{
    constexpr quint64 wide = farPage;
    VKTDocument *document = pdfDocument(columnWithAFarPage(QRectF(0, 0, 800, 300)));
    const Platform::Rect quoted(100, 100, 200, 100);
    VKTQuotation *onWide = quotation(document, VKTPDFRectLocator(wide, quoted));
    Platform::Error error;
    editor = VKTPDFDocumentEditorArea::make(document, project.get(), &error);
    ASSERT_TRUE(editor);
    editor->setContinuousScrolling(true);
    editor->setShowOnlySelectedQuotations(false);
    putInShownWindow(editor);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(editor->hasReadAllPageSizes());
    editor->scrollToPage(wide, false);
    editor->updateCurrentQuotations();
    editor->updateView();
    // Standing at the guessed portrait size, the quotation where that frame puts it.
    EXPECT_EQ(editor->frameForPage(wide).size, Platform::Size(300, 400));
    std::shared_ptr<VKTRectOverlay> overlay = editor->rectOverlayForQuotation(onWide);
    ASSERT_TRUE(overlay);
    EXPECT_EQ(editor->overlayRectForRect(editor->overlayView(), overlay->rect()),
              editor->convertRectFromPage(quoted, wide));
    editor->readAllPageSizes();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        VKTPDFPageView *view = editor->pageViewForPage(wide);
        return view && !view->lastValidCacheImage().isNull() && !view->isRenderingStarted();
    }));
    EXPECT_EQ(editor->frameForPage(wide), Platform::Rect(0, 410.0 * wide, 800, 300));
    EXPECT_NEAR(editor->overlayView()->locationRect().minY(), editor->frameForPage(wide).minY(),
                1.5);
    VKTPDFPageView *view = editor->pageViewForPage(wide);
    EXPECT_EQ(view->lastValidCacheImage().size(), view->size() * view->devicePixelRatioF());
    EXPECT_NEAR(double(view->width()) / view->height(), 800.0 / 300, 0.02);
    overlay = editor->rectOverlayForQuotation(onWide);
    ASSERT_TRUE(overlay);
    const Platform::Rect shown = editor->convertRectFromPage(quoted, wide);
    EXPECT_EQ(shown, Platform::Rect(100, 410.0 * wide + 100, 200, 100));
    EXPECT_EQ(editor->overlayRectForRect(editor->overlayView(), overlay->rect()), shown);
    // Its drawing stands there too.
    const QList<Platform::View *> drawn
        = editor->overlayView()->overlayViewsForOverlay(overlay.get());
    ASSERT_FALSE(drawn.isEmpty());
    const Platform::Rect location = editor->overlayView()->locationRect();
    const double scale = editor->overlayView()->height() / location.height();
    EXPECT_NEAR(drawn.first()->geometry().center().y(), (shown.midY() - location.minY()) * scale,
                3);
    EXPECT_NEAR(drawn.first()->geometry().height(), shown.height() * scale, 3);
}

// The worker reads the boxes from the file opened again: where it can no longer open it, the
// boxes are read from the editor's own document, and the column still ends at every page's size.
TEST_F(PDFDocumentEditor, BoxesTheWorkerCannotReadAreReadFromTheOpenDocument)
{
    const QByteArray bytes = columnWithAFarPage(QRectF(0, 0, 600, 800));
    for (const bool removed : { false, true }) {
        SCOPED_TRACE(removed ? "the file removed" : "the file no longer a PDF");
        VKTDocument *document = pdfDocument(bytes);
        Platform::Error error;
        editor = VKTPDFDocumentEditorArea::make(document, project.get(), &error);
        ASSERT_TRUE(editor);
        const QString path
            = document->medium()->contentHandle()->mainContent()->currentURL().toLocalFile();
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        if (removed) {
            ASSERT_TRUE(QFile::remove(path));
        } else {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("%PDF-1.4 cut short");
        }
        editor->setContinuousScrolling(true);
        putInShownWindow(editor);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return editor->hasReadAllPageSizes(); }));
        EXPECT_EQ(editor->frameForPage(farPage), Platform::Rect(0, 410.0 * farPage, 600, 800));
        window.reset();
        delete editor.data();
        QCoreApplication::processEvents();
    }
}

// The PDF editor of a stored document in an opened project, so that its actions reach the store:
// one page of two text lines and a code to drag onto it.
class PDFEditorInProject : public StoredDocumentProjectTest
{
protected:
    void SetUp() override
    {
        const QByteArray bytes
            = TavrelTest::pdfFixture({ textPage({ "Field notes", "The market opens at dawn" }) });
        const std::shared_ptr<Platform::PDFDocument> pdf
            = Platform::PDFDocument::documentWithData(bytes);
        ASSERT_TRUE(pdf);
        const QByteArray table
            = VKTPDFLookupTable::lookupTableWithPDFDocument(*pdf)->serialRepresentation();
        openWithDocument(u"Report"_s, VKTRendererTypePDF, [&](VKTDocument *report) {
            Platform::ManagedObjectContext *context = report->managedObjectContext();
            // What coding a quotation links with.
            VKTRelation::createDefaultRelationsForManagedObjectContext(context, nullptr);
            const auto library = libraryContext();
            auto *medium = VKTMedium::insertInManagedObjectContext(context);
            medium->setName(report->name());
            medium->setContentHandle(VKTContentHandle::contentHandleWithData(
                bytes, QString(), u"com.adobe.pdf"_s, library.get()));
            report->setMedium(medium);
            auto *metadatum = VKTMediumMetadatum::insertInManagedObjectContext(context);
            metadatum->setName(VKTMediumMetadatumNamePDFLookupTable);
            metadatum->setMedium(medium);
            metadatum->setContentHandle(VKTContentHandle::contentHandleWithData(
                table, QString(), u"public.data"_s, library.get()));
            code = VKTTag::insertInManagedObjectContext(context);
            code->setName(u"Market"_s);
            code->setProject(report->project());
        });
        if (HasFatalFailure())
            return;
        Platform::Error error;
        ASSERT_TRUE(libraryContext()->save(&error)) << error.debugDescription().toStdString();
        ASSERT_TRUE(controller->managedObjectContext()->save(&error))
            << error.debugDescription().toStdString();

        editor = VKTPDFDocumentEditorArea::make(document, windowed, &error);
        ASSERT_TRUE(editor) << error.localizedDescription().toStdString();
        editor->setContinuousScrolling(true);
        window = std::make_unique<Platform::Window>();
        auto *host = new VKTAreaHost(QRect(0, 0, 700, 500));
        window->setContentView(host);
        window->resize(700, 500);
        // The actions find the project along the editor's chain, as in the project window.
        window->setNextResponder(windowed);
        host->setArea(editor);
        window->show();
        ASSERT_TRUE(TavrelTest::processEventsUntil(
            [&] { return editor->viewInstalled() && !editor->isLoadingDocument(); }));
    }
    void TearDown() override
    {
        window.reset();
        delete editor.data();
        closeProject();
    }
    std::shared_ptr<Platform::ManagedObjectContext> libraryContext() const
    {
        return VKTModel::libraryManagedObjectContext(controller->managedObjectContext().get());
    }
    // The overlay view's widget point over the page point \a page of the first page.
    QPointF onPage(const Platform::Point &page) const
    {
        VKTOverlayView *overlays = editor->overlayView();
        const Platform::Point inView
            = overlays->convertPointFromLocation(editor->convertPointFromPage(page, 0));
        return overlays->boundsTransform().map(inView.toQPointF());
    }
    void drag(const Platform::Point &from, const Platform::Point &to)
    {
        VKTOverlayView *overlays = editor->overlayView();
        const auto inView = [&](const Platform::Point &page) {
            return overlays->convertPointFromLocation(editor->convertPointFromPage(page, 0));
        };
        overlays->mouseDownAt(inView(from), 1, Qt::NoModifier);
        overlays->mouseDraggedTo(inView(Platform::Point((from.x + to.x) / 2, to.y)));
        overlays->mouseDraggedTo(inView(to));
        overlays->mouseUpAt(inView(to), Qt::NoModifier);
    }
    bool isCoded(VKTQuotation *quotation) const
    {
        for (Platform::ManagedObject *object : Platform::ObjectStoreConvenience::findAll(
                 *controller->managedObjectContext(), VKTTagQuotationLink::entityName())) {
            auto *link = dynamic_cast<VKTTagQuotationLink *>(object);
            if (link && !link->isDeleted() && link->source() == code && link->target() == quotation)
                return true;
        }
        return false;
    }

    VKTTag *code = nullptr;
    std::unique_ptr<Platform::Window> window;
    QPointer<VKTPDFDocumentEditorArea> editor;
};

// A code dropped on a passage or a rectangle selected on the page becomes a quotation coded with
// it in one undoable step, and the new quotation is the one selected; a drop beside the selection
// is refused and makes nothing.
TEST_F(PDFEditorInProject, ACodeDroppedOnTheSelectionQuotesAndCodesIt)
{
    Platform::Pasteboard *pasteboard = Platform::Pasteboard::pasteboardWithUniqueName();
    pasteboard->clearContents();
    VKTManagedObjectPasteboardSupport::putEntities({ code }, pasteboard);
    VKTOverlayView *overlays = editor->overlayView();
    struct Case
    {
        const char *name;
        Platform::Point from, to; // the drag that selects, in page points
        Platform::Point over; // where the code is let go
        bool takes;
        bool text; // a text locator, else a rectangle
    };
    const Case cases[] = {
        // Along the second line (baseline 690): its first words.
        { "OnSelectedText", { 75, 696 }, { 170, 696 }, { 100, 696 }, true, true },
        { "OnASelectedRectangle", { 100, 400 }, { 300, 200 }, { 200, 300 }, true, false },
        { "BesideTheSelection", { 100, 400 }, { 300, 200 }, { 400, 100 }, false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        drag(c.from, c.to);
        ASSERT_TRUE(editor->hasTemporarySelection());
        editor->updateView();
        Platform::DraggingSession session(pasteboard, Platform::DragOperationEvery);
        session.begin(QPointF(overlays->mapToGlobal(QPoint(0, 0))));
        session.moveOver(overlays, overlays, onPage(c.over));
        EXPECT_EQ(session.currentOperation() != Platform::DragOperationNone, c.takes);
        session.release();
        if (!c.takes) {
            EXPECT_EQ(session.endedOperation(), Platform::DragOperationNone);
            EXPECT_TRUE(layer->quotations().isEmpty());
            EXPECT_TRUE(editor->hasTemporarySelection());
            continue;
        }
        EXPECT_NE(session.endedOperation(), Platform::DragOperationNone);
        ASSERT_EQ(layer->quotations().size(), 1);
        VKTQuotation *made = layer->quotations().first();
        const VKTLocatorPtr locator = made->locatorObject();
        EXPECT_EQ(dynamic_cast<const VKTPDFTextLocator *>(locator.get()) != nullptr, c.text);
        EXPECT_EQ(pdfRect(locator) != nullptr, !c.text);
        EXPECT_TRUE(isCoded(made));
        EXPECT_EQ(editor->selectedQuotations(), QList<VKTQuotation *> { made });
        EXPECT_FALSE(editor->hasTemporarySelection());
        ASSERT_TRUE(TavrelTest::processEventsUntil(
            [&] { return editor->currentQuotations().contains(made); }));
        editor->updateView();
        EXPECT_TRUE(c.text ? bool(editor->textOverlayForQuotation(made))
                           : bool(editor->rectOverlayForQuotation(made)));

        // The quotation and its coding were one step.
        ASSERT_TRUE(controller->undoManager()->canUndo());
        controller->undoManager()->undo();
        EXPECT_TRUE(layer->quotations().isEmpty());
        EXPECT_FALSE(controller->undoManager()->canUndo());
        editor->setSelectedQuotations({});
        ASSERT_TRUE(
            TavrelTest::processEventsUntil([&] { return editor->currentQuotations().isEmpty(); }));
        editor->updateView();
    }
}

// "Quick Coding" and "Add Last Used Codes" code with the codes of the latest coding: a passage or
// a rectangle selected on the page becomes a quotation coded with them, a selected quotation gets
// them; with nothing selected the command is off.
TEST_F(PDFEditorInProject, QuickCodingCodesTheSelectionWithTheLastUsedCodes)
{
    class CommandItem : public Platform::UserInterfaceItem
    {
    public:
        QString action() const override { return u"assignTagsAgain:"_s; }
        qint64 tag() const override { return 0; }
        void setState(Platform::ControlState) override { }
    };
    const auto enabled = [&] {
        CommandItem item;
        return editor->validateUserInterfaceItem(item);
    };

    // A quotation that is not coded yet, made from a rectangle.
    drag({ 100, 400 }, { 300, 200 });
    ASSERT_TRUE(editor->hasTemporarySelection());
    if (!VKTLinkTagsToQuotationsAction::lastUsedTagNames()) {
        EXPECT_FALSE(enabled()) << "no codes used yet";
    }
    editor->newQuotationFromSelection(nullptr);
    ASSERT_EQ(layer->quotations().size(), 1);
    VKTQuotation *uncoded = layer->quotations().first();
    ASSERT_FALSE(isCoded(uncoded));
    // The latest coding of the process is the one the command repeats.
    {
        VKTQuotation *other = nullptr;
        drag({ 100, 150 }, { 200, 100 });
        editor->newQuotationFromSelection(nullptr);
        for (VKTQuotation *quotation : layer->quotations())
            if (quotation != uncoded)
                other = quotation;
        ASSERT_TRUE(other);
        VKTActions::performActionFromInterface(
            editor,
            std::make_shared<VKTLinkTagsToQuotationsAction>(QList<VKTTag *> { code },
                                                            QList<VKTQuotation *> { other }));
        ASSERT_TRUE(isCoded(other));
        ASSERT_EQ(VKTLinkTagsToQuotationsAction::lastUsedTagNames(), QStringList { u"Market"_s });
    }

    enum class Selected { Nothing, Text, Rectangle, Quotation };
    struct Case
    {
        const char *name;
        Selected selected;
        bool enabled;
    };
    const Case cases[] = {
        { "NothingSelected", Selected::Nothing, false },
        { "SelectedText", Selected::Text, true },
        { "ASelectedRectangle", Selected::Rectangle, true },
        { "ASelectedQuotation", Selected::Quotation, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        editor->setSelectedQuotations({});
        const qsizetype before = layer->quotations().size();
        switch (c.selected) {
        case Selected::Nothing:
            ASSERT_FALSE(editor->hasTemporarySelection());
            break;
        case Selected::Text:
            // Along the second line (baseline 690): its first words.
            drag({ 75, 696 }, { 170, 696 });
            ASSERT_TRUE(editor->hasTemporarySelection());
            break;
        case Selected::Rectangle:
            drag({ 350, 400 }, { 500, 300 });
            ASSERT_TRUE(editor->hasTemporarySelection());
            break;
        case Selected::Quotation:
            editor->setSelectedQuotations({ uncoded });
            break;
        }
        EXPECT_EQ(enabled(), c.enabled);
        if (!c.enabled)
            continue;
        editor->assignTagsAgain(nullptr);
        if (c.selected == Selected::Quotation) {
            EXPECT_EQ(layer->quotations().size(), before);
            EXPECT_TRUE(isCoded(uncoded));
            continue;
        }
        ASSERT_EQ(layer->quotations().size(), before + 1);
        VKTQuotation *made = nullptr;
        for (VKTQuotation *quotation : layer->quotations())
            if (editor->selectedQuotations().contains(quotation))
                made = quotation;
        ASSERT_TRUE(made) << "the new quotation is the selected one";
        const VKTLocatorPtr locator = made->locatorObject();
        EXPECT_EQ(dynamic_cast<const VKTPDFTextLocator *>(locator.get()) != nullptr,
                  c.selected == Selected::Text);
        EXPECT_TRUE(isCoded(made));
        EXPECT_FALSE(editor->hasTemporarySelection());
    }
}

} // namespace pdfeditortest
