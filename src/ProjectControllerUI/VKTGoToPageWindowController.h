#pragma once

#include "InterfaceUI/VKTWindowController.h"

#include <QPointer>
#include <QSpinBox>

#include <functional>

/*!
    \brief The sheet of the paged document editor that asks for a page to go to.

        m_goToPage->showSheetWithNumberOfPages(pages, current, window, [this](quint64 index) {
            if (index != VKTGoToPageWindowController::notFound)
                goToPage(index);
        });

    The page field shows pages counted from 1 and keeps the value between 1 and the number of
    pages; pageIndex() is counted from 0. Go (done(), also Return) ends the sheet with 1, Cancel
    (cancelOperation(), also Escape) sets the index to notFound and ends it with 0; either way
    the handler gets pageIndex() once the sheet has gone. The controller is made once by its
    editor and reused.

    \note Main thread only. A null parent window fails the parameter assertion "window".
*/
class VKTGoToPageWindowController : public VKTWindowController
{
    Q_OBJECT

public:
    static constexpr quint64 notFound = std::numeric_limits<quint64>::max();

    explicit VKTGoToPageWindowController(QObject *parent = nullptr);
    ~VKTGoToPageWindowController() override;

    quint64 numberOfPages() const { return m_numberOfPages; }
    void setNumberOfPages(quint64 count);
    quint64 pageIndex() const { return m_pageIndex; }
    void setPageIndex(quint64 index);

    void showSheetWithNumberOfPages(quint64 numberOfPages, quint64 pageIndex,
                                    Platform::Window *window,
                                    std::function<void(quint64 pageIndex)> completionHandler);
    void done(QObject *sender = nullptr);
    void cancelOperation(QObject *sender = nullptr);
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;

    QSpinBox *pageField() const { return m_pageField; }

protected:
    void loadWindow() override;

private:
    void showPageIndex();

    quint64 m_numberOfPages = 0;
    quint64 m_pageIndex = 0;
    QPointer<QSpinBox> m_pageField;
};
