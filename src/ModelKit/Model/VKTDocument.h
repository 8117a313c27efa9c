#pragma once

#include "ModelKit/Model/Generated/_VKTDocument.h"

/*!
    \brief One primary document of a project.

    Its number is validated when the context saves: with extended validations on and a model of
    version 8 or later, a number that another document of the context (saved or not) also carries
    fails with VKTModelErrorDomain 4 "Document \"%@\" has a non unique number".
*/
class VKTDocument : public _VKTDocument
{
    TAVREL_OBJECT(VKTDocument, _VKTDocument)
public:
    using _VKTDocument::_VKTDocument;

    bool validateNumber(QVariant &value, Platform::Error *error);
};
