#pragma once

// A save panel that records what it was asked ("<label> <name> <types>") and answers with
// target (Cancel without one).

#include "Platform/AppKit/FilePanel.h"

#include <QString>
#include <QStringList>

namespace ExportsUITest {

class SavePanels : public Platform::FilePanelPresenter
{
public:
    SavePanels() { Platform::SavePanel::setPresenter(this); }
    ~SavePanels() override { Platform::SavePanel::setPresenter(nullptr); }
    Platform::ModalResponse runModal(Platform::SavePanel &panel) override
    {
        asked.append(QStringLiteral("%1 %2 %3")
                         .arg(panel.nameFieldLabel(), panel.nameFieldStringValue(),
                              panel.allowedFileTypes().join(u',')));
        if (target.isEmpty())
            return Platform::ModalResponseCancel;
        panel.setPaths({ target });
        return Platform::ModalResponseOK;
    }
    void beginSheet(Platform::SavePanel &panel, Platform::Window *,
                    std::function<void(Platform::ModalResponse)> done) override
    {
        done(runModal(panel));
    }
    QString target;
    QStringList asked;
};

} // namespace ExportsUITest
