#include "Platform/AppKit/ControlPrototype.h"

#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/TextFieldCell.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QValidator>

using namespace Qt::StringLiterals;

namespace Platform {

ControlView::ControlView(QWidget *control, const Rect &frame, QWidget *parent)
    : View(frame, parent)
    , m_control(control)
{
    if (!control)
        return;
    control->setParent(this);
    control->setGeometry(rect());
    control->show();
    const QPointer<ControlView> self(this);
    const auto send = [self] {
        if (self)
            self->sendAction();
    };
    if (auto *edit = qobject_cast<QDateEdit *>(control)) {
        // Qt also reports dates set by code: only a change while the user works in the field is
        // the user's.
        connect(edit, &QDateEdit::userDateChanged, this, [self, edit] {
            if (self && edit->hasFocus())
                self->sendAction();
        });
    } else if (auto *line = qobject_cast<QLineEdit *>(control)) {
        // Sent once per change: leaving a field that was not edited sends nothing.
        connect(line, &QLineEdit::editingFinished, this, [self, line] {
            if (self && line->isModified()) {
                line->setModified(false);
                self->sendAction();
            }
        });
    } else if (auto *box = qobject_cast<QCheckBox *>(control)) {
        connect(box, &QCheckBox::clicked, this, send);
    } else if (auto *button = qobject_cast<QPushButton *>(control)) {
        connect(button, &QPushButton::clicked, this, send);
    }
}

ControlView::~ControlView() = default;

QLineEdit *ControlView::lineEdit() const
{
    return qobject_cast<QLineEdit *>(m_control.data());
}

QCheckBox *ControlView::checkBox() const
{
    return qobject_cast<QCheckBox *>(m_control.data());
}

QDateEdit *ControlView::dateEdit() const
{
    return qobject_cast<QDateEdit *>(m_control.data());
}

QPushButton *ControlView::button() const
{
    // A check box is a button too; only a push button answers here.
    return qobject_cast<QCheckBox *>(m_control.data())
        ? nullptr
        : qobject_cast<QPushButton *>(m_control.data());
}

Responder *ControlView::target() const
{
    return m_targetObject ? m_target : nullptr;
}

void ControlView::setTarget(Responder *target)
{
    m_target = target;
    m_targetObject = target ? target->responderObject() : nullptr;
}

bool ControlView::sendAction()
{
    if (m_action.isEmpty())
        return false;
    return Application::shared().sendActionFromEvent(m_action, target(), this);
}

void ControlView::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    if (m_control)
        m_control->setGeometry(rect());
}

std::shared_ptr<ControlPrototype> ControlPrototype::prototypeWithKind(ControlPrototypeKind kind,
                                                                      Size size)
{
    return std::shared_ptr<ControlPrototype>(new ControlPrototype(kind, size));
}

ControlPrototype::ControlPrototype(ControlPrototypeKind kind, Size size)
    : m_kind(kind)
    , m_size(size)
{ }

ControlView *ControlPrototype::instantiate(QWidget *parent) const
{
    QWidget *control = nullptr;
    switch (m_kind) {
    case ControlPrototypeKind::LineEdit: {
        auto *line = new QLineEdit;
        line->setPlaceholderText(m_title);
        line->setAlignment(m_alignment);
        if (m_validatorFactory)
            line->setValidator(m_validatorFactory(line));
        control = line;
        break;
    }
    case ControlPrototypeKind::CheckBox:
        control = new QCheckBox(m_title);
        break;
    case ControlPrototypeKind::DateEdit: {
        // Year, month and day in the short format of the locale; each section wraps.
        auto *date = new QDateEdit;
        date->setAlignment(m_alignment);
        date->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
        date->setWrapping(true);
        control = date;
        break;
    }
    case ControlPrototypeKind::Button:
        control = new QPushButton(m_title);
        break;
    }
    control->setToolTip(m_toolTip);
    control->setFont(systemFontForControlSize(ControlSize(int(m_fontRole))));
    auto *view = new ControlView(control, Rect(0, 0, m_size.width, m_size.height), parent);
    view->setAction(m_action);
    view->m_prototype = weak_from_this();
    return view;
}

QString ControlPrototype::description() const
{
    static const char *const kinds[] = { "line edit", "check box", "date edit", "button" };
    return u"<ControlPrototype %1 %2x%3>"_s.arg(QString::fromLatin1(kinds[int(m_kind)]))
        .arg(m_size.width)
        .arg(m_size.height);
}

} // namespace Platform
