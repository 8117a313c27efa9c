#pragma once

class VKTProject;
class VKTQDPXDefinition;

/*!
    \brief The state of one REFI-QDA export: the project and the vocabulary its writers take
    their names from.

    \note The export's thread; no locks.
*/
class VKTQDPXExportSession
{
public:
    // \a definition must outlive the session.
    VKTQDPXExportSession(VKTProject *project, const VKTQDPXDefinition *definition);
    VKTQDPXExportSession(const VKTQDPXExportSession &) = delete;
    VKTQDPXExportSession &operator=(const VKTQDPXExportSession &) = delete;

    VKTProject *project() const { return m_project; }
    const VKTQDPXDefinition &definition() const { return *m_definition; }

private:
    VKTProject *m_project;
    const VKTQDPXDefinition *m_definition;
};
