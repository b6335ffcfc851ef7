/*
 * Reads and rewrites a service's settings key under HKEY_LOCAL_MACHINE, including a drop mark:
 * three text values holding the folder, writer and store of an unfinished DROP DATABASE. Read
 * loads every value of the key into a Key, and Folder and Mark look values up in that copy.
 * ReplaceMark and Delete take the Key that was read and hand its values to the whole-key write or
 * delete, so a Key must be read before either is called.
 */
#include "ServiceKey.h"

#include "CodePage.h"
#include "DataFolderLock.h"
#include "LuConn.h"
#include "StoreLocation.h"

namespace servicekey {

namespace {

constexpr const char* kMarkFolderValue = "dropping";
constexpr const char* kMarkWriterValue = "droppingby";
constexpr const char* kMarkStoreValue = "droppingstore";

// The service name is appended directly to the settings root, with no separator added.
std::string KeyPath(const std::string& service) { return LuConn::kSettingsRoot + service; }

bool Named(const win::RegKeyValue& value, const char* name) { return win::RegSameName(value.name, name); }

// The text a value holds, up to its first zero; nullopt when the key has
// no such value.
std::optional<std::string> Text(const std::vector<win::RegKeyValue>& values, const char* name) {
    // The first value whose name matches wins. Its data is cut at the first zero, so the
    // terminator that TextValue adds does not come back.
    for (const win::RegKeyValue& value : values)
        if (Named(value, name)) return value.data.substr(0, value.data.find('\0'));
    return std::nullopt;
}

win::RegKeyValue TextValue(const char* name, const std::string& text) { return {name, win::REG_SZ, text + '\0'}; }

}  // namespace

std::string ThisDataFolder() { return win::Utf8ToCp1250(lurstore::DataDirectoryIdentity()); }

bool DropMark::WriterLives() const {
    // An empty writer counts as not alive, without asking about the folder's token.
    return !writer.empty() && lurstore::TokenHolderLives(win::Cp1250ToUtf8(folder), writer);
}

std::string DropMarkText(const std::string& service, const DropMark& mark, bool writerLives) {
    if (writerLives)
        return "another program is running DROP DATABASE " + service + " with the data folder " + mark.folder;
    return "DROP DATABASE " + service + ", begun with the data folder " + mark.folder +
           ", has not finished: run it again with that data folder to finish it";
}

std::optional<std::string> Key::Folder() const { return Text(values, kDataFolderValue); }

// A mark exists only if its folder value does. A missing writer or store becomes "".
std::optional<DropMark> Key::Mark() const {
    const std::optional<std::string> folder = Text(values, kMarkFolderValue);
    if (!folder) return std::nullopt;
    return DropMark{*folder, Text(values, kMarkWriterValue).value_or(""), Text(values, kMarkStoreValue).value_or("")};
}

int32_t Read(const std::string& service, Key& key) {
    return win::RegReadKeyWhole(win::HKEY_LOCAL_MACHINE, KeyPath(service).c_str(), key.values);
}

int32_t ReplaceMark(const std::string& service, const Key& read, const std::optional<DropMark>& mark) {
    // The key's other values stay as they are, in their order.
    std::vector<win::RegKeyValue> values;
    // All values except the three mark values are kept in their order, so rewriting the key with
    // no mark removes it.
    for (const win::RegKeyValue& value : read.values)
        if (!Named(value, kMarkFolderValue) && !Named(value, kMarkWriterValue) && !Named(value, kMarkStoreValue))
            values.push_back(value);
    if (mark) {
        values.push_back(TextValue(kMarkFolderValue, mark->folder));
        values.push_back(TextValue(kMarkWriterValue, mark->writer));
        values.push_back(TextValue(kMarkStoreValue, mark->store));
    }
    // The values as read go along with the new set.
    return win::RegReplaceKeyWhole(win::HKEY_LOCAL_MACHINE, KeyPath(service).c_str(), read.values, values);
}

int32_t Delete(const std::string& service, const Key& read) {
    return win::RegDeleteKeyWhole(win::HKEY_LOCAL_MACHINE, KeyPath(service).c_str(), read.values);
}

}  // namespace servicekey
