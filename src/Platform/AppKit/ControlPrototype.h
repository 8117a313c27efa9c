#pragma once

#include "Platform/AppKit/View.h"
#include "Platform/Foundation/Size.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QValidator;

namespace Platform {

class ControlPrototype;

// What kind of control a prototype makes.
enum class ControlPrototypeKind : int { LineEdit = 0, CheckBox = 1, DateEdit = 2, Button = 3 };

// The font a prototype's control gets: the application font at the point size of a control size.
enum class ControlFontRole : int { Regular = 0, Small = 1, Mini = 2 };

/*!
    \brief A view that holds one Qt control filling its bounds, and the target and action the
    control sends.

    The control sends the action when the user is done with it: a line edit on Return or when it
    loses the focus after a change (editingFinished), a check box when toggled by the user, a date
    edit (year, month and day in the locale's short format, wrapping) when the user changed the
    date in it (not a date set by code), a push button when clicked. The target is held weakly;
    null sends through the responder chain; an empty action sends nothing. The sender is the
    control view itself.

    \note Main thread only.
*/
class ControlView : public View
{
    Q_OBJECT

public:
    // Takes \a control as its only child, filling the view.
    explicit ControlView(QWidget *control, const Rect &frame = {}, QWidget *parent = nullptr);
    ~ControlView() override;

    QWidget *control() const { return m_control; }
    QLineEdit *lineEdit() const;
    QCheckBox *checkBox() const;
    QDateEdit *dateEdit() const;
    QPushButton *button() const;

    Responder *target() const;
    void setTarget(Responder *target);
    QString action() const { return m_action; }
    void setAction(const QString &action) { m_action = action; }
    // Sends the action as the user's change does; false when nobody answered it.
    bool sendAction();

    // The prototype this view was made from, or null (a view made around a control directly, or
    // its prototype is gone).
    std::shared_ptr<const ControlPrototype> prototype() const { return m_prototype.lock(); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class ControlPrototype;

    QPointer<QWidget> m_control;
    QString m_action;
    Responder *m_target = nullptr;
    QPointer<QObject> m_targetObject;
    std::weak_ptr<const ControlPrototype> m_prototype;
};

/*!
    \brief The description of a small control from which every user makes a fresh copy: the
    kind, size, font, alignment, title, tool tip, validator and action of a line edit, check box,
    date edit or button.

        auto field = Platform::ControlPrototype::prototypeWithKind(
            Platform::ControlPrototypeKind::LineEdit, {80, 19});
        field->setValidatorFactory([](QObject *parent) { return new QIntValidator(parent); });
        Platform::ControlView *copy = field->instantiate();   // one per row that shows it

    Widgets cannot be copied; a prototype stands where a view is archived and unarchived to get a
    copy with the same settings. Its identity is the prototype object itself: a copy names it
    (ControlView::prototype()), so whoever shows copies can tell which prototype a copy came from.
    Like an unarchived copy, a fresh copy has no target (and so sends through the responder
    chain) and no value until its user sets them; the action name travels with the prototype.

    \note Main thread only (instantiate() makes widgets); share prototypes as shared_ptr.
*/
class ControlPrototype : public std::enable_shared_from_this<ControlPrototype>
{
public:
    using ValidatorFactory = std::function<QValidator *(QObject *parent)>;

    [[nodiscard]] static std::shared_ptr<ControlPrototype>
    prototypeWithKind(ControlPrototypeKind kind, Size size);

    ControlPrototypeKind kind() const { return m_kind; }
    Size size() const { return m_size; }
    void setSize(Size size) { m_size = size; }
    ControlFontRole fontRole() const { return m_fontRole; }
    void setFontRole(ControlFontRole role) { m_fontRole = role; }
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment) { m_alignment = alignment; }
    // The button's or check box's text; the line edit's placeholder.
    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    QString toolTip() const { return m_toolTip; }
    void setToolTip(const QString &toolTip) { m_toolTip = toolTip; }
    // Makes each line edit copy its own validator (parented to the copy).
    ValidatorFactory validatorFactory() const { return m_validatorFactory; }
    void setValidatorFactory(ValidatorFactory factory) { m_validatorFactory = std::move(factory); }
    QString action() const { return m_action; }
    void setAction(const QString &action) { m_action = action; }

    // A fresh control with these settings, framed at (0, 0) in the prototype's size.
    [[nodiscard]] ControlView *instantiate(QWidget *parent = nullptr) const;

    QString description() const;

private:
    ControlPrototype(ControlPrototypeKind kind, Size size);

    ControlPrototypeKind m_kind;
    Size m_size;
    ControlFontRole m_fontRole = ControlFontRole::Small;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QString m_title;
    QString m_toolTip;
    ValidatorFactory m_validatorFactory;
    QString m_action;
};

} // namespace Platform
