/*
 * Shows a document's name for editing and, if the document has a valid location, its coordinates
 * with a button that opens them on a web map. buildView() creates the widgets, viewDidLoad() binds
 * the name field to the selection, and updateView() shows or hides the location row while laying
 * it out. Display and opening both go through locationOf(), so they apply the same test of what
 * counts as a location. openLocation() reads the selection afresh instead of parsing the displayed
 * text.
 */
#include "InspectorsUI/VKTDocumentInspector.h"

#include "EditingActions/VKTChangeDocumentNameAction.h"
#include "Externals/WZFoundation/Views/WZSeparator.h"
#include "Inspectors/Model/VKTInspectedObject.h"
#include "InterfaceUI/Controls/VKTButtonTextField.h"
#include "ModelKit/Model/VKTDocument.h"
#include "Platform/AppKit/TextField.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Workspace.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/Foundation/ArrayController.h"
#include "Platform/Foundation/ObjectClass.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/Text/StringFormat.h"

#include <QLabel>
#include <QUrl>

#include <cmath>

using namespace Qt::StringLiterals;

// Key of the user default that replaces the built-in map service; openLocation() reads it at each
// call, so a changed setting applies to the next click.
const QString VKTDocumentInspector::MapServiceURLKey = u"VKTMapServiceURL"_s;

namespace {

const QString OpenLocationSelector = u"openLocation:"_s;
const QString DefaultMapService = u"https://maps.google.com"_s;

// The limits are inclusive: 90, 180 passes and 90.5, 0 does not. NaN and infinite values are
// refused as well.
bool isPlaceOnEarth(double latitude, double longitude)
{
    return std::isfinite(latitude) && std::isfinite(longitude) && std::fabs(latitude) <= 90
        && std::fabs(longitude) <= 180;
}

// The location of \a document, when it has one that is a place on earth.
std::optional<std::pair<double, double>> locationOf(const VKTDocument *document)
{
    // A missing latitude can appear as a nil value or as an invalid variant, and both mean that
    // there is no location.
    if (!document || Platform::isNil(document->latitude()) || !document->latitude().isValid())
        return std::nullopt;
    const double latitude = document->latitudeValue();
    const double longitude = document->longitudeValue();
    if (!isPlaceOnEarth(latitude, longitude))
        return std::nullopt;
    // Latitude comes first in the pair. The optional tells "no location" apart from 0, 0, which is
    // a valid place.
    return std::make_pair(latitude, longitude);
}

} // namespace

const Platform::ObjectClass &VKTDocumentInspector::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTDocumentInspector>(u"VKTDocumentInspector"_s).build();
    return info;
}

VKTDocumentInspector::VKTDocumentInspector(QObject *parent)
    : VKTLinkedEntityInspector(QString(), parent)
{
    setShowTitle(true);
    setShowSeparator(false);
    registerLayout(u"VKTDocumentInspector"_s, &VKTDocumentInspector::buildView);
    // The same selector constant is set as the location field's action in buildView(); the two
    // must match for the button to reach openLocation().
    addActionHandler(OpenLocationSelector, [this](QObject *sender) { openLocation(sender); });
}

VKTDocumentInspector::~VKTDocumentInspector() = default;

QString VKTDocumentInspector::inspectorCategory() const
{
    return VKTInspectorCategoryDocument;
}

QString VKTDocumentInspector::locationText(double latitude, double longitude)
{
    if (!isPlaceOnEarth(latitude, longitude))
        return {};
    // The format writes six decimals, so 52.5 and 13.4 become "52.500000, 13.400000".
    return Platform::stringWithFormat(u"%lf, %lf"_s, { latitude, longitude });
}

QWidget *VKTDocumentInspector::buildView(QObject *owner)
{
    // The cast is unchecked: the owner must be a VKTDocumentInspector, which holds as long as this
    // builder is registered by that class alone.
    auto *pane = static_cast<VKTDocumentInspector *>(owner);
    Platform::View *view = makePaneView(pane);
    view->setFrame(Platform::Rect(0, 0, 260, 100));
    pane->m_titleLabel = makeTitleLabel(tr("Document"), view);
    pane->m_nameTextField = makeNameField(view);
    pane->m_locationLabel = new QLabel(tr("Location:"), view);
    auto *location = new VKTButtonTextField(view);
    location->setButtonImage(templateImage(u"FollowLinkFreestandingTemplate"_s, 10));
    location->setTarget(pane);
    location->setAction(OpenLocationSelector);
    pane->m_locationTextField = location;
    pane->m_separator = new WZSeparator(view);
    return view;
}

