/*
 * Holds an alert's content and shows it through a replaceable presenter. The button index ties the
 * parts together: Alert keeps titles and key equivalents by index, and the widget presenter
 * creates its buttons in the same order, so the clicked one's position gives the response. Both
 * ways of showing an alert go through configure(), which fills a QMessageBox, and normally through
 * finish(), which reads the outcome back. A sheet outlives the call that began it, so its
 * completion checks the alert's lifetime before touching the alert.
 */
#include "Platform/AppKit/Alert.h"

#include "Platform/AppKit/FocusReturn_p.h"
#include "Platform/AppKit/SheetCompletion.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/MainThread.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>

namespace Platform {

AlertPresenter::~AlertPresenter() = default;

namespace {

// The presenter on QMessageBox: an icon per style, the buttons right to left in added order,
// the accessory view under the text, the suppression check box.
class WidgetAlertPresenter : public AlertPresenter
{
public:
    ModalResponse runModal(Alert &alert) override
    {
        // Created before the dialog exists and restored after it is hidden, so that the dialog
        // does not take part in either step.
        const FocusReturn focus;
        QMessageBox box;
        const QList<QPushButton *> buttons = configure(box, alert);
        {
            // The modal-panel mode covers the dialog's loop and nothing else: it has ended by the
            // time the focus returns and the result is read.
            RunLoop::ModeScope scope(RunLoopMode::ModalPanel);
            box.exec();
        }
        box.hide();
        focus.restore();
        return finish(box, alert, buttons);
    }

    void beginSheet(Alert &alert, Window *window, std::function<void(ModalResponse)> done) override
    {
        auto *box = new QMessageBox(window);
        // The box lives on the heap because open() returns at once; it deletes itself when it
        // closes.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::WindowModal);
        const QList<QPushButton *> buttons = configure(*box, alert);
        Alert *alertPointer = &alert;
        // The lambda below holds the alert by plain pointer, which says nothing about whether the
        // alert still exists. This weak pointer expires with the alert and is tested first.
        std::weak_ptr<void> lifetime = alert.lifetime();
        QObject::connect(
            box, &QMessageBox::finished, box,
            [box, alertPointer, lifetime, buttons, focus = FocusReturn(), done = std::move(done)] {
                box->hide();
                focus.restore();
                // With the alert gone, its check box state and accessory view are left alone and
                // its cancel button can no longer be looked up. The -1 makes a sheet closed
                // without a clicked button answer as the first one.
                if (lifetime.expired()) {
                    done(responseOf(*box, buttons, -1));
                    return;
                }
                done(finish(*box, *alertPointer, buttons));
            });
        box->open();
    }

private:
    // Returns the buttons in the order of the alert's titles, which finish() and responseOf() rely
    // on to turn a button into an index.
    static QList<QPushButton *> configure(QMessageBox &box, Alert &alert)
    {
        switch (alert.alertStyle()) {
        case AlertStyle::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case AlertStyle::Informational:
            box.setIcon(QMessageBox::Information);
            break;
        case AlertStyle::Critical:
            box.setIcon(QMessageBox::Critical);
            break;
        }
        box.setText(alert.messageText());
        box.setInformativeText(alert.informativeText());
        QStringList titles = alert.buttonTitles();
        // An alert without buttons gets a single OK button at index 0, so it can be closed and
        // answers ModalResponseFirstButton.
        if (titles.isEmpty())
            titles.append(QMessageBox::tr("OK"));
        QList<QPushButton *> buttons;
        // A title is shown as written: an "&" in it ("Close & Reopen") is no keyboard mnemonic.
        for (const QString &title : titles)
            buttons.append(box.addButton(QString(title).replace(u'&', QStringLiteral("&&")),
                                         QMessageBox::ActionRole));
        const int defaultIndex = alert.buttonTitles().isEmpty() ? 0 : alert.defaultButtonIndex();
        if (defaultIndex >= 0)
            box.setDefaultButton(buttons.at(defaultIndex));
        const int cancelIndex = alert.cancelButtonIndex();
        if (cancelIndex >= 0)
            box.setEscapeButton(buttons.at(cancelIndex));
        if (QWidget *accessory = alert.accessoryView()) {
            // Rows count from 0, so rowCount() names the first row below the existing ones: with
            // three rows the view goes into row 3, across all columns.
            if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
                grid->addWidget(accessory, grid->rowCount(), 0, 1, grid->columnCount());
        }
        if (alert.showsSuppressionButton()) {
            auto *check = new QCheckBox(alert.suppressionButtonTitle());
            check->setChecked(alert.isSuppressionButtonChecked());
            box.setCheckBox(check);
        }
        return buttons;
    }

