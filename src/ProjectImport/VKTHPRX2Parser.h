#pragma once

#include "ProjectImport/VKTHPRXParser.h"

class VKTProject;

/*!
    \brief The reader of HPRX 2.0, 2.1 and 2.2 files.

    What it reads so far: the root (the creator check ends the import with its refusal) and the
    project element's name; at the root's end it makes the new project in the import's contexts
    (its store's project with the first user, the super user, the preset colours and default
    relations, and the library record named by projectProxyUUID(), named after the project
    element, else after the file, made unique among the library's projects). The families of the
    sections are read by later work; their elements pass by.
*/
class VKTHPRX2Parser : public VKTHPRXParser
{
public:
    VKTHPRX2Parser(quint64 version, const VKTHPRXCreatorInfo &creator,
                   const Platform::TextSpool &spool, bool transient,
                   VKTHPRXParserDelegate *delegate);

    void startElement(Platform::XMLEventParser &parser, const QString &name,
                      const Platform::XMLAttributes &attributes) override;

protected:
    void didEndElement(Platform::XMLEventParser &parser, const QString &name) override;

private:
    void createProject();

    bool m_rootSeen = false;
    bool m_projectCreated = false;
    QString m_projectName;
};
