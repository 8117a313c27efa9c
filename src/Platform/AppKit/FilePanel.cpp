#include "Platform/AppKit/FilePanel.h"

#include "Platform/AppKit/FocusReturn_p.h"
#include "Platform/AppKit/SheetCompletion.h"
#include "Platform/AppKit/Window.h"
#include "Platform/FileSystem/UniformType.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/MainThread.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QItemSelectionModel>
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
        } else {
            applyAllowedFileTypes(dialog, panel);
            // The accessory of an export changes the types with its format while the panel
            // shows.
            panel.setAllowedFileTypesObserver(
                [shown = QPointer<QFileDialog>(&dialog), &panel](const QStringList &previous) {
                    if (shown)
                        followAllowedFileTypes(*shown, panel, previous);
                });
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
        }
        if (QWidget *accessory = panel.accessoryView()) {
            // A row of its own below the dialog's, across every column: the grid's next free
            // cell is in the column of the labels, too narrow for the accessory's controls.
            if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout()))
                grid->addWidget(accessory, grid->rowCount(), 0, 1, grid->columnCount());
            else if (QLayout *layout = dialog.layout())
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

    // The name filter of the allowed types and, for a save panel, the extension it adds.
    static void applyAllowedFileTypes(QFileDialog &dialog, const SavePanel &panel)
    {
        const QStringList patterns = patternsOf(panel.allowedFileTypes());
        if (!patterns.isEmpty())
            dialog.setNameFilter(patterns.join(u' '));
        else if (dialog.isVisible())
            dialog.setNameFilter(QStringLiteral("*"));
        if (!panel.isOpenPanel()) {
            const QStringList extensions = allowedExtensions(panel.allowedFileTypes());
            dialog.setDefaultSuffix(extensions.value(0));
        }
    }

    // The shown dialog after a change of the allowed types: a name typed with an extension of
    // the previous types takes the new first one, and the file the name stood for with the old
    // extension is no longer the chosen one (the dialog chooses the listed file a typed name
    // gives, and would offer to replace it).
    static void followAllowedFileTypes(QFileDialog &dialog, const SavePanel &panel,
                                       const QStringList &previous)
    {
        // Read before the new filter goes in: the dialog then puts the filter's extension in
        // place of whatever follows the name's last dot ("Interview 3.2" became "Interview 3.doc").
        auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QString typed = name ? name->text() : QString();
        applyAllowedFileTypes(dialog, panel);
        if (panel.isOpenPanel() || !name)
            return;
        const QString suffix = QFileInfo(typed).suffix();
        const QStringList extensions = allowedExtensions(panel.allowedFileTypes());
        if (!extensions.isEmpty() && !suffix.isEmpty()
            && allowedExtensions(previous).contains(suffix, Qt::CaseInsensitive))
            typed = typed.left(typed.size() - suffix.size()) + extensions.constFirst();
        for (auto *view : dialog.findChildren<QAbstractItemView *>())
            if (view->selectionModel())
                view->selectionModel()->clearSelection();
        // Typed again, so that the dialog chooses the file of the new name, if it is listed.
        name->clear();
        name->setText(typed);
    }

    static ModalResponse finish(QFileDialog &dialog, SavePanel &panel, int result)
    {
        panel.setAllowedFileTypesObserver(nullptr);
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
