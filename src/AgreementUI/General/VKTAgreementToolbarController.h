#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QObject;
class QIcon;

namespace Platform {
class MenuItem;
class Toolbar;
class ToolbarItem;
class Window;
} // namespace Platform

inline const QString VKTToolbarMethodsItemIdentifier
    = QStringLiteral("VKTToolbarMethodsItemIdentifier");
inline const QString VKTToolbarToggleDocumentDetailsItemIdentifier
    = QStringLiteral("VKTToolbarToggleDocumentDetailsItemIdentifier");
inline const QString VKTToolbarToggleQuotationsItemIdentifier
    = QStringLiteral("VKTToolbarToggleQuotationsItemIdentifier");
inline const QString VKTToolbarExportAgreementItemIdentifier
    = QStringLiteral("VKTToolbarExportAgreementItemIdentifier");
inline const QString VKTToolbarSpaceItemIdentifier = QStringLiteral("NSToolbarSpaceItem");
inline const QString VKTToolbarFlexibleSpaceItemIdentifier
    = QStringLiteral("NSToolbarFlexibleSpaceItem");

/*!
    \brief The agreement window's toolbar: the "Agreement Measure" pull-down that chooses and
    starts a coefficient, "Show Document Details", "Export Results" and the "Toggle Quotations"
    toggle. Every command goes without a target through the responder chain to the window, which
    also validates it.

    The pull-down's face always reads "Agreement Measure"; its menu lists the two groups
    "Percent Agreement" and "Krippendorff’s Alpha" (headings, left disabled by the window) with
    the coefficients of types 1 to 4 indented under them. The pull-down itself is enabled while
    any of its coefficients is, so it goes grey with them while the results cannot be used.

    \note Main thread only. No state.
*/
class VKTAgreementToolbarController
{
public:
    static QStringList toolbarAllowedItemIdentifiers();
    static QStringList toolbarDefaultItemIdentifiers();
    // Null for an identifier of another toolbar.
    static Platform::ToolbarItem *itemForItemIdentifier(const QString &identifier,
                                                        QObject *parent = nullptr);
    // The toolbar with the default items, for \a window.
    [[nodiscard]] static std::unique_ptr<Platform::Toolbar> makeToolbar(Platform::Window *window);

    static Platform::ToolbarItem *createButtonToolbarItem(const QString &identifier,
                                                          const QString &title, const QIcon &image,
                                                          const QString &action, QObject *parent);
    static Platform::MenuItem *createCoefficientGroupMenuItem(const QString &title);
    // A coefficient of \a type (1 to 6) with \a action, indented; null for another type.
    static Platform::MenuItem *createCoefficientMenuItem(quint64 type, const QString &action);
    static Platform::ToolbarItem *
    createPopUpButtonToolbarItem(const QString &identifier, const QString &title,
                                 const QList<Platform::MenuItem *> &menuItems, QObject *parent);
};
