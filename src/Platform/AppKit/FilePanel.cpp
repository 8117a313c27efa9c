#include "Platform/AppKit/FilePanel.h"

#include "Platform/AppKit/FocusReturn_p.h"
#include "Platform/AppKit/SheetCompletion.h"
#include "Platform/AppKit/Window.h"
#include "Platform/FileSystem/UniformType.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/MainThread.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLayout>
#include <QLineEdit>

#include <utility>

namespace Platform {

FilePanelPresenter::~FilePanelPresenter() = default;

namespace {

// The file name extensions of allowed types given as type identifiers ("public.jpeg") or as
// extensions ("txt"), in order, each once.
QStringList allowedExtensions(const QStringList &types)
{
    QStringList extensions;
    for (const QString &type : types) {
        const UniformType declared = UniformType::fromIdentifier(type);
        const QStringList own
            = declared.isDeclared() ? declared.filenameExtensions() : QStringList { type };
        for (const QString &extension : own) {
            if (!extension.isEmpty() && !extensions.contains(extension, Qt::CaseInsensitive))
                extensions.append(extension);
        }
    }
    return extensions;
}

// The presenter on a non-native QFileDialog (the native one has no room for accessory views).
class DialogFilePanelPresenter : public FilePanelPresenter
{
public:
    ModalResponse runModal(SavePanel &panel) override
    {
        const FocusReturn focus;
        QFileDialog dialog;
        configure(dialog, panel);
        int result = 0;
        {
            RunLoop::ModeScope scope(RunLoopMode::ModalPanel);
            result = dialog.exec();
        }
        dialog.hide();
        focus.restore();
        return finish(dialog, panel, result);
    }

