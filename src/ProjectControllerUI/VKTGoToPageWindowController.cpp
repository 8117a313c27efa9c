/*
 * Builds the page sheet, runs it on a window and hands the chosen index to a completion handler.
 * m_pageIndex, counted from 0, is the result; the spin box shows it plus one and writes edits back
 * through valueChanged. done() and cancelOperation() settle the index first and then end the
 * sheet, because the handler reads the index and not the return code.
 */
#include "ProjectControllerUI/VKTGoToPageWindowController.h"

#include "Externals/WZFoundation/Sheet/NSWindowController+WZBlocks.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>

using namespace Qt::StringLiterals;

VKTGoToPageWindowController::VKTGoToPageWindowController(QObject *parent)
    : VKTWindowController(static_cast<Platform::Window *>(nullptr), parent)
{
    addActionHandler(u"done:"_s, [this](QObject *sender) { done(sender); });
    addActionHandler(u"cancelOperation:"_s, [this](QObject *sender) { cancelOperation(sender); });
}

VKTGoToPageWindowController::~VKTGoToPageWindowController() = default;

void VKTGoToPageWindowController::loadWindow()
{
    auto *window = new Platform::Window;
    window->setWindowTitle(tr("Go to Page"));
    auto *content = new Platform::View;
    auto *layout = new QVBoxLayout(content);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(tr("Page:"), content));
    m_pageField = new QSpinBox(content);
    m_pageField->setMinimum(1);
    // This also runs when the code itself moves the field, which is why showPageIndex() puts the
    // index back afterwards.
    connect(m_pageField, &QSpinBox::valueChanged, this, [this](int value) {
        if (value >= 1)
            m_pageIndex = quint64(value - 1);
    });
    row->addWidget(m_pageField, 1);
    layout->addLayout(row);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(tr("Cancel"), content);
    connect(cancel, &QPushButton::clicked, this, [this] { cancelOperation(nullptr); });
    buttons->addWidget(cancel);
    auto *go = new QPushButton(tr("Go"), content);
    go->setDefault(true);
    connect(go, &QPushButton::clicked, this, [this] { done(nullptr); });
    buttons->addWidget(go);
    layout->addLayout(buttons);
    window->setContentView(content);
    window->resize(260, 90);
    setWindow(window);
}

void VKTGoToPageWindowController::setNumberOfPages(quint64 count)
{
    m_numberOfPages = count;
    showPageIndex();
}

void VKTGoToPageWindowController::setPageIndex(quint64 index)
{
    m_pageIndex = index;
    showPageIndex();
}

void VKTGoToPageWindowController::showPageIndex()
{
    // Until loadWindow() has made the field, the setters just store their values.
    if (!m_pageField)
        return;
    const quint64 limit = quint64(std::numeric_limits<int>::max());
    // An empty document counts as one page, so the maximum never falls below the minimum of 1, and
    // counts beyond int are cut to what the spin box can hold.
    const quint64 pages = qMax<quint64>(1, qMin(m_numberOfPages, limit));
    const quint64 index = m_pageIndex;
    // Lowering the maximum can change the value: with the field at 15 and a new count of 10 it
    // drops to 10, and the handler sets m_pageIndex to 9 until the last line restores it.
    m_pageField->setMaximum(int(pages));
    // Index 7 of 10 pages shows as 8. An index past the end, such as notFound after a cancel,
    // leaves the field's value alone.
    if (index < pages)
        m_pageField->setValue(int(index + 1));
    // The field's own changes above must not change the index the caller set.
    m_pageIndex = index;
}

void VKTGoToPageWindowController::showSheetWithNumberOfPages(
    quint64 numberOfPages, quint64 pageIndex, Platform::Window *window,
    std::function<void(quint64)> completionHandler)
{
    TAVREL_PARAMETER_ASSERT(window);
    // The window is asked for before the values are set, since showPageIndex() skips a missing
    // field.
    this->window();
    setNumberOfPages(numberOfPages);
    setPageIndex(pageIndex);
    // If the controller is deleted while the sheet shows, the guarded pointer is null and the
    // handler is not called.
    QPointer<VKTGoToPageWindowController> controller(this);
    WZBlocks::wz_beginSheetApplicationModalForWindow(
        *this, window, [controller, completionHandler](Platform::ModalResponse) {
            if (controller && completionHandler)
                completionHandler(controller->pageIndex());
        });
}

void VKTGoToPageWindowController::done(QObject *)
{
    // Text still being typed becomes a value here, and its valueChanged updates m_pageIndex before
    // the sheet ends.
    if (m_pageField)
        m_pageField->interpretText();
    WZBlocks::wz_endSheetWithReturnCode(*this, 1);
}

void VKTGoToPageWindowController::cancelOperation(QObject *)
{
    // Must come before the sheet ends: this index is the handler's sign of a cancel. It stays
    // until an edit or setPageIndex() replaces it.
    m_pageIndex = notFound;
    WZBlocks::wz_endSheetWithReturnCode(*this, 0);
}

bool VKTGoToPageWindowController::validateUserInterfaceItem(Platform::UserInterfaceItem &)
{
    return true;
}
