// Archives of a store: consistent copies under $LURDB_DATA/archive/<SERVICE>/
// and the restore of one into the store.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <set>
#include <string_view>
#include <utility>

#include "CodePage.h"
#include "DataFolderLock.h"
#include "FileDescriptor.h"
#include "LockFile.h"
#include "Store.h"
#include "TestHalt.h"
#include "lurdbcli.h"

namespace lurdbcli {

namespace {

using lurstore::FileDescriptor;

constexpr std::string_view kArchiveSuffix = ".lurdb";
// An archive being written is the part file "." + its name + ".part-XXXXXX"
// until it is whole; SQLite's journal of the part adds "-journal".
constexpr std::string_view kPartMark = ".part-";
constexpr std::string_view kJournalSuffix = "-journal";
// Virtual machine steps between two looks at the halt point of a copy.
constexpr int kCopySteps = 100;

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The status of a failed file call: a full disk is told as such.
int32_t FileFailure(int error) { return error == ENOSPC ? kStoreFull : kStoreError; }

// Flushes a directory to the disk; an archive counts only once its name is
// there.
void SyncDirectory(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || fsync(fd) != 0) {
        const int error = errno;
        if (fd >= 0) {
            close(fd);
        }
        throw StoreError{FileFailure(error), "cannot sync " + path};
    }
    close(fd);
}

// An SQL text literal.
std::string QuoteText(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c;
        if (c == '\'') {
            quoted += '\'';
        }
    }
    return quoted + "'";
}

// Removes a part file and its journal, the journal first: a part left
// without its journal is still found by its name.
void RemovePart(const std::string& part) {
    unlink((part + std::string(kJournalSuffix)).c_str());
    unlink(part.c_str());
}

// Removes the part files (and journals) of the folder that no live writer
// holds: what an archive killed before its end left. Run under the
// folder's lock, while which every live writer holds its part's flock.
// A part this process cannot open is left alone: it cannot tell.
void RemoveDeadParts(const std::string& directory) {
    std::set<std::string> parts;
    if (const std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(directory.c_str()), closedir); listing) {
        while (const dirent* entry = readdir(listing.get())) {
            std::string_view name = entry->d_name;
            if (EndsWith(name, kJournalSuffix)) {
                name.remove_suffix(kJournalSuffix.size());
            }
            if (name.starts_with('.') &&
                name.find(std::string(kArchiveSuffix) + std::string(kPartMark)) != std::string_view::npos) {
                parts.insert(directory + "/" + std::string(name));
            }
        }
    }
    for (const std::string& part : parts) {
        const FileDescriptor fd(open(part.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
        const bool dead = fd.Get() >= 0 ? flock(fd.Get(), LOCK_EX | LOCK_NB) == 0 : errno == ENOENT;
        if (dead) {
            RemovePart(part);
        }
    }
}

// The part file an archive is written to, made new with the store's mode
// (VACUUM INTO fills an empty file as it finds it; SQLite alone would give
// it the umask's leave), and held (flock) by this process until the
// descriptor goes: the mark of a live writer.
struct ArchivePart {
    std::string path;
    FileDescriptor fd;
};

// The data folder's lock of its archives (DataFolderLock.h).
lurstore::FolderLock TakeArchivesLock() {
    try {
        return lurstore::FolderLock::TakeForArchives();
    } catch (const lurstore::FolderLockError& error) {
        throw StoreError{kStoreError, error.what()};
    }
}

ArchivePart StartPart(const std::string& directory, const std::string& name, unsigned mode) {
    // Under the archives' lock no part is seen before its writer holds it.
    const lurstore::FolderLock folder = TakeArchivesLock();
    RemoveDeadParts(directory);
    std::string path = directory + "/." + name + std::string(kPartMark) + "XXXXXX";
    FileDescriptor fd(mkostemp(path.data(), O_CLOEXEC));
    if (fd.Get() < 0) {
        throw StoreError{FileFailure(errno), "cannot create " + path + ": " + std::strerror(errno)};
    }
    if (flock(fd.Get(), LOCK_EX | LOCK_NB) != 0 || fchmod(fd.Get(), static_cast<mode_t>(mode)) != 0) {
        const int error = errno;
        RemovePart(path);
        throw StoreError{kStoreError, "cannot prepare " + path + ": " + std::strerror(error)};
    }
    return ArchivePart{std::move(path), std::move(fd)};
}

// While a copy runs, a test may stop or kill the program at its first look
// (LUR_TEST_HALT_AT=archive-copying): inside the copy's read transaction,
// the part file half written.
class CopyHaltPoint {
public:
    explicit CopyHaltPoint(sqlite3* db) : m_db(db) { sqlite3_progress_handler(db, kCopySteps, &Look, &m_passed); }
    ~CopyHaltPoint() { sqlite3_progress_handler(m_db, 0, nullptr, nullptr); }
    CopyHaltPoint(const CopyHaltPoint&) = delete;
    CopyHaltPoint& operator=(const CopyHaltPoint&) = delete;

private:
    static int Look(void* passed) {
        if (!*static_cast<bool*>(passed)) {
            *static_cast<bool*>(passed) = true;
            win::HaltPointForTests("archive-copying");
        }
        return 0;  // go on
    }

    sqlite3* m_db;
    bool m_passed = false;
};

// A connection to an archive file, read only, closed when it goes.
struct ArchiveConnection {
    sqlite3* db = nullptr;
    ~ArchiveConnection() { sqlite3_close_v2(db); }
};

// The refusal of a file that SQLite cannot read as a store, or that holds a
// damaged one: what a person can act on first, SQLite's finding after it.
StoreError Damaged(const std::string& path, std::string finding) {
    std::replace(finding.begin(), finding.end(), '\n', ' ');
    constexpr std::string_view kCheckHeading = "*** in database main *** ";
    if (finding.starts_with(kCheckHeading)) {
        finding.erase(0, kCheckHeading.size());
    }
    return StoreError{kNotAStore, path + " is damaged or is no archive of a service (" + finding + ")"};
}

// Refuses a path that names no file an archive can be in.
void CheckArchiveFile(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        const int error = errno;
        throw StoreError{kNoArchive,
                         "no archive " + path + (error == ENOENT ? "" : std::string(": ") + std::strerror(error))};
    }
    if (!S_ISREG(info.st_mode)) {
        throw StoreError{kNoArchive,
                         path + " is no archive: " + (S_ISDIR(info.st_mode) ? "a directory" : "not a regular file")};
    }
}

