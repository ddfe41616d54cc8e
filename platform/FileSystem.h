// Folder and file services on raw byte paths. None of them raises: each reports
// success, so callers that ignore failures (as workspace handling does) can.
#pragma once

#include <functional>
#include <string>

namespace varnholt {

// True for an existing entry that is not a folder (symbolic links are followed).
bool FileExists(const std::string& Path);
// True for an existing folder (symbolic links are followed).
bool DirectoryExists(const std::string& Path);
// True for a symbolic link itself, whatever it points to.
bool IsSymbolicLink(const std::string& Path);

// Creates the folder with any missing parents. True when it exists afterwards.
bool ForceDirectories(const std::string& Path);
// Removes a file or a symbolic link (never what the link points to).
bool DeleteFile(const std::string& Path);
// Removes an empty folder.
bool RemoveDir(const std::string& Path);

struct TSearchRec {
    std::string Name;
    bool IsDirectory; // a real folder; a link to a folder is not one
};
// Calls Visit for every item of Folder, "." and ".." included. False if it cannot be listed.
bool ForEachItem(const std::string& Folder, const std::function<void(const TSearchRec&)>& Visit);

// Path with every symbolic link, "." and ".." resolved. For a file that does not exist
// (yet), its folder is resolved and the name kept; Path itself when neither resolves.
std::string CanonicalFileName(const std::string& Path);
// True when A and B name the same file: the same canonical name, or the same existing file
// under two names (hard links). An empty name is no file.
bool SameFile(const std::string& A, const std::string& B);

// The user's cache folder: $XDG_CACHE_HOME when it is an absolute path, else ~/.cache in
// the home folder ($HOME when absolute, else the user database's entry). No trailing "/".
std::string UserCacheFolder();

// Deletes Folder with everything in it; items that cannot be deleted stay (and then the
// folder too). Never follows a symbolic link: a link is removed, not what it points to.
// Always returns true; a missing folder is not an error.
bool DeleteDirectory(const std::string& Folder);

// Gives the owner full access to a file or folder, so that it can be listed and its
// content deleted (the counterpart of clearing read-only, hidden and system flags).
void MakeWritable(const std::string& Path);

} // namespace varnholt