    // Copies the outcome back into the alert while the box still exists, since both the check box
    // and the accessory view are the box's children by now.
    static ModalResponse finish(QMessageBox &box, Alert &alert, const QList<QPushButton *> &buttons)
    {
        if (box.checkBox())
            alert.setSuppressionButtonChecked(box.checkBox()->isChecked());
        if (QWidget *accessory = alert.accessoryView()) {
            // The caller reads its values after the alert: it must not go with the dialog.
            accessory->hide();
            accessory->setParent(nullptr);
        }
        return responseOf(box, buttons, alert.cancelButtonIndex());
    }

    // The clicked button's response; a dialog closed otherwise answers as its cancel button
    // (or the first button when it has none).
    static ModalResponse responseOf(QMessageBox &box, const QList<QPushButton *> &buttons,
                                    int cancelIndex)
    {
        // A dialog closed without a clicked button gives a null pointer, which is not in the list,
        // so the index is -1. A click on the third button gives index 2 and the response 1002.
        const int index = buttons.indexOf(qobject_cast<QPushButton *>(box.clickedButton()));
        if (index >= 0)
            return Alert::responseForButton(index);
        return Alert::responseForButton(cancelIndex >= 0 ? cancelIndex : 0);
    }
};

// Null means that the widget presenter is used.
AlertPresenter *g_presenter = nullptr;

} // namespace

Alert::Alert() = default;
Alert::~Alert() = default;

int Alert::addButton(const QString &title)
{
    m_buttons.append(title);
    return int(m_buttons.size()) - 1;
}

// An entry set explicitly wins, even an empty one; that is how setKeyEquivalent() keeps a button
// from falling back to its built-in key. The first button is tested before the title, so a
// "Cancel" at index 0 has Return and not Escape.
QString Alert::keyEquivalent(int index) const
{
    const auto found = m_keyEquivalents.constFind(index);
    if (found != m_keyEquivalents.constEnd())
        return found.value();
    if (index == 0 && !m_buttons.isEmpty())
        return QStringLiteral("\r");
    if (index >= 0 && index < m_buttons.size() && m_buttons.at(index) == u"Cancel")
        return QStringLiteral("\x1b");
    return {};
}

// With "Delete" and "Cancel", giving Return to index 1 stores an empty key for index 0, which held
// Return by default. Index 1 then becomes the default button, and cancelButtonIndex() is -1,
// because the new key replaces its Escape.
void Alert::setKeyEquivalent(int index, const QString &key)
{
    TAVREL_PARAMETER_ASSERT(index >= 0 && index < m_buttons.size());
    // A key belongs to one button: taking it from another leaves that one without.
    for (int other = 0; other < m_buttons.size(); ++other) {
        if (other != index && keyEquivalent(other) == key)
            m_keyEquivalents.insert(other, QString());
    }
    m_keyEquivalents.insert(index, key);
}

// Goes through keyEquivalent(), so built-in and explicitly set keys count alike.
int Alert::defaultButtonIndex() const
{
    for (int index = 0; index < m_buttons.size(); ++index) {
        if (keyEquivalent(index) == u"\r")
            return index;
    }
    return -1;
}

int Alert::cancelButtonIndex() const
{
    for (int index = 0; index < m_buttons.size(); ++index) {
        if (keyEquivalent(index) == u"\x1b")
            return index;
    }
    return -1;
}

QString Alert::suppressionButtonTitle() const
{
    return m_suppressionTitle.isEmpty() ? QMessageBox::tr("Do not show this message again")
                                        : m_suppressionTitle;
}

ModalResponse Alert::runModal()
{
    TAVREL_ASSERT_MAIN_THREAD();
    return presenter().runModal(*this);
}

void Alert::beginSheetModalForWindow(Window *window, std::function<void(ModalResponse)> handler)
{
    TAVREL_ASSERT_MAIN_THREAD();
    TAVREL_PARAMETER_ASSERT(window != nullptr);
    // The presenter may report the end at once, from inside this call; the wrapped handler is what
    // keeps the caller's code from running that early.
    presenter().beginSheet(*this, window, deferredSheetHandler(std::move(handler)));
}

void Alert::setPresenter(AlertPresenter *presenter)
{
    g_presenter = presenter;
}

AlertPresenter &Alert::presenter()
{
    return injectedOrDefault<AlertPresenter, WidgetAlertPresenter>(g_presenter);
}

} // namespace Platform