// Refuses an archive that is no whole store: a file cut short or damaged
// would replace the store's content by what is left of it.
void CheckArchiveWhole(sqlite3* archive, const std::string& path) {
    std::string verdict;
    try {
        Statement check(archive, "PRAGMA quick_check(1)");
        verdict = check.Step() ? check.ColumnText(0) : "";
    } catch (const StoreError&) {
        verdict = sqlite3_errmsg(archive);
    }
    if (verdict != "ok") {
        throw Damaged(path, verdict);
    }
}

// The volume id an archive was made with; kNotAStore when it has none.
std::string ArchiveVolumeId(sqlite3* archive, const std::string& path) {
    try {
        Statement query(archive, "SELECT value FROM _lur_params WHERE name = 'volumeid'");
        if (query.Step()) {
            return query.ColumnText(0);
        }
    } catch (const StoreError& error) {
        // A file SQLite cannot read as a store (a text, a cut or garbled
        // one) may be a damaged archive; a store without the parameter
        // table is none.
        if (error.status == kNotAStore) {
            throw Damaged(path, sqlite3_errmsg(archive));
        }
    }
    throw StoreError{kNotAStore, path + " is not an archive of a service"};
}

}  // namespace

std::string Store::ArchiveDirectory(const std::string& service) {
    return DataDirectory() + "/archive/" + win::Cp1250ToUtf8(ServiceName(service));
}

std::string Store::ArchiveFile(const std::string& service, const std::string& archive) {
    const std::string name = win::Cp1250ToUtf8(archive);
    if (name.find('/') != std::string::npos) {
        return name;
    }
    const std::string path = ArchiveDirectory(service) + "/" + name;
    return EndsWith(name, kArchiveSuffix) || access(path.c_str(), F_OK) == 0 ? path
                                                                             : path + std::string(kArchiveSuffix);
}

