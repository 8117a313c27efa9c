// The text preview over a real headless project: memos, a code without text, a memo edited and
// another object touched, an empty text, the wrapping form's last line, the context menu's
// character index.

#include "PreviewsUI/VKTEntityTextPreviewArea.h"

#include "../ActionsUI/PipelineFixture.h"

#include "Externals/WZFoundation/Views/WZView.h"
#include "InterfaceUI/Views/VKTPlaceholderView.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "PreviewsUI/VKTWrappingTextPreviewField.h"
#include "TestSupport/TavrelTest.h"

#include <QFontMetricsF>
#include <QMenu>
#include <QPlainTextEdit>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

class RecordingTextPreviewDelegate : public VKTEntityTextPreviewAreaDelegate
{
public:
    QMenu *textPreviewAreaMenu(VKTEntityTextPreviewArea *, QMenu *menu, const QPoint &,
                               qint64 index) override
    {
        indexes.append(index);
        return answer ? menu : nullptr;
    }
    QList<qint64> indexes;
    bool answer = true;
};

class TextPreview : public ::testing::Test, public PipelineTest::PipelineFixture
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(controller);
        VKTPresentationModelHooks::install();
    }
    void TearDown() override
    {
        delete preview;
        window.reset();
        controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished(
            Platform::RunLoopMode::Default);
        TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(20));
    }

    // A preview shown in a window of its own, \a width × \a height.
    void show(bool scrollable, int width = 300, int height = 200)
    {
        preview = new VKTEntityTextPreviewArea(controller, scrollable, true, Qt::white);
        auto *content = new WZView(Platform::Rect(0, 0, width, height));
        window = std::make_unique<Platform::Window>();
        window->setContentView(content);
        window->resize(width, height);
        QWidget *view = preview->view();
        view->setParent(content);
        view->setGeometry(0, 0, width, height);
        window->show();
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return view->isVisible(); }));
    }
    VKTMemo *memo(const QString &text)
    {
        auto *memo = VKTMemo::insertInManagedObjectContext(projectContext().get());
        memo->setName(u"Memo"_s);
        memo->setPlainText(text);
        projectContext()->processPendingChanges();
        return memo;
    }
    // Waits for the load that was started to show its outcome.
    bool settled()
    {
        return TavrelTest::processEventsUntil([&] {
            const bool text = preview->textView() ? preview->textView()->isVisible()
                                                  : preview->textField()->isVisible();
            return text || preview->placeholderView()->isVisible();
        });
    }
    QString shownText() const
    {
        if (preview->textView() && preview->textView()->isVisible())
            return preview->textView()->toPlainText();
        if (preview->textField() && preview->textField()->isVisible())
            return preview->textField()->stringValue();
        return u"<none>"_s;
    }

    QPointer<VKTEntityTextPreviewArea> preview;
    std::unique_ptr<Platform::Window> window;
};

} // namespace

// What shows for each kind of entity, coming from nothing.
TEST_F(TextPreview, ShowsTheTextOrThePlaceholder)
{
    const struct
    {
        const char *name;
        std::function<Platform::ManagedObject *(TextPreview &)> entity;
        QString shown; // "<none>": the placeholder
    } cases[] = {
        { "a memo's text", [](TextPreview &t) { return t.memo(u"Field notes"_s); },
          u"Field notes"_s },
        { "an empty text is no placeholder", [](TextPreview &t) { return t.memo(QString()); },
          QString() },
        { "nothing", [](TextPreview &) { return nullptr; }, u"<none>"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        delete preview;
        show(true);
        // From a code (no text, no key) to the entity: the memo loads, nothing stays as it was.
        Platform::ManagedObject *entity = c.entity(*this);
        preview->setEntity(entity);
        if (!entity)
            preview->loadTextContent();
        ASSERT_TRUE(settled());
        EXPECT_EQ(shownText(), c.shown);
        EXPECT_EQ(preview->placeholderView()->isVisible(), c.shown == u"<none>"_s);
    }
}

// The text is read again only when its key changes: an edit of the memo, not a change of
// another object; a code (no key) after a memo shows the placeholder, after nothing it loads
// nothing.
TEST_F(TextPreview, ReloadsOnlyWhenTheKeyChanges)
{
    show(true);
    VKTMemo *shown = memo(u"before"_s);
    preview->setEntity(shown);
    ASSERT_TRUE(settled());
    ASSERT_EQ(shownText(), u"before"_s);
    const int loads = preview->numberOfLoads();

    memo(u"another"_s)->setName(u"Renamed"_s);
    projectContext()->processPendingChanges();
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(30));
    EXPECT_EQ(preview->numberOfLoads(), loads) << "another object changed";

    shown->setPlainText(u"after"_s);
    projectContext()->processPendingChanges();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return shownText() == u"after"_s; }));
    EXPECT_EQ(preview->numberOfLoads(), loads + 1);

    auto *code = VKTTag::insertInManagedObjectContext(projectContext().get());
    code->setName(u"Code"_s);
    preview->setEntity(code);
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return preview->placeholderView()->isVisible(); }));
    EXPECT_EQ(preview->numberOfLoads(), loads + 2);
    auto *other = VKTTag::insertInManagedObjectContext(projectContext().get());
    preview->setEntity(other);
    EXPECT_EQ(preview->numberOfLoads(), loads + 2) << "nil key to nil key: nothing reloads";
    EXPECT_TRUE(preview->placeholderView()->isVisible());
}

// The wrapping form cuts a long text at its last visible line with an ellipsis and lays out
// only what shows; a short text shows whole.
TEST_F(TextPreview, TheWrappingFormCutsItsLastVisibleLine)
{
    show(false, 260, 80);
    QString longText;
    for (int i = 0; i < 20000; ++i)
        longText += u"word%1 "_s.arg(i);
    preview->setEntity(memo(longText));
    ASSERT_TRUE(settled());
    VKTWrappingTextPreviewField *field = preview->textField();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->geometry(), QRect(8, 5, 260 - 16, 80 - 10)) << "inset 8 × 5";
    const QStringList lines = field->visibleLines();
    const QFontMetricsF metrics(field->font());
    EXPECT_EQ(lines.size(), int(field->height() / metrics.lineSpacing()));
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026))) << lines.last().toStdString();
    for (const QString &line : lines)
        EXPECT_LE(metrics.horizontalAdvance(line.trimmed()), field->width() + 0.5);

    field->setStringValue(u"short"_s);
    EXPECT_EQ(field->visibleLines(), QStringList { u"short"_s });
}

// The scrolling form's context menu is the delegate's, for the character under the mouse.
TEST_F(TextPreview, TheMenuIsTheDelegatesForTheClickedCharacter)
{
    show(true);
    RecordingTextPreviewDelegate delegate;
    preview->setDelegate(&delegate);
    preview->setEntity(memo(u"abcdefghijklmnopqrstuvwxyz"_s));
    ASSERT_TRUE(settled());
    QPlainTextEdit *text = preview->textView();
    QTextCursor fifth(text->document());
    fifth.setPosition(5);
    const QPoint at = text->cursorRect(fifth).center() + QPoint(1, 0);
    std::unique_ptr<QMenu> menu(preview->menuForPosition(at));
    EXPECT_TRUE(menu);
    ASSERT_EQ(delegate.indexes.size(), 1);
    EXPECT_EQ(delegate.indexes.first(), 5);
    delegate.answer = false;
    EXPECT_EQ(preview->menuForPosition(QPoint(10, 10)), nullptr) << "the delegate says none";
    preview->setDelegate(nullptr);
}
