// Where the stand-in client library keeps a service's store, and how a
// message names it: the one rule for the data folder, shared by the library,
// lurdbadm and the access core's messages. The paths are UTF-8, as on disk.
#pragma once

#include <string>

namespace lurstore {

// The folder of the stores: $LURDB_DATA, else $XDG_DATA_HOME/lurdb, else
// ~/.local/share/lurdb.
std::string DataDirectory();

// Creates the folder and the ones above it that are missing, each its
// owner's alone (0700): "" when they exist, else the one that cannot be
// made (errno tells why).
std::string MakeFolders(const std::string& path);

// The store file of a service (code page 1250, upper-cased by the code
// page's case table): <folder>/<SERVICE>.lurdb.
std::string StoreFilePath(const std::string& service);

// Whether the service's store file exists.
bool StoreFileExists(const std::string& service);

// The data folder as a service's key names it: its real path (links
// resolved), so that two spellings of one folder agree; one not made yet
// as it will be (the real path of the nearest folder above it that exists,
// the rest as written).
std::string DataDirectoryIdentity();

// The identity of the service's store file, for telling whether the store
// a program holds or marked is still the one at its path: device, inode
// and, where the file system keeps it, birth time; "" when there is no
// store file.
std::string StoreFileIdentity(const std::string& service);

// For a message about a store that is not there: the file looked for, what
// chose its folder, and whether it exists or can be opened ("the store file
// <path> in the folder that LURDB_DATA names, which does not exist").
std::string DescribeStoreFile(const std::string& service);

// The folder of a file ("." for a bare name).
std::string FolderOf(const std::string& path);

// Whether this process may write the file (its effective ids, as an open
// will be decided).
bool MayWriteFile(const std::string& path);

// Why this process cannot use the SQLite file at path (UTF-8; a store, or
// its companion .locks file) as far as the files tell, for a message; ""
// when they tell nothing. In this order: this user may not write the
// folder while the -wal or -shm file is missing (SQLite must make them even
// to read); this user may not read the -wal or -shm (a program that had the
// store open when it was its user's alone made them, and the next program
// that may write the store removes them once no program has it open); this
// user may only read the file; a -wal beside it that this
// user may not write holds changes not yet in the file (never to be
// removed: they would be lost); a -wal or -shm that another user's program
// made (one that may only read the store), which the next program that may
// write the store replaces once no program has the store open.
std::string StoreRefusalCause(const std::string& path);

// Why this process's read of the store at path (a login, a dump: a user who
// may only read a store writes nothing to it) was refused, as far as the
// files tell: StoreRefusalCause, save that where a -wal lies beside a store
// this user may only read, the cause is that the -wal's index (the -shm)
// must be rebuilt first, which only a program that may write the -shm does.
std::string ReadRefusalCause(const std::string& path);

// The services this process has logged in to: a failure that does not say
// its service is explained by their stores' files.
void NoteServiceInUse(const std::string& service);
// StoreRefusalCause of the store of each service noted in use, apart by
// "; "; "" when none has one.
std::string RefusalCauseOfServicesInUse();

}  // namespace lurstore
