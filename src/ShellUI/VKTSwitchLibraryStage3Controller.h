#pragma once

#include "InterfaceUI/VKTViewController.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>

namespace Platform {
class SavePanel;
} // namespace Platform

/*!
    \brief The switch-library wizard's choice of destination: the default library location (1)
    or a place the user chooses (2), and for a move whether to copy instead.

    Choosing the place (chooseLocationLocation()) asks with a panel sheet on the wizard window:
    a save panel for a new folder (moving or creating), an open panel for an existing library.
    The place is refused with an informational alert sheet, and the destination kept, when a
    library already exists under the typed name, when a new folder would lie inside the
    application-support folder or contain it, when it is the library in use, or when it lies
    inside the library in use or contains it.

    Places are compared by their path components: "/x/lib" neither contains nor lies in
    "/x/library".

    \note Main thread only.
*/
class VKTSwitchLibraryStage3Controller : public VKTViewController
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QString shortTitle READ shortTitle WRITE setShortTitle)

public:
    // The name handed to the save panel in place of one that names an existing item.
    static QString existingLibraryPlaceholderName();

    // Why a chosen place is refused.
    enum class Refusal { None, LibraryExists, InvalidLocation, LibraryInUse };

    explicit VKTSwitchLibraryStage3Controller(QObject *parent = nullptr);
    ~VKTSwitchLibraryStage3Controller() override;

    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    QString shortTitle() const { return m_shortTitle; }
    void setShortTitle(const QString &shortTitle) { m_shortTitle = shortTitle; }

    unsigned option() const { return m_option; }
    void setOption(unsigned option) { m_option = option; }
    unsigned location() const { return m_location; }
    void setLocation(unsigned location) { m_location = location; }
    bool libraryCopy() const { return m_libraryCopy; }
    void setLibraryCopy(bool copy) { m_libraryCopy = copy; }
    QUrl destinationURL() const { return m_destinationURL; }
    void setDestinationURL(const QUrl &url);

    QRadioButton *locationDefaultButton() const { return m_locationDefaultButton; }
    QRadioButton *locationCustomButton() const { return m_locationCustomButton; }
    QLabel *destinationURLControl() const { return m_destinationURLControl; }
    QPushButton *chooseLocationButton() const { return m_chooseLocationButton; }
    QCheckBox *locationCopyButton() const { return m_locationCopyButton; }

    // The location becomes the sender's tag.
    void chooseLocation(QObject *sender);
    // libraryCopy follows the check box.
    void chooseLocationCopy(QObject *sender);
    // Opens the panel for the place, as a sheet on the wizard window.
    void chooseLocationLocation(QObject *sender);
    // The save panel's check of a confirmed name: the placeholder when something already exists
    // at the panel's place, else \a filename unchanged.
    QString panelUserEnteredFilename(const Platform::SavePanel &panel, const QString &filename,
                                     bool confirmed) const;

    // The rules applied to a place chosen in the save panel (\a newFolder) or the open panel.
    static Refusal refusalForChosenURL(const QUrl &chosen, bool newFolder, const QUrl &currentURL,
                                       const QUrl &applicationSupportURL);
    // Whether \a path is \a folder or lies inside it, by path components. Absolute paths only:
    // an empty or relative path neither lies in a folder nor holds one.
    static bool pathIsInsideFolder(const QString &path, const QString &folder);
    // Whether the two URLs name the same place, by path components (never for an empty or
    // relative path).
    static bool isSameLocation(const QUrl &first, const QUrl &second);

    // Each time the stage is shown.
    void viewDidInstall() override;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void showChoices();
    void showDestination();
    void updateWindowButtons();
    void takeChosenURL(const QString &path, bool newFolder);

    QString m_title;
    QString m_shortTitle;
    unsigned m_option = 0;
    unsigned m_location = 0;
    bool m_libraryCopy = false;
    QUrl m_destinationURL;
    QPointer<QRadioButton> m_locationDefaultButton;
    QPointer<QRadioButton> m_locationCustomButton;
    QPointer<QLabel> m_destinationURLControl;
    QPointer<QPushButton> m_chooseLocationButton;
    QPointer<QCheckBox> m_locationCopyButton;
};
