// Whose a service's registry key is. The key holds the client settings
// (LuConn) and, written by the programs that make and drop services, the
// data folder its store is made in and the mark of a DROP DATABASE under
// way. The registry file is shared by every data folder: these values keep
// a program of one folder from taking over or removing another's key, and
// a drop from finishing, or undoing, another live drop's work.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Registry.h"

namespace servicekey {

// The value naming the data folder the service's store is made in (its
// real path, lurstore::DataDirectoryIdentity). A key an earlier version
// wrote has none: it belongs to the data folder that holds its store.
inline constexpr const char* kDataFolderValue = "datafolder";

// This process's data folder as a key names it (code page 1250).
std::string ThisDataFolder();

// The mark of a DROP DATABASE under way: the data folder whose store it
// drops (the value "dropping", all that an earlier version's mark holds),
// the token its program holds while it lives (lurstore::LiveToken) and the
// identity of the store it marked (lurstore::StoreFileIdentity). Texts in
// code page 1250.
struct DropMark {
    std::string folder;
    std::string writer;
    std::string store;

    // Whether the program that wrote the mark still lives (an earlier
    // version's mark names none).
    bool WriterLives() const;
};

// The drop a mark tells of, for a message about the service: "another
// program is running DROP DATABASE NAME with the data folder F" when its
// writer lives, else "DROP DATABASE NAME, begun with the data folder F, has
// not finished: run it again with that data folder to finish it".
std::string DropMarkText(const std::string& service, const DropMark& mark, bool writerLives);

// The service's key as one read of the registry file found it.
struct Key {
    std::vector<win::RegKeyValue> values;

    // The data folder the key names; nullopt when it names none.
    std::optional<std::string> Folder() const;
    std::optional<DropMark> Mark() const;
};

// Reads the service's key; the registry's Windows code
// (ERROR_FILE_NOT_FOUND when there is none).
int32_t Read(const std::string& service, Key& key);

// Gives the key this mark in place of its own (nullopt: no mark), in one
// replacement of the registry file, while the key is still as read:
// ERROR_ALREADY_EXISTS when another program changed it since,
// ERROR_FILE_NOT_FOUND when it is gone.
int32_t ReplaceMark(const std::string& service, const Key& read, const std::optional<DropMark>& mark);

// Deletes the key while it is still as read (the same answers).
int32_t Delete(const std::string& service, const Key& read);

}  // namespace servicekey
