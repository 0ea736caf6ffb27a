#pragma once

#include <QString>

namespace fw {

// Deletes every file of folder whose name matches mask (wildcards; "*.*" means every file).
// Folders and files that cannot be deleted are passed over. Returns the number deleted.
int DeleteFiles(const QString &folder, const QString &mask);

} // namespace fw
