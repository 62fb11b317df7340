// Files written by the driver itself (log files): POSIX descriptors.
#pragma once

#include <cstddef>
#include <string>

namespace Platform {

// Opens a file for writing, created when missing; emptied unless append is
// set, else positioned at its end. Other processes may read it meanwhile.
// Returns the descriptor, or -1 with errno set.
int OpenFileForWriting(const char* path, bool append);
// Writes every byte with as few calls as the kernel allows (one, as a rule);
// false when not all of them were written.
bool WriteFileAll(int fd, const void* bytes, size_t count);
// Puts the file's data on the disk.
bool SyncFile(int fd);
bool CloseFile(int fd);
// A plain file on a file system, not a device, pipe or socket.
bool IsRegularFile(int fd);
bool DeleteFile(const char* path);
// The process's current folder; false when it cannot be read.
bool CurrentFolder(std::string& out);

}  // namespace Platform
