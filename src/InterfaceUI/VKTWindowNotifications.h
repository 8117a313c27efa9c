#pragma once

#include <QString>

// Posted by a project window after it accepted a new first responder (a makeFirstResponder call
// or a focus change Qt made itself). The object is the window; the user info holds the new first
// responder's QObject (its responderObject(), the window itself for none) under
// VKTWindowFirstResponderKey. Declared here so that the area host can follow the
// focus without seeing the window classes.
inline const QString VKTWindowDidMakeFirstResponderNotification
    = QStringLiteral("VKTWindowDidMakeFirstResponderNotification");
inline const QString VKTWindowFirstResponderKey = QStringLiteral("VKTWindowFirstResponderKey");
