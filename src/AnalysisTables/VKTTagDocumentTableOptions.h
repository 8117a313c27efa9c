#pragma once

#include "Platform/Foundation/Object.h"

#include <QtGlobal>

#include <memory>

/*!
    \brief What a code-document table counts and shows, shared by its window, view, options pane
    and export.

    The computation reads countWords, normalizeCounts and orientation (0: documents and document
    groups as columns, codes and code groups as rows; any other value transposes); the other
    eight options only change how a computed table is shown. Every property is observable under
    its name ("showsExtendedHeaders", "rowTotals", "columnTotals", "absoluteFrequencies",
    "rowRelativeFrequencies", "columnRelativeFrequencies", "tableRelativeFrequencies",
    "countWords", "normalizeCounts", "binarizeCounts", "orientation").

    \note Thread: the thread that owns it (the main thread for the window's object); a
    computation gets a copy() made there.
*/
class VKTTagDocumentTableOptions : public Platform::Object
{
    TAVREL_OBJECT(VKTTagDocumentTableOptions, Platform::Object)
public:
    VKTTagDocumentTableOptions() = default;

    bool showsExtendedHeaders() const { return m_showsExtendedHeaders; }
    void setShowsExtendedHeaders(bool value);
    bool rowTotals() const { return m_rowTotals; }
    void setRowTotals(bool value);
    bool columnTotals() const { return m_columnTotals; }
    void setColumnTotals(bool value);
    bool absoluteFrequencies() const { return m_absoluteFrequencies; }
    void setAbsoluteFrequencies(bool value);
    bool rowRelativeFrequencies() const { return m_rowRelativeFrequencies; }
    void setRowRelativeFrequencies(bool value);
    bool columnRelativeFrequencies() const { return m_columnRelativeFrequencies; }
    void setColumnRelativeFrequencies(bool value);
    bool tableRelativeFrequencies() const { return m_tableRelativeFrequencies; }
    void setTableRelativeFrequencies(bool value);
    bool countWords() const { return m_countWords; }
    void setCountWords(bool value);
    bool normalizeCounts() const { return m_normalizeCounts; }
    void setNormalizeCounts(bool value);
    bool binarizeCounts() const { return m_binarizeCounts; }
    void setBinarizeCounts(bool value);
    quint64 orientation() const { return m_orientation; }
    void setOrientation(quint64 value);

    // Equal when both are of this class (or a subclass) with the same eleven values.
    bool isEqual(const VKTTagDocumentTableOptions *other) const;
    size_t hash() const;
    // A new object with the same eleven values.
    std::shared_ptr<VKTTagDocumentTableOptions> copy() const;

private:
    bool m_showsExtendedHeaders = true;
    bool m_rowTotals = true;
    bool m_columnTotals = true;
    bool m_absoluteFrequencies = true;
    bool m_rowRelativeFrequencies = false;
    bool m_columnRelativeFrequencies = false;
    bool m_tableRelativeFrequencies = false;
    bool m_countWords = false;
    bool m_normalizeCounts = false;
    bool m_binarizeCounts = false;
    quint64 m_orientation = 0;
};
