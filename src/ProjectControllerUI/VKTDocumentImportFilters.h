#pragma once

// The named filters of every panel that chooses documents to import.

#include <QList>
#include <QStringList>

namespace Platform {
struct FileTypeFilter;
}

// The filters for \a types (type identifiers or extensions): every importable file, then each
// kind, then every file. A panel of one kind lists that kind and every file.
QList<Platform::FileTypeFilter> vkt_documentImportFilters(const QStringList &types);