std::string Store::Archive() {
    const std::string directory = ArchiveDirectory(m_service);
    MakeDirectories(directory);
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[16] = {};
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &utc);
    const std::string name = win::Cp1250ToUtf8(ServiceName(m_service)) + "-" + stamp;
    std::string path = directory + "/" + name + std::string(kArchiveSuffix);

    const ArchivePart part = StartPart(directory, name + std::string(kArchiveSuffix), StoreFileMode(m_service));
    try {
        try {
            const CopyHaltPoint halt(m_db->Raw());
            // One read transaction: the copy is the store as of one commit,
            // those still in its -wal included.
            m_db->Exec("VACUUM INTO " + QuoteText(part.path));
        } catch (StoreError& error) {
            // Only the archive is written: a write that failed was its.
            error.detail = error.status == kStoreTooLarge
                               ? "the archive " + path + " may not grow further: " + std::strerror(EFBIG)
                               : "cannot write the archive " + path + ": " + error.detail;
            throw;
        }
        if (fsync(part.fd.Get()) != 0) {
            throw StoreError{FileFailure(errno), "cannot sync " + part.path + ": " + std::strerror(errno)};
        }
        win::HaltPointForTests("archive-copied");
        // link() never replaces an existing name, as rename() would: a name
        // taken (an archive of the same second) gives way to the next one,
        // <name>-2, -3, ...
        for (int next = 2; link(part.path.c_str(), path.c_str()) != 0; ++next) {
            if (errno != EEXIST) {
                throw StoreError{FileFailure(errno), "cannot name the archive " + path + ": " + std::strerror(errno)};
            }
            path = directory + "/" + name + "-" + std::to_string(next) + std::string(kArchiveSuffix);
        }
        SyncDirectory(directory);
        win::HaltPointForTests("archive-named");
    } catch (...) {
        RemovePart(part.path);
        throw;
    }
    RemovePart(part.path);
    return path;
}

void Store::RestoreFrom(const std::string& archivePath) {
    CheckArchiveFile(archivePath);
    ArchiveConnection archive;
    if (const int rc = sqlite3_open_v2(archivePath.c_str(), &archive.db, SQLITE_OPEN_READONLY, nullptr);
        rc != SQLITE_OK) {
        ThrowStoreError(archive.db, rc);
    }
    const std::string archiveVolume = ArchiveVolumeId(archive.db, archivePath);
    if (archiveVolume != win::Cp1250ToUtf8(Param("volumeid").value_or(""))) {
        // A service made anew under a dropped one's name is another service:
        // the way back from a mistaken DROP is to make it with the old id.
        const std::string service = win::Cp1250ToUtf8(m_service);
        throw StoreError{kForeignArchive,
                         archivePath + " is an archive of another service (volume id " + archiveVolume + "), not of " +
                             service + "; if " + service +
                             " was dropped by mistake and made anew, drop it and make it with that volume id "
                             "(lurdbadm create-service " +
                             service + " <user> <password> --volumeid " + archiveVolume +
                             "), then restore the archive"};
    }
    CheckArchiveWhole(archive.db, archivePath);
    // The backup copies every page in one write transaction of the store:
    // a reader sees the old content or the archive's, never a mixture.
    sqlite3_backup* backup = sqlite3_backup_init(m_db->Raw(), "main", archive.db, "main");
    if (backup == nullptr) {
        ThrowStoreError(m_db->Raw(), sqlite3_errcode(m_db->Raw()));
    }
    sqlite3_backup_step(backup, -1);
    if (const int rc = sqlite3_backup_finish(backup); rc != SQLITE_OK) {
        ThrowStoreError(m_db->Raw(), rc);
    }
    AddMissingInternalTables();
}

std::string Store::RestoreArchive(const std::string& archive) {
    const std::string path = ArchiveFile(m_service, archive);
    // Held in the logins' write transaction: nobody logs in until the
    // restore has ended, and a DROP DATABASE, which holds that transaction
    // while it removes a store, is over or not begun: a store it removed
    // since this one was opened is restored no more.
    const std::optional<std::string> login = LockFile(m_service).RunWithoutOtherLogins([&] {
        win::HaltPointForTests("restore-alone");
        if (!StillTheServicesStore()) {
            StoreError dropped = DroppedMeanwhile(m_service, "this program");
            dropped.detail += "; nothing was restored";
            throw dropped;
        }
        RestoreFrom(path);
    });
    if (login) {
        throw StoreError{kServiceInUse, "another program is logged in to " + win::Cp1250ToUtf8(m_service) +
                                            "; nothing was restored: restore it once no program uses it"};
    }
    return path;
}

}  // namespace lurdbcli