void VKTDocumentInspector::viewDidLoad()
{
    VKTLinkedEntityInspector::viewDidLoad();
    // Reading and writing take separate ways: the field shows the selection's name, while an edit
    // is carried out as a VKTChangeDocumentNameAction. viewWillUnload() undoes the binding.
    bindNameField(m_nameTextField, u"selection.name"_s,
                  renameSelected<VKTDocument, VKTChangeDocumentNameAction>(),
                  u"VKTDocumentInspector UVI"_s);
    updateView();
}

void VKTDocumentInspector::viewWillUnload()
{
    VKTLinkedEntityInspector::viewWillUnload();
    unbindNameField();
    // A field that outlives the unload would otherwise still have the pane as the target of its
    // button.
    if (m_locationTextField)
        m_locationTextField->setTarget(nullptr);
}

void VKTDocumentInspector::updateView()
{
    // The lambda adds the location row to the shared name form. It receives the y position reached
    // so far and returns the one where the layout goes on.
    layoutNameForm(m_titleLabel, m_nameTextField, m_separator, [this](double y, double width) {
        y += 8;
        const QVariant self = inspectedObjectsController()->valueForKeyPath(u"selection.self"_s);
        // A selection value that is not a document gives null here, and locationOf() turns that
        // into a hidden row.
        const auto *document = dynamic_cast<const VKTDocument *>(Platform::objectFromVariant(self));
        const std::optional<std::pair<double, double>> location = locationOf(document);
        const bool shown = location.has_value();
        for (QWidget *widget : { static_cast<QWidget *>(m_locationLabel),
                                 static_cast<QWidget *>(m_locationTextField) }) {
            // Hidden equal to shown means that the widget is in the wrong state, so it is changed
            // just then. isHidden() looks at the widget's own flag, whereas isVisible() would also
            // be false under a hidden parent.
            if (widget && widget->isHidden() == shown)
                widget->setHidden(!shown);
        }
        // Without a location the row takes no height beyond the 8 points already added.
        if (!shown)
            return y;
        if (m_locationLabel) {
            setFrameIfChanged(
                m_locationLabel,
                Platform::Rect(4, y, width - 11, m_locationLabel->sizeHint().height()));
            y += m_locationLabel->sizeHint().height() + 4;
        }
        if (m_locationTextField) {
            const QString text = locationText(location->first, location->second);
            // Writes the text just when it differs, so repeated layouts do not set the same value
            // again.
            if (m_locationTextField->objectValue().toString() != text)
                m_locationTextField->setObjectValue(text);
            // The preferred height follows the width: the width is set first.
            setFrameIfChanged(
                m_locationTextField,
                Platform::Rect(4, y, width - 11, m_locationTextField->frame().size.height));
            // Asked for after the new width is in place; the second frame then applies the
            // resulting height, and the 8 points below it separate the row from what follows.
            const double height = m_locationTextField->sizeHint().height();
            setFrameIfChanged(m_locationTextField, Platform::Rect(4, y, width - 11, height));
            y += height + 8;
        }
        return y;
    });
}

void VKTDocumentInspector::openLocation(QObject *)
{
    // Takes the first selected object. An empty selection, an object that is not a document or a
    // document without a valid location ends the method with nothing opened.
    const Platform::ObjectList selected = inspectedObjectsController()->selectedObjects();
    const auto *document
        = selected.isEmpty() ? nullptr : dynamic_cast<const VKTDocument *>(selected.first());
    const std::optional<std::pair<double, double>> location = locationOf(document);
    if (!location)
        return;
    QString service = Platform::UserDefaults::standardUserDefaults().stringForKey(MapServiceURLKey);
    if (service.isEmpty())
        service = DefaultMapService;
    // The setting names a web map service: only its scheme (http or https), host and port are
    // taken, so that no other handler is started and nothing of the setting rides along.
    const QUrl setting(service, QUrl::StrictMode);
    const QString scheme = setting.scheme().toLower();
    QUrl url;
    // A setting that does not parse, has another scheme or lacks a host falls back to the default
    // service as a whole; nothing of it is mixed in.
    if (setting.isValid() && (scheme == u"https"_s || scheme == u"http"_s)
        && !setting.host().isEmpty()) {
        url.setScheme(scheme);
        url.setHost(setting.host());
        // QUrl reports a missing port as -1, and setting -1 leaves the port out. A setting with
        // port 8080 and a path of its own keeps the port and loses the path.
        url.setPort(setting.port());
    } else {
        url = QUrl(DefaultMapService);
    }
    // The leading slash is required: a QUrl with a host and a path that does not start with one is
    // invalid.
    url.setPath(u"/maps"_s);
    // Unlike the displayed text, the pair has no space after the comma: 52.5 and 13.4 give
    // "q=loc:52.500000,13.400000". The question mark is added by QUrl.
    url.setQuery(
        Platform::stringWithFormat(u"q=loc:%lf,%lf"_s, { location->first, location->second }));
    Platform::Workspace::sharedWorkspace().openURL(url);
}
