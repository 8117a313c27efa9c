/*
 * Wraps Qt's non-modal colour and font dialogs as two process-wide panels, each made by its first
 * shared() call and deleted by a post routine while the application object goes down. An owner
 * pushes the selection's colour or font into the dialog with m_updating raised; the dialog's
 * change signals, ignored during that push, otherwise lead to userDidChooseColor() or
 * userDidChooseFont(). The colour panel then sends an action through Application, the font panel
 * calls its handler. colorFontFamilies() stands apart and asks fontconfig.
 */
#include "Platform/AppKit/FontPanels.h"

#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Responder.h"

#include <QApplication>
#include <QColorDialog>
#include <QFontDialog>

#include <fontconfig/fontconfig.h>

namespace Platform {

namespace {

ColorPanel *s_colorPanel = nullptr;
FontPanel *s_fontPanel = nullptr;

} // namespace

// --- Colour panel ---------------------------------------------------------------------------

ColorPanel &ColorPanel::shared()
{
    if (!s_colorPanel) {
        s_colorPanel = new ColorPanel;
        // Gone before the application tears its widgets down: as a mere child of the
        // application its dialog would be deleted after them.
        qAddPostRoutine([] { delete s_colorPanel; });
    }
    return *s_colorPanel;
}

bool ColorPanel::sharedExists()
{
    return s_colorPanel != nullptr;
}

ColorPanel::ColorPanel()
    : QObject(qApp)
    , m_dialog(new QColorDialog)
{
    m_dialog->setOption(QColorDialog::NoButtons);
    m_dialog->setModal(false);
    // Fires for changes made by setColor() too, hence the m_updating test. A panel that is not
    // continuous ignores it and takes its colour from colorSelected below.
    connect(m_dialog, &QColorDialog::currentColorChanged, this, [this](const QColor &color) {
        if (!m_updating && m_continuous)
            userDidChooseColor(color);
    });
    connect(m_dialog, &QColorDialog::colorSelected, this, [this](const QColor &color) {
        if (!m_updating)
            userDidChooseColor(color);
    });
}

ColorPanel::~ColorPanel()
{
    // The dialog was made without a parent, so the panel has to delete it. If it has already gone,
    // the QPointer is null and this does nothing.
    delete m_dialog;
    s_colorPanel = nullptr;
}

Responder *ColorPanel::target() const
{
    // m_target is a plain pointer and would dangle once the responder is destroyed. The QPointer
    // to the responder's QObject turns null at that moment, so it decides whether m_target may be
    // handed out.
    return m_targetObject ? m_target : nullptr;
}

void ColorPanel::setTarget(Responder *target)
{
    m_target = target;
    m_targetObject = target ? target->responderObject() : nullptr;
}

void ColorPanel::setColor(const QColor &color)
{
    m_color = color;
    if (!m_dialog)
        return;
    // setCurrentColor() emits currentColorChanged before it returns; without the flag, showing the
    // selection's colour would send the action as if the user had picked it.
    m_updating = true;
    m_dialog->setCurrentColor(color);
    m_updating = false;
}

bool ColorPanel::showsAlpha() const
{
    return m_dialog && m_dialog->testOption(QColorDialog::ShowAlphaChannel);
}

void ColorPanel::setShowsAlpha(bool showsAlpha)
{
    if (m_dialog)
        m_dialog->setOption(QColorDialog::ShowAlphaChannel, showsAlpha);
}

void ColorPanel::orderFront()
{
    if (!m_dialog)
        return;
    m_dialog->show();
    m_dialog->raise();
}

bool ColorPanel::isVisible() const
{
    return m_dialog && m_dialog->isVisible();
}

void ColorPanel::userDidChooseColor(const QColor &color)
{
    // Stored before the action goes out, so a receiver that reads color() from the sender gets the
    // new pick.
    m_color = color;
    if (Responder *receiver = target(); receiver && !m_action.isEmpty())
        Application::shared().sendActionFromEvent(m_action, receiver, this);
}

// --- Font panel -----------------------------------------------------------------------------

FontPanel &FontPanel::shared()
{
    if (!s_fontPanel) {
        s_fontPanel = new FontPanel;
        qAddPostRoutine([] { delete s_fontPanel; });
    }
    return *s_fontPanel;
}

bool FontPanel::sharedExists()
{
    return s_fontPanel != nullptr;
}

FontPanel::FontPanel()
    : QObject(qApp)
    , m_dialog(new QFontDialog)
{
    m_dialog->setOption(QFontDialog::NoButtons);
    m_dialog->setModal(false);
    connect(m_dialog, &QFontDialog::currentFontChanged, this, [this](const QFont &font) {
        if (!m_updating)
            userDidChooseFont(Font::fromQFont(font));
    });
}

FontPanel::~FontPanel()
{
    delete m_dialog;
    s_fontPanel = nullptr;
}

void FontPanel::setPanelFont(const Font &font)
{
    m_font = font;
    // An invalid font is still kept in m_font, which makes panelConvertFont() return its argument
    // unchanged, while the dialog goes on showing the previous font.
    if (!m_dialog || !font.isValid())
        return;
    m_updating = true;
    m_dialog->setCurrentFont(font.toQFont());
    m_updating = false;
}

Font FontPanel::panelConvertFont(const Font &font) const
{
    return m_font.isValid() ? m_font : font;
}

void FontPanel::orderFront()
{
    if (!m_dialog)
        return;
    m_dialog->show();
    m_dialog->raise();
}

bool FontPanel::isVisible() const
{
    return m_dialog && m_dialog->isVisible();
}

const QSet<QString> &FontPanel::colorFontFamilies()
{
    // The lambda runs on the first call only, so colour fonts installed later are not noticed by a
    // running process.
    static const QSet<QString> families = [] {
        QSet<QString> found;
        FcPattern *pattern = FcPatternCreate();
        FcPatternAddBool(pattern, FC_COLOR, FcTrue);
        FcObjectSet *objects = FcObjectSetBuild(FC_FAMILY, nullptr);
        FcFontSet *fonts = FcFontList(nullptr, pattern, objects);
        for (int i = 0; fonts && i < fonts->nfont; ++i) {
            // Points into the font set's own memory, so each name is copied into a QString before
            // the set is destroyed.
            FcChar8 *family = nullptr;
            // A font names its family in several languages; each name is excluded.
            for (int n = 0;
                 FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n)
                found.insert(QString::fromUtf8(reinterpret_cast<const char *>(family)));
        }
        if (fonts)
            FcFontSetDestroy(fonts);
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
        return found;
    }();
    return families;
}

void FontPanel::userDidChooseFont(const Font &font)
{
    m_font = font;
    if (m_changeHandler)
        m_changeHandler(*this);
}

} // namespace Platform
