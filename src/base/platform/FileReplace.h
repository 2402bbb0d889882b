#pragma once

#include <QString>

// Puts a file written beside its target in the target's place, so that the target is always
// either the old file whole or the new one whole: the staged file is synced, takes the target's
// permissions, is renamed over it (or becomes it, when the target is gone) and the folder is
// synced. Gives the errno of the failure, 0 when done; on failure the staged file is removed.
int ReplaceFileSynced(const QString& staged, const QString& target);

// Syncs a folder, so that a file's new name in it reaches the disk.
void SyncFolderOf(const QString& path);