    void beginSheet(SavePanel &panel, Window *window,
                    std::function<void(ModalResponse)> done) override
    {
        auto *dialog = new QFileDialog(window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(Qt::WindowModal);
        configure(*dialog, panel);
        SavePanel *panelPointer = &panel;
        std::weak_ptr<void> lifetime = panel.lifetime();
        // The window gets the activation and its focus back before the handler runs (an
        // import begun there takes Quit and Close pressed right after the panel closed).
        QObject::connect(dialog, &QFileDialog::finished, dialog,
                         [dialog, panelPointer, lifetime, focus = FocusReturn(),
                          done = std::move(done)](int result) {
                             dialog->hide();
                             focus.restore();
                             if (lifetime.expired()) {
                                 done(result == QDialog::Accepted ? ModalResponseOK
                                                                  : ModalResponseCancel);
                                 return;
                             }
                             done(finish(*dialog, *panelPointer, result));
                         });
        dialog->open();
    }

private:
    static void configure(QFileDialog &dialog, SavePanel &panel)
    {
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        // An empty title would leave the window to the application's name: the dialog keeps
        // its own, which follows the accept and file modes set below.
        if (!panel.title().isEmpty())
            dialog.setWindowTitle(panel.title());
        if (!panel.directory().isEmpty())
            dialog.setDirectory(panel.directory());
        if (!panel.fileTypeFilters().isEmpty()) {
            QStringList filters;
            for (const FileTypeFilter &filter : panel.fileTypeFilters()) {
                const QStringList patterns = patternsOf(filter.types);
                filters.append(QStringLiteral("%1 (%2)").arg(
                    filter.name, patterns.isEmpty() ? QStringLiteral("*") : patterns.join(u' ')));
            }
            // The names alone: the types of a filter of every importable kind fill a line.
            dialog.setOption(QFileDialog::HideNameFilterDetails);
            dialog.setNameFilters(filters);
            dialog.selectNameFilter(filters.constFirst());
        } else if (const QStringList patterns = patternsOf(panel.allowedFileTypes());
                   !patterns.isEmpty()) {
            dialog.setNameFilter(patterns.join(u' '));
        }
        if (!panel.prompt().isEmpty())
            dialog.setLabelText(QFileDialog::Accept, panel.prompt());
        if (!panel.nameFieldLabel().isEmpty())
            dialog.setLabelText(QFileDialog::FileName, panel.nameFieldLabel());
        if (!panel.canCreateDirectories())
            dialog.setOption(QFileDialog::ReadOnly);
        if (panel.isOpenPanel()) {
            const auto &open = static_cast<const OpenPanel &>(panel);
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            if (open.canChooseDirectories() && !open.canChooseFiles())
                dialog.setFileMode(QFileDialog::Directory);
            else if (open.allowsMultipleSelection())
                dialog.setFileMode(QFileDialog::ExistingFiles);
            else
                dialog.setFileMode(QFileDialog::ExistingFile);
        } else {
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            const QStringList extensions = allowedExtensions(panel.allowedFileTypes());
            if (!extensions.isEmpty())
                dialog.setDefaultSuffix(extensions.constFirst());
            dialog.selectFile(panel.nameFieldStringValue());
            QPointer<QFileDialog> shown(&dialog);
            panel.setAllowedFileTypesObserver([shown, &panel](const QStringList &previous) {
                if (shown)
                    followAllowedFileTypes(*shown, panel, previous);
            });
        }
        if (QWidget *accessory = panel.accessoryView()) {
            if (QLayout *layout = dialog.layout())
                layout->addWidget(accessory);
        }
    }

    static QStringList patternsOf(const QStringList &types)
    {
        QStringList patterns;
        for (const QString &extension : allowedExtensions(types))
            patterns.append(QStringLiteral("*.") + extension);
        return patterns;
    }

    // The shown dialog after the allowed types changed from \a previous: without this a name
    // proposed as "Report" took the old default extension and then the new one on top
    // ("Report.docx.doc").
    static void followAllowedFileTypes(QFileDialog &dialog, const SavePanel &panel,
                                       const QStringList &previous)
    {
        const QStringList extensions = allowedExtensions(panel.allowedFileTypes());
        dialog.setDefaultSuffix(extensions.value(0));
        auto *nameField = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        // A new filter makes the dialog put its extension in place of whatever follows the last
        // dot of the name ("Interview 3.2" would become "Interview 3.doc"): the name is kept and
        // only an extension of the previous types is swapped.
        QString name = nameField ? nameField->text() : QString();
        if (panel.fileTypeFilters().isEmpty()) {
            const QStringList patterns = patternsOf(panel.allowedFileTypes());
            dialog.setNameFilter(patterns.isEmpty() ? QStringLiteral("*") : patterns.join(u' '));
        }
        if (!nameField)
            return;
        const QString suffix = QFileInfo(name).suffix();
        if (!extensions.isEmpty() && !suffix.isEmpty()
            && !extensions.contains(suffix, Qt::CaseInsensitive)
            && allowedExtensions(previous).contains(suffix, Qt::CaseInsensitive))
            name = name.chopped(suffix.size()) + extensions.constFirst();
        nameField->setText(name);
    }

    static ModalResponse finish(QFileDialog &dialog, SavePanel &panel, int result)
    {
        panel.setAllowedFileTypesObserver({});
        if (QWidget *accessory = panel.accessoryView()) {
            accessory->hide();
            accessory->setParent(nullptr);
        }
        if (result != QDialog::Accepted)
            return ModalResponseCancel;
        panel.setPaths(dialog.selectedFiles());
        return ModalResponseOK;
    }
};

FilePanelPresenter *g_presenter = nullptr;

} // namespace

SavePanel::SavePanel() = default;
SavePanel::~SavePanel() = default;

void SavePanel::setAllowedFileTypes(const QStringList &types)
{
    const QStringList previous = std::exchange(m_allowedFileTypes, types);
    if (m_allowedFileTypesObserver && previous != types)
        m_allowedFileTypesObserver(previous);
}

void SavePanel::setPaths(const QStringList &paths)
{
    m_paths.clear();
    for (const QString &path : paths) {
        const QString absolute = QFileInfo(path).absoluteFilePath();
        m_paths.append(isOpenPanel() ? absolute : pathWithAllowedExtension(absolute));
    }
}

QString SavePanel::pathWithAllowedExtension(const QString &path) const
{
    const QStringList extensions = allowedExtensions(m_allowedFileTypes);
    if (extensions.isEmpty())
        return path;
    const QString suffix = QFileInfo(path).suffix();
    for (const QString &extension : extensions) {
        if (suffix.compare(extension, Qt::CaseInsensitive) == 0)
            return path;
    }
    return path + u'.' + extensions.constFirst();
}

ModalResponse SavePanel::runModal()
{
    TAVREL_ASSERT_MAIN_THREAD();
    return presenter().runModal(*this);
}

void SavePanel::beginSheetModalForWindow(Window *window, std::function<void(ModalResponse)> handler)
{
    TAVREL_ASSERT_MAIN_THREAD();
    TAVREL_PARAMETER_ASSERT(window != nullptr);
    presenter().beginSheet(*this, window, deferredSheetHandler(std::move(handler)));
}

void SavePanel::setPresenter(FilePanelPresenter *presenter)
{
    g_presenter = presenter;
}

FilePanelPresenter &SavePanel::presenter()
{
    return injectedOrDefault<FilePanelPresenter, DialogFilePanelPresenter>(g_presenter);
}

} // namespace Platform
