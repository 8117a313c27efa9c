#pragma once

#include "InspectorsUI/VKTLinkedEntityInspector.h"

#include "Platform/AppKit/TextField.h"

#include "InterfaceUI/Controls/VKTButtonTextField.h"

#include <QPointer>

/*!
    \brief The inspected documents: the name (several documents are renamed to one name in one
    action) and, for exactly one document with a latitude, its location ("%lf, %lf") with a
    button that opens it on a web map. A location that is not a finite latitude within 90 and
    longitude within 180 degrees hides the row and opens nothing.

    The map's scheme and host are the user default "VKTMapServiceURL"
    ("https://maps.google.com"); the path is "/maps", the query "q=loc:<latitude>,<longitude>".

    \note Main thread only.
*/
class VKTDocumentInspector : public VKTLinkedEntityInspector
{
    Q_OBJECT
    TAVREL_OBJECT(VKTDocumentInspector, VKTLinkedEntityInspector)

public:
    explicit VKTDocumentInspector(QObject *parent = nullptr);
    ~VKTDocumentInspector() override;

    QString inspectorCategory() const override;
    // "openLocation:" of the location button.
    void openLocation(QObject *sender);
    // The location text of \a latitude and \a longitude, or null when they are no place on
    // earth (not finite, beyond 90 or 180 degrees).
    static QString locationText(double latitude, double longitude);
    // The user default naming the map service's scheme and host.
    static const QString MapServiceURLKey;
    void updateView() override;

    QWidget *titleLabel() const { return m_titleLabel; }
    Platform::TextField *nameTextField() const { return m_nameTextField; }
    QWidget *locationLabel() const { return m_locationLabel; }
    VKTButtonTextField *locationTextField() const { return m_locationTextField; }
    QWidget *separator() const { return m_separator; }

protected:
    void viewDidLoad() override;
    void viewWillUnload() override;

private:
    static QWidget *buildView(QObject *owner);

    QPointer<QWidget> m_titleLabel;
    QPointer<Platform::TextField> m_nameTextField;
    QPointer<QWidget> m_locationLabel;
    QPointer<VKTButtonTextField> m_locationTextField;
    QPointer<QWidget> m_separator;
};
