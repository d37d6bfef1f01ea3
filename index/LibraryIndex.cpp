#include "index/LibraryIndex.h"

#include <algorithm>
#include <cmath>

#include <fcntl.h>
#include <pthread.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>

#include "index/PictureCodec.h"

namespace wavoria {

namespace {

// "WAVR": tells our index from any other SQLite file.
constexpr std::int32_t ApplicationId = 0x57415652;
// SQLite waits this long for another connection's lock before a call gives SQLITE_BUSY, which
// Failed treats as passing.
constexpr int BusyTimeoutMs = 1000;

// Each step takes the schema from the version before it to the next one; a
// new version appends a step and never changes an old one.
constexpr const char* Migrations[] = {
    // 0 -> 1
    // A folder belongs to the library whose root folder is `library` while
    // the last walk of that library met it (walk_gen). A file is in its
    // folder's library while walk_gen is set (the walk that last wrote its
    // row), at walk_order in its folder. The
    // picture is valid for the file as it was when drawn (picture_size,
    // picture_mtime_ns) and for the length read (picture_limit_ms); the
    // format facts for the file as it was when read (facts_size,
    // facts_mtime_ns).
    "CREATE TABLE folders("
    "  id INTEGER PRIMARY KEY, path BLOB NOT NULL UNIQUE, name BLOB,"
    "  library INTEGER, parent INTEGER, walk_gen INTEGER, walk_order INTEGER);"
    "CREATE INDEX folders_library ON folders(library) WHERE library IS NOT NULL;"
    "CREATE TABLE files("
    "  id INTEGER PRIMARY KEY,"
    "  folder INTEGER NOT NULL REFERENCES folders(id),"
    "  name BLOB NOT NULL,"
    "  size INTEGER, modified_sec INTEGER, created_sec INTEGER, walk_gen INTEGER, walk_order INTEGER,"
    "  format INTEGER, rate INTEGER, channels INTEGER, length_ms INTEGER, facts_size INTEGER, facts_mtime_ns INTEGER,"
    "  picture BLOB, picture_size INTEGER, picture_mtime_ns INTEGER, picture_limit_ms INTEGER,"
    "  comment BLOB, color INTEGER NOT NULL DEFAULT -1,"
    "  UNIQUE(folder, name));"
    "CREATE INDEX files_remarked ON files(folder) WHERE comment IS NOT NULL OR color <> -1;"
    "CREATE TABLE libraries(root INTEGER PRIMARY KEY, generation INTEGER NOT NULL, walked_sec INTEGER);",
    // 1 -> 2
    // A folder's walked files in walk order, and their count, without
    // reading the rows of the files the walks no longer meet.
    "CREATE INDEX files_walked ON files(folder, walk_order) WHERE walk_gen IS NOT NULL;",
    // 2 -> 3
    // What the analysers made of the file as it was then (analysis_size,
    // analysis_mtime_ns): each value NULL where none was found, with the
    // source it came from (FactSource); key is tonic + 12 for minor.
    "ALTER TABLE files ADD COLUMN analysis_size INTEGER;"
    "ALTER TABLE files ADD COLUMN analysis_mtime_ns INTEGER;"
    "ALTER TABLE files ADD COLUMN tempo REAL;"
    "ALTER TABLE files ADD COLUMN tempo_source INTEGER;"
    "ALTER TABLE files ADD COLUMN musical_key INTEGER;"
    "ALTER TABLE files ADD COLUMN key_source INTEGER;"
    "ALTER TABLE files ADD COLUMN sound_type INTEGER;"
    "ALTER TABLE files ADD COLUMN type_source INTEGER;"
    "ALTER TABLE files ADD COLUMN loudness_lufs REAL;"
    "ALTER TABLE files ADD COLUMN sample_peak_db REAL;"
    "ALTER TABLE files ADD COLUMN true_peak_db REAL;",
    // 3 -> 4
    // The user's favourite mark, kept as comments and colours are.
    "ALTER TABLE files ADD COLUMN favourite INTEGER NOT NULL DEFAULT 0;"
    "DROP INDEX files_remarked;"
    "CREATE INDEX files_remarked ON files(folder) WHERE comment IS NOT NULL OR color <> -1 OR favourite <> 0;",
    // 4 -> 5
    // The user's tags: each name once, and which files carry which.
    "CREATE TABLE tags(id INTEGER PRIMARY KEY, name BLOB NOT NULL UNIQUE);"
    "CREATE TABLE file_tags(file INTEGER NOT NULL REFERENCES files(id), tag INTEGER NOT NULL REFERENCES tags(id),"
    "  PRIMARY KEY(file, tag)) WITHOUT ROWID;"
    "CREATE INDEX file_tags_tag ON file_tags(tag);",
    // 5 -> 6
    // The hash of the file's samples, with its analysis: a file moved or
    // renamed is found by it.
    "ALTER TABLE files ADD COLUMN content_hash INTEGER;"
    "CREATE INDEX files_content ON files(content_hash) WHERE content_hash IS NOT NULL;",
    // 6 -> 7
    // What "sounds like" compares (SoundFeatures' bytes), with the analysis;
    // NULL where there is nothing to compare.
    "ALTER TABLE files ADD COLUMN features BLOB;",
};
// OpenChecked uses the stored version as the position of the next step: version 1 runs
// Migrations[1] and ends at 2. A step added without raising SchemaVersion does not compile.
static_assert(std::size(Migrations) == LibraryIndex::SchemaVersion);

// A path as the index splits it: the folder (as a walk names it, without a
// separator at its end but for the root "/") and the name after it.
// JoinPath gives the path back, byte for byte.
std::pair<std::string, std::string> SplitPath(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {std::string(), path};
    // "/kick.wav" gives "/" and "kick.wav". The general case would cut the folder to an empty
    // string, which JoinPath takes for a name without a folder.
    if (slash == 0) return {"/", path.substr(1)};
    return {path.substr(0, slash), path.substr(slash + 1)};
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    // "kick.wav" splits into an empty folder and "kick.wav", and must not come back as
    // "/kick.wav".
    if (folder.empty()) return name;
    return folder == "/" ? "/" + name : folder + "/" + name;
}

bool IsDamage(int code)
{
    // Extended codes keep the primary code in their low byte: 267, one kind of corruption, gives
    // 267 & 0xFF = 11, which is SQLITE_CORRUPT.
    const int primary = code & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::string DateStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The pattern takes 17 characters with a four-digit year, so the closing zero fits as well.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d-%H%M%S", &local);
    return text;
}

// Renames a damaged index (and its write-ahead log) out of the way; returns
// the new name of the index, or empty when it could not be moved.
std::string MoveAside(const std::string& folder, const std::string& path)
{
    const std::string stamp = DateStamp();
    std::string target;
    for (int n = 1; n < 100; ++n) {
        // Appended piece by piece: GCC 12 at -O3 warns (-Wrestrict) about
        // "-" + std::to_string(n).
        target = folder + "/library-damaged-" + stamp;
        // The first try has no number; a second index moved aside within the same second ends in
        // "-2", because the stamp alone would name the first one again.
        if (n > 1) {
            target += '-';
            target += std::to_string(n);
        }
        target += ".sqlite";
        struct stat st {};
        // lstat does not follow links, so a dangling symbolic link counts as a taken name too.
        // Just ENOENT proves a name free; after another error the next number is tried.
        if (lstat(target.c_str(), &st) != 0 && errno == ENOENT) break;
    }
    if (std::rename(path.c_str(), target.c_str()) != 0) return {};
    // SQLite finds the log by the database's name plus "-wal". Left behind, the log would be
    // missing from the moved index, with the commits still in it, and would lie beside the new
    // one. There may be no log, so the result is not looked at.
    std::rename((path + "-wal").c_str(), (target + "-wal").c_str());
    // The -shm file is an index of the log that SQLite builds anew, so it is deleted and not
    // moved.
    unlink((path + "-shm").c_str());
    return target;
}

// SQLite's own words for a failure, or the code's.
std::string ErrorText(sqlite3* db, int code)
{
    // Must run before db is closed and before another call on it, since the text describes the
    // connection's latest failure. Without a connection the general words for code are used.
    const char* text = db ? sqlite3_errmsg(db) : nullptr;
    return text && *text ? text : sqlite3_errstr(code);
}

// Owns one prepared statement and finalises it when destroyed; it cannot be copied, as two owners
// would finalise it twice. Prepare is for one call per object: a second would overwrite stmt_
// without finalising the first.
class Statement {
public:
    Statement() = default;
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Prepare(sqlite3* db, const char* sql)
    {
        // The persistent flag tells SQLite that the statement will be kept and run many times. On
        // failure stmt_ stays null, which sqlite3_finalize accepts.
        return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) == SQLITE_OK;
    }
    sqlite3_stmt* get() const { return stmt_; }
    // Ready for new values: the last run's are cleared.
    sqlite3_stmt* Fresh() const
    {
        // The reset comes first because SQLite refuses new values while a statement is still
        // running. After clearing, a parameter that is not bound again is NULL; StoreLibrary
        // relies on that for a folder without a parent.
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        return stmt_;
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Paths, names and comments are bound as blobs, since a file name need not be valid UTF-8. SQLite
// never finds a text equal to a blob, so lookups must bind the same way as inserts. An empty
// string becomes an empty blob, not NULL, and so passes the NOT NULL columns.
void BindBytes(sqlite3_stmt* s, int at, const std::string& bytes)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string need not live until the step.
    sqlite3_bind_blob64(s, at, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
}

std::string ColumnBytes(sqlite3_stmt* s, int at)
{
    // NULL and an empty blob both give a null pointer here, so both come back as an empty string.
    // The result is a copy, because the column's memory is gone after the next step or reset.
    const void* data = sqlite3_column_blob(s, at);
    const int size = sqlite3_column_bytes(s, at);
    return data ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)) : std::string();
}

// A remarked file as LoadRemarks and Remarked select it: its folder's path,
// name, comment, colour and favourite mark (its tags are read apart).
std::pair<std::string, FileRemark> ColumnsRemark(sqlite3_stmt* s)
{
    return {JoinPath(ColumnBytes(s, 0), ColumnBytes(s, 1)),
            FileRemark{ColumnBytes(s, 2), sqlite3_column_int(s, 3), sqlite3_column_int(s, 4) != 0, {}}};
}

// What an existing file turned out to be.
struct Inspection {
    enum class Verdict { Index, Empty, Newer, Damaged };
    // Starts as Damaged, so that each early return of Inspect that just fills in Why is already a
    // refusal.
    Verdict What = Verdict::Damaged;
    std::string Why;  // for Damaged
};

// Gives the first column of the first row. Without a row the result is empty and code holds the
// reason: SQLite's error, or SQLITE_DONE when the query simply had no rows.
std::optional<std::int64_t> PragmaValue(sqlite3* db, const char* sql, int& code)
{
    sqlite3_stmt* s = nullptr;
    code = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    std::optional<std::int64_t> value;
    if (code == SQLITE_OK) {
        code = sqlite3_step(s);
        if (code == SQLITE_ROW) {
            value = sqlite3_column_int64(s, 0);
            // A row counts as success, so that callers can test code against SQLITE_OK alone.
            code = SQLITE_OK;
        }
    }
    sqlite3_finalize(s);
    return value;
}

// Looks at what an existing library.sqlite holds, without changing it. A
// file cut short or scribbled over in its first page is refused by SQLite
// itself here; damage further in is met when it is read (LibraryIndex::Failed).
Inspection Inspect(sqlite3* db)
{
    Inspection result;
    int code = SQLITE_OK;
    const auto appId = PragmaValue(db, "PRAGMA application_id", code);
    if (!appId) {
        result.Why = ErrorText(db, code);
        return result;
    }
    const auto version = PragmaValue(db, "PRAGMA user_version", code);
    const auto objects = PragmaValue(db, "SELECT count(*) FROM sqlite_schema", code);
    if (!version || !objects) {
        result.Why = ErrorText(db, code);
        return result;
    }
    // A file without our id is accepted as Empty just when it has id 0, version 0 and no schema
    // objects, like a database nothing was written to. With id 0 and three tables it counts as
    // Damaged: a writer moves it aside, a reader refuses it.
    if (*appId != ApplicationId) {
        if (*appId == 0 && *version == 0 && *objects == 0) {
            result.What = Inspection::Verdict::Empty;
        } else {
            result.Why = "it is not a Wavoria library index";
        }
        return result;
    }
    // With SchemaVersion 2, a file at version 3 is Newer and is left alone, while one at version 1
    // is an Index that OpenChecked migrates if it may write.
    if (*version > LibraryIndex::SchemaVersion) {
        result.What = Inspection::Verdict::Newer;
        return result;
    }
    result.What = Inspection::Verdict::Index;
    return result;
}

}  // namespace

struct LibraryIndex::Statements {
    Statement AddFolder, FindFolder, SetRemark, SetFavourite, LoadRemarks, LoadTags, FileId, ClearTags, AddTag, LinkTag, LoadPicture, StorePicture, LoadFacts, StoreFacts;
    Statement LoadAnalysis, StoreAnalysis, Remarked, TagsOfFile;
    Statement LoadFolderFiles;
    Statement Begin, Commit, Rollback;
    Statement BeginRead, EndRead;  // a read transaction: a deferred BEGIN takes no write lock

    bool Prepare(sqlite3* db, bool writable)
    {
        bool ok = FindFolder.Prepare(db, "SELECT id FROM folders WHERE path = ?1") && BeginRead.Prepare(db, "BEGIN") &&
                  EndRead.Prepare(db, "COMMIT") &&
                  LoadRemarks.Prepare(db,
                                      "SELECT folders.path, files.name, files.comment, files.color, files.favourite "
                                      "FROM files JOIN folders ON folders.id = files.folder "
                                      "WHERE files.comment IS NOT NULL OR files.color <> -1 OR files.favourite <> 0") &&
                  LoadTags.Prepare(db,
                                   "SELECT folders.path, files.name, tags.name FROM file_tags "
                                   "JOIN files ON files.id = file_tags.file JOIN folders ON folders.id = files.folder "
                                   "JOIN tags ON tags.id = file_tags.tag ORDER BY tags.name") &&
                  LoadPicture.Prepare(db,
                                      "SELECT picture_size, picture_mtime_ns, picture_limit_ms, picture, format, "
                                      "rate, channels, length_ms FROM files WHERE folder = ?1 AND name = ?2") &&
                  LoadFacts.Prepare(db,
                                    "SELECT facts_size, facts_mtime_ns, format, rate, channels, length_ms FROM files "
                                    "WHERE folder = ?1 AND name = ?2") &&
                  LoadAnalysis.Prepare(db,
                                       "SELECT analysis_size, analysis_mtime_ns, tempo, tempo_source, musical_key, "
                                       "key_source, sound_type, type_source, loudness_lufs, sample_peak_db, "
                                       "true_peak_db, content_hash, features FROM files WHERE folder = ?1 AND name = ?2") &&
                  Remarked.Prepare(db,
                                   "SELECT folders.path, files.name, files.comment, files.color, files.favourite, "
                                   "files.id FROM files JOIN folders ON folders.id = files.folder "
                                   "WHERE files.content_hash = ?1 AND (files.comment IS NOT NULL OR "
                                   "files.color <> -1 OR files.favourite <> 0 OR "
                                   "EXISTS (SELECT 1 FROM file_tags WHERE file_tags.file = files.id))") &&
                  TagsOfFile.Prepare(db,
                                     "SELECT tags.name FROM file_tags JOIN tags ON tags.id = file_tags.tag "
                                     "WHERE file_tags.file = ?1 ORDER BY tags.name") &&
                  LoadFolderFiles.Prepare(db,
                                          "SELECT name, size, modified_sec, created_sec, facts_size, facts_mtime_ns, "
                                          "format, rate, channels, length_ms, analysis_size, analysis_mtime_ns, "
                                          "tempo, tempo_source, musical_key, key_source, sound_type, type_source, "
                                          "loudness_lufs, sample_peak_db, true_peak_db, "
                                          "content_hash IS NOT NULL AND features IS NULL FROM files "
                                          "WHERE folder = ?1 AND walk_gen IS NOT NULL ORDER BY walk_order");
        if (!ok || !writable) return ok;
        return AddFolder.Prepare(db, "INSERT INTO folders(path) VALUES(?1) ON CONFLICT(path) DO NOTHING") &&
               SetRemark.Prepare(db,
                                 "INSERT INTO files(folder, name, comment, color) VALUES(?1, ?2, ?3, ?4) "
                                 "ON CONFLICT(folder, name) DO UPDATE SET comment = excluded.comment, "
                                 "color = excluded.color") &&
               FileId.Prepare(db,
                              "INSERT INTO files(folder, name) VALUES(?1, ?2) ON CONFLICT(folder, name) "
                              "DO UPDATE SET name = excluded.name RETURNING id") &&
               ClearTags.Prepare(db, "DELETE FROM file_tags WHERE file = ?1") &&
               AddTag.Prepare(db,
                              "INSERT INTO tags(name) VALUES(?1) ON CONFLICT(name) DO UPDATE SET name = excluded.name "
                              "RETURNING id") &&
               LinkTag.Prepare(db, "INSERT INTO file_tags(file, tag) VALUES(?1, ?2) ON CONFLICT DO NOTHING") &&
               SetFavourite.Prepare(db,
                                    "INSERT INTO files(folder, name, favourite) VALUES(?1, ?2, ?3) "
                                    "ON CONFLICT(folder, name) DO UPDATE SET favourite = excluded.favourite") &&
               StorePicture.Prepare(db,
                                    "INSERT INTO files(folder, name, picture_size, picture_mtime_ns, format, rate, "
                                    "channels, length_ms, picture, picture_limit_ms, facts_size, facts_mtime_ns) "
                                    "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?3, ?4) "
                                    "ON CONFLICT(folder, name) DO UPDATE SET picture_size = excluded.picture_size, "
                                    "picture_mtime_ns = excluded.picture_mtime_ns, format = excluded.format, "
                                    "rate = excluded.rate, channels = excluded.channels, "
                                    "length_ms = excluded.length_ms, picture = excluded.picture, "
                                    "picture_limit_ms = excluded.picture_limit_ms, facts_size = excluded.facts_size, "
                                    "facts_mtime_ns = excluded.facts_mtime_ns") &&
               StoreFacts.Prepare(db,
                                  "INSERT INTO files(folder, name, facts_size, facts_mtime_ns, format, rate, channels, "
                                  "length_ms) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) "
                                  "ON CONFLICT(folder, name) DO UPDATE SET facts_size = excluded.facts_size, "
                                  "facts_mtime_ns = excluded.facts_mtime_ns, format = excluded.format, "
                                  "rate = excluded.rate, channels = excluded.channels, length_ms = excluded.length_ms") &&
               StoreAnalysis.Prepare(db,
                                     "INSERT INTO files(folder, name, analysis_size, analysis_mtime_ns, tempo, "
                                     "tempo_source, musical_key, key_source, sound_type, type_source, loudness_lufs, "
                                     "sample_peak_db, true_peak_db, content_hash, features) "
                                     "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15) "
                                     "ON CONFLICT(folder, name) DO UPDATE SET analysis_size = excluded.analysis_size, "
                                     "analysis_mtime_ns = excluded.analysis_mtime_ns, tempo = excluded.tempo, "
                                     "tempo_source = excluded.tempo_source, musical_key = excluded.musical_key, "
                                     "key_source = excluded.key_source, sound_type = excluded.sound_type, "
                                     "type_source = excluded.type_source, loudness_lufs = excluded.loudness_lufs, "
                                     "sample_peak_db = excluded.sample_peak_db, true_peak_db = excluded.true_peak_db, "
                                     "content_hash = excluded.content_hash, features = excluded.features") &&
               Begin.Prepare(db, "BEGIN IMMEDIATE") && Commit.Prepare(db, "COMMIT") &&
               Rollback.Prepare(db, "ROLLBACK");
    }
};

namespace {

// Opens the file, checks it and brings its schema up to date. On damage the
// file is moved aside and a new one made; message says what happened.
sqlite3* OpenChecked(const std::string& folder, const std::string& path, bool writable, bool& usable,
                     std::string& message)
{
    // Set first, so that each early return leaves the caller with a null connection and usable
    // false; it turns true just before a connection is handed out.
    usable = false;
    // NOMUTEX switches off SQLite's own locking of the connection, because the index's mutex_
    // already lets one thread at a time use it. A reader opens without CREATE, so a missing file
    // is an error for it.
    const int flags = (writable ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY) |
                      SQLITE_OPEN_NOMUTEX;
    struct stat st {};
    // Asked before the open, since opening for writing creates the file and would hide that it is
    // new.
    const bool existed = stat(path.c_str(), &st) == 0;
    if (existed && !S_ISREG(st.st_mode)) {
        message = "The library index " + path + " is not a file. Wavoria works without its library index.";
        return nullptr;
    }

    sqlite3* db = nullptr;
    int code = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (code == SQLITE_OK) sqlite3_busy_timeout(db, BusyTimeoutMs);
    // An existing file counts as damaged until Inspect has said otherwise; a new one needs no
    // inspection and is simply empty.
    Inspection seen{existed ? Inspection::Verdict::Damaged : Inspection::Verdict::Empty, {}};
    if (code == SQLITE_OK && existed) seen = Inspect(db);
    // Only a writer may move the file aside. A reader with a damaged file falls through to the
    // refusal below.
    if (code == SQLITE_OK && seen.What == Inspection::Verdict::Damaged && writable) {
        sqlite3_close_v2(db);
        db = nullptr;
        const std::string aside = MoveAside(folder, path);
        if (aside.empty()) {
            message = "The library index " + path + " is damaged (" + seen.Why + ") and could not be moved aside: " +
                      std::strerror(errno) + ". Wavoria works without its library index.";
            return nullptr;
        }
        message = "The library index " + path + " was damaged (" + seen.Why + "). It was moved aside as " + aside +
                  ", and a new, empty index was started.";
        code = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
        if (code == SQLITE_OK) sqlite3_busy_timeout(db, BusyTimeoutMs);
        // From here on the replacement is handled like any new file: version 0, with all
        // migrations to run.
        seen.What = Inspection::Verdict::Empty;
    }
    if (code != SQLITE_OK || seen.What == Inspection::Verdict::Damaged) {
        // The text is fetched before the close, as it belongs to the connection. SQLite usually
        // hands out a connection even when the open fails, and that one has to be closed too.
        const std::string why = code != SQLITE_OK ? ErrorText(db, code) : seen.Why;
        sqlite3_close_v2(db);
        message = "Wavoria cannot open its library index " + path + " (" + why + ") and works without it.";
        return nullptr;
    }
    if (seen.What == Inspection::Verdict::Newer) {
        sqlite3_close_v2(db);
        message = "The library index " + path + " was made by a newer Wavoria. This one works without it.";
        return nullptr;
    }
    // A reader takes the file as it stands, without write-ahead setup or migrations. If a table is
    // missing, preparing the statements fails and Open refuses the index there.
    if (!writable) {
        usable = true;
        return db;
    }

    // Write-ahead logging: a commit is one append, readers never wait for
    // the writer, and a killed process loses nothing that was committed.
    const char* setup = "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;";
    code = sqlite3_exec(db, setup, nullptr, nullptr, nullptr);
    int version = 0;
    if (code == SQLITE_OK) {
        int pragmaCode = SQLITE_OK;
        version = static_cast<int>(PragmaValue(db, "PRAGMA user_version", pragmaCode).value_or(0));
        code = pragmaCode;
    }
    if (code == SQLITE_OK && version < LibraryIndex::SchemaVersion) {
        // All missing steps and the new version number go into one transaction. A process killed
        // in between leaves the old schema with its old number, and the next start begins again
        // from there.
        code = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int v = version; code == SQLITE_OK && v < LibraryIndex::SchemaVersion; ++v)
            code = sqlite3_exec(db, Migrations[v], nullptr, nullptr, nullptr);
        if (code == SQLITE_OK) {
            const std::string stamp = "PRAGMA application_id = " + std::to_string(ApplicationId) +
                                      "; PRAGMA user_version = " + std::to_string(LibraryIndex::SchemaVersion);
            code = sqlite3_exec(db, stamp.c_str(), nullptr, nullptr, nullptr);
        }
        code = code == SQLITE_OK ? sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) : code;
        // Also needed when COMMIT itself failed, as the transaction may still be open then. If
        // BEGIN failed, this fails too, without effect.
        if (code != SQLITE_OK) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    if (code != SQLITE_OK) {
        message = "Wavoria cannot write its library index " + path + " (" + ErrorText(db, code) +
                  ") and works without it: comments on files that no collection holds are not remembered.";
        sqlite3_close_v2(db);
        return nullptr;
    }
    usable = true;
    return db;
}

}  // namespace

// Makes the folder, takes the writer lock, opens the file and prepares the statements, in that
// order, because the lock decides whether the file may be changed. Index stays null when the index
// cannot be used, and Message says why. Message can also be set beside a working Index, for a
// reader or after a damaged file was replaced.
LibraryIndex::Opened LibraryIndex::Open(const std::string& folder)
{
    Opened result;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string path = folder + "/" + FileName;
    if (error) {
        result.Message = "Wavoria cannot make its data folder " + folder + " (" + error.message() +
                         ") and works without its library index.";
        return result;
    }

    // One writer: the lock is held as long as this index is open. Another
    // program holding it makes this one a reader.
    const std::string lockPath = path + ".lock";
    // The lock has a file of its own, because MoveAside may rename the database and a lock on that
    // would go with it. O_CLOEXEC keeps started programs from inheriting the descriptor and, with
    // it, the lock.
    int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    bool writable = lockFd >= 0;
    // LOCK_NB returns at once when another program holds the lock, instead of waiting until that
    // program ends. The descriptor stays open in a reader too, though it holds no lock.
    if (lockFd >= 0 && flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        writable = false;
        result.Message = "Another Wavoria is using the library index " + path +
                         ". This one reads it but does not change it: comments on files that no collection "
                         "holds are not remembered.";
    }
    if (lockFd < 0) {
        result.Message = "Wavoria cannot write in its data folder " + folder + " (" + std::strerror(errno) +
                         ") and works without its library index.";
        return result;
    }

    bool usable = false;
    std::string message;
    sqlite3* db = OpenChecked(folder, path, writable, usable, message);
    // Both messages can apply, as when another program holds the lock and the file was made by a
    // newer Wavoria; they then stand on two lines.
    if (!message.empty()) result.Message = result.Message.empty() ? message : result.Message + "\n" + message;
    // No LibraryIndex owns the descriptor yet, so it is closed here. OpenChecked has already
    // closed the connection.
    if (!usable) {
        ::close(lockFd);
        return result;
    }
    // From here the object owns the connection and the descriptor, and the return below closes
    // both through the destructor.
    std::unique_ptr<LibraryIndex> index(new LibraryIndex(db, folder, path, lockFd, writable));
    if (!index->Prepare()) {
        result.Message = "Wavoria cannot use its library index " + path + " (" + ErrorText(db, sqlite3_errcode(db)) +
                         ") and works without it.";
        return result;
    }
    result.Index = std::move(index);
    return result;
}

// Takes over db and lockFd. Prepare must succeed before another method is used, since statements_
// is still empty.
LibraryIndex::LibraryIndex(sqlite3* db, std::string folder, std::string path, int lockFd, bool writable)
    : db_(db), folder_(std::move(folder)), path_(std::move(path)), lockFd_(lockFd), writable_(writable)
{
}

// The order matters: the keeper is stopped first, then Flush packs and writes what is left on this
// thread, then the connection closes. The lock file goes last, so that another program can become
// the writer only when this one is done with the database.
LibraryIndex::~LibraryIndex()
{
    {
        // The flag changes under handOff_, so the keeper cannot miss it between testing its
        // condition and going to sleep.
        std::lock_guard lock(handOff_);
        stopKeeper_ = true;
    }
    keeperWake_.notify_all();
    if (keeper_.joinable()) keeper_.join();
    Flush();
    std::lock_guard lock(mutex_);
    CloseDatabase();
    if (lockFd_ >= 0) ::close(lockFd_);
}

// Makes a new set of statements for db_. After a failure the caller has to close the connection,
// as part of the set may be null.
bool LibraryIndex::Prepare()
{
    statements_ = std::make_unique<Statements>();
    return statements_->Prepare(db_, writable_);
}

// Called with mutex_ held, and harmless when repeated. It also clears the folder ids, which belong
// to the old file.
void LibraryIndex::CloseDatabase()
{
    // Tells a running InTransaction or LoadPictures that its transaction went with the connection
    // and must be neither committed nor ended.
    replaced_ = true;
    statements_.reset();
    folderIds_.clear();
    // The v2 close puts off the real one until the last statement is finalised; StoreLibrary can
    // still hold local statements when a failure leads here.
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

// The answer can turn false while the index is open, when Failed gives up writing or cannot
// replace a damaged file.
bool LibraryIndex::Writable() const
{
    std::lock_guard lock(mutex_);
    return db_ && writable_;
}

void LibraryIndex::SetTroubleReporter(std::function<void(const std::string&)> reporter)
{
    std::lock_guard lock(mutex_);
    reporter_ = std::move(reporter);
}

// Just queues the message, because mutex_ is held here and the reporter must not run under it.
void LibraryIndex::Report(std::string message)
{
    trouble_.push_back(std::move(message));
}

// Every message is handed out once; without a reporter it is dropped. If there was one to deliver,
// lock comes back unlocked, so a caller must touch no guarded member afterwards.
void LibraryIndex::ReportTrouble(std::unique_lock<std::mutex>& lock)
{
    if (trouble_.empty()) return;
    std::vector<std::string> messages = std::move(trouble_);
    trouble_.clear();
    // Copied under the lock, since SetTroubleReporter may replace the original as soon as the lock
    // is released. The reporter may call the index again without blocking itself.
    const auto reporter = reporter_;
    lock.unlock();
    if (reporter)
        for (const std::string& m : messages) reporter(m);
}

// Decides what a failed SQLite call means for the rest of the session, with mutex_ held. Damage
// replaces the file, a busy database changes nothing, and another error ends writing but not
// reading. The connection and all statements may be gone on return, so callers reset their
// statement first and test db_ or their own failure value before going on.
void LibraryIndex::Failed(int code, const char* what)
{
    if (!db_) return;
    if (IsDamage(code)) {
        // The reason has to be read before CloseDatabase, which sets db_ to null.
        const std::string why = ErrorText(db_, code);
        CloseDatabase();
        // The waiting pictures are given up together with the old file.
        pending_.clear();
        DropHandedOver();
        const std::string aside = MoveAside(folder_, path_);
        bool usable = false;
        std::string message;
        // OpenChecked's own message is not passed on, as the one built below already covers the
        // move and its outcome. The path is free now, so the open starts with a new file.
        if (!aside.empty()) db_ = OpenChecked(folder_, path_, writable_, usable, message);
        if (usable && !Prepare()) {
            usable = false;
            CloseDatabase();
        }
        if (!usable) CloseDatabase();
        // One message per index object: a second damaged file is still moved aside, but silently.
        if (!reportedDamage_) {
            reportedDamage_ = true;
            Report(aside.empty() ? "The library index " + path_ + " is damaged (" + why +
                                       ") and could not be moved aside. Wavoria works without its library index."
                                 : "The library index " + path_ + " was damaged (" + why + "). It was moved aside as " +
                                       aside + (usable ? ", and a new, empty index was started."
                                                       : ". Wavoria works without its library index."));
        }
        return;
    }
    const int primary = code & 0xFF;
    // Another connection held a lock for longer than the timeout. The operation at hand fails, and
    // later ones may succeed.
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) return;
    if (!writable_) return;
    // Without this each later picture or remark would run into the same failure. The connection
    // stays open, so that lookups go on.
    writable_ = false;
    pending_.clear();
    DropHandedOver();
    if (!reportedWriteFailure_) {
        reportedWriteFailure_ = true;
        Report("Wavoria cannot write its library index " + path_ + " while " + what + " (" + ErrorText(db_, code) +
               "). It goes on without writing it: comments on files that no collection holds are not remembered.");
    }
}

// Gives the folder's row id from the cache or the table, adding the row if make is set. -1 means
// that it is not there, could not be added, or that a lookup failed; in the last case Failed has
// already run and may have freed the statements. With make set it is called inside a transaction,
// so that a rollback also takes back the new row.
std::int64_t LibraryIndex::FolderId(const std::string& folder, bool make)
{
    if (const auto found = folderIds_.find(folder); found != folderIds_.end()) return found->second;
    sqlite3_stmt* s = statements_->FindFolder.Fresh();
    BindBytes(s, 1, folder);
    int code = sqlite3_step(s);
    if (code == SQLITE_ROW) {
        const std::int64_t id = sqlite3_column_int64(s, 0);
        sqlite3_reset(s);
        folderIds_.emplace(folder, id);
        return id;
    }
    // Reset before Failed, which may finalise this very statement. An open SELECT would also keep
    // its read transaction going.
    sqlite3_reset(s);
    if (code != SQLITE_DONE) {
        Failed(code, "looking up a folder");
        return -1;
    }
    // A miss is not cached, because the folder may be added later.
    if (!make || !writable_) return -1;
    s = statements_->AddFolder.Fresh();
    BindBytes(s, 1, folder);
    code = sqlite3_step(s);
    sqlite3_reset(s);
    if (code != SQLITE_DONE) {
        Failed(code, "adding a folder");
        return -1;
    }
    // The lookup above found no row, so the insert made one, and the last row id is that folder's.
    const std::int64_t id = sqlite3_last_insert_rowid(db_);
    folderIds_.emplace(folder, id);
    return id;
}

bool LibraryIndex::SetRemark(const std::string& path, const FileRemark& remark)
{
    return SetRemarks({{path, remark}});
}

bool LibraryIndex::SetRemarks(const std::vector<std::pair<std::string, FileRemark>>& remarks)
{
    std::unique_lock lock(mutex_);
    const bool done = KeepRemarks(
        "keeping a comment", remarks.size(), [&](std::size_t i) -> const std::string& { return remarks[i].first; },
        [this] { return statements_->SetRemark.Fresh(); },
        [&](std::size_t i, sqlite3_stmt* s) {
            const FileRemark& remark = remarks[i].second;
            if (remark.Comment.empty())
                sqlite3_bind_null(s, 3);
            else
                BindBytes(s, 3, remark.Comment);
            sqlite3_bind_int(s, 4, remark.Color);
        });
    ReportTrouble(lock);
    return done;
}

bool LibraryIndex::SetFavourites(const std::vector<std::string>& paths, bool favourite)
{
    std::unique_lock lock(mutex_);
    const bool done = KeepRemarks(
        "keeping a favourite mark", paths.size(), [&](std::size_t i) -> const std::string& { return paths[i]; },
        [this] { return statements_->SetFavourite.Fresh(); },
        [&](std::size_t, sqlite3_stmt* s) { sqlite3_bind_int(s, 3, favourite ? 1 : 0); });
    ReportTrouble(lock);
    return done;
}

bool LibraryIndex::SetTags(const std::vector<std::pair<std::string, std::vector<std::string>>>& files)
{
    std::unique_lock lock(mutex_);
    // The id a statement gives back in its one row.
    const auto stepForId = [](sqlite3_stmt* s, std::int64_t& id) {
        int code = sqlite3_step(s);
        if (code == SQLITE_ROW) {
            id = sqlite3_column_int64(s, 0);
            code = sqlite3_step(s);
        }
        sqlite3_reset(s);
        return code;
    };
    const auto write = [&] {
        for (const auto& [path, tags] : files) {
            const auto [folder, name] = SplitPath(path);
            const std::int64_t folderId = FolderId(folder, true);
            if (folderId < 0) return SQLITE_ERROR;
            sqlite3_stmt* s = statements_->FileId.Fresh();
            sqlite3_bind_int64(s, 1, folderId);
            BindBytes(s, 2, name);
            std::int64_t file = -1;
            int code = stepForId(s, file);
            if (code != SQLITE_DONE) return code;
            s = statements_->ClearTags.Fresh();
            sqlite3_bind_int64(s, 1, file);
            code = sqlite3_step(s);
            sqlite3_reset(s);
            if (code != SQLITE_DONE) return code;
            for (const std::string& tag : tags) {
                s = statements_->AddTag.Fresh();
                BindBytes(s, 1, tag);
                std::int64_t tagId = -1;
                if ((code = stepForId(s, tagId)) != SQLITE_DONE) return code;
                s = statements_->LinkTag.Fresh();
                sqlite3_bind_int64(s, 1, file);
                sqlite3_bind_int64(s, 2, tagId);
                code = sqlite3_step(s);
                sqlite3_reset(s);
                if (code != SQLITE_DONE) return code;
            }
        }
        return SQLITE_DONE;
    };
    bool done = db_ && writable_ && !files.empty() && InTransaction("keeping tags", write);
    if (!done && db_ && writable_ && replaced_) done = InTransaction("keeping tags", write);
    ReportTrouble(lock);
    return done;
}

bool LibraryIndex::KeepRemarks(const char* what, std::size_t count,
                               const std::function<const std::string&(std::size_t)>& path,
                               const std::function<sqlite3_stmt*()>& fresh,
                               const std::function<void(std::size_t, sqlite3_stmt*)>& bind)
{
    bool done = StoreRows(what, count, path, fresh, bind);
    // A damaged file met on the way was replaced by a new index: the
    // remarks go into that one.
    if (!done && db_ && writable_ && replaced_) done = StoreRows(what, count, path, fresh, bind);
    return done;
}

bool LibraryIndex::InTransaction(const char* what, const std::function<int()>& body)
{
    replaced_ = false;
    int code = sqlite3_step(statements_->Begin.Fresh());
    sqlite3_reset(statements_->Begin.get());
    if (code == SQLITE_DONE) code = body();
    // The file was replaced or closed meanwhile: nothing of this stands.
    if (replaced_ || !db_) return false;
    if (code == SQLITE_DONE) {
        code = sqlite3_step(statements_->Commit.Fresh());
        sqlite3_reset(statements_->Commit.get());
        if (code == SQLITE_DONE) return true;
    }
    sqlite3_step(statements_->Rollback.Fresh());
    sqlite3_reset(statements_->Rollback.get());
    // Folder ids made inside the transaction went with it; the others are
    // looked up again as they are needed (a rollback is rare, and copying
    // the ids aside at every transaction cost more than that).
    folderIds_.clear();
    if (code != SQLITE_ERROR) Failed(code, what);
    return false;
}

std::unordered_map<std::string, FileRemark> LibraryIndex::LoadRemarks()
{
    std::unique_lock lock(mutex_);
    std::unordered_map<std::string, FileRemark> remarks;
    if (db_) {
        sqlite3_stmt* s = statements_->LoadRemarks.Fresh();
        int code;
        while ((code = sqlite3_step(s)) == SQLITE_ROW) {
            auto [path, remark] = ColumnsRemark(s);
            remarks.insert_or_assign(std::move(path), std::move(remark));
        }
        sqlite3_reset(s);
        if (code == SQLITE_DONE) {
            s = statements_->LoadTags.Fresh();
            while ((code = sqlite3_step(s)) == SQLITE_ROW)
                remarks[JoinPath(ColumnBytes(s, 0), ColumnBytes(s, 1))].Tags.push_back(ColumnBytes(s, 2));
            sqlite3_reset(s);
        }
        if (code != SQLITE_DONE) {
            remarks.clear();
            Failed(code, "reading comments");
        }
    }
    ReportTrouble(lock);
    return remarks;
}

std::vector<std::pair<std::string, FileRemark>> LibraryIndex::RemarkedWithContent(std::uint64_t hash)
{
    std::unique_lock lock(mutex_);
    std::vector<std::pair<std::string, FileRemark>> found;
    if (db_ && hash != 0) {
        std::vector<std::int64_t> ids;
        sqlite3_stmt* s = statements_->Remarked.Fresh();
        sqlite3_bind_int64(s, 1, static_cast<sqlite3_int64>(hash));
        int code;
        while ((code = sqlite3_step(s)) == SQLITE_ROW) {
            found.push_back(ColumnsRemark(s));
            ids.push_back(sqlite3_column_int64(s, 5));
        }
        sqlite3_reset(s);
        for (std::size_t i = 0; code == SQLITE_DONE && i < ids.size(); ++i) {
            s = statements_->TagsOfFile.Fresh();
            sqlite3_bind_int64(s, 1, ids[i]);
            while ((code = sqlite3_step(s)) == SQLITE_ROW) found[i].second.Tags.push_back(ColumnBytes(s, 0));
            sqlite3_reset(s);
        }
        if (code != SQLITE_DONE) {
            found.clear();
            Failed(code, "reading comments");
        }
    }
    ReportTrouble(lock);
    return found;
}

namespace {

// A file that the last walk met, with an analysis made of it as it met it.
constexpr const char* AnalysedAsWalked =
    "files.walk_gen IS NOT NULL AND files.analysis_size = files.size AND "
    "files.analysis_mtime_ns / 1000000000 = files.modified_sec";
// The same, of the library at ?1.
const std::string FreshlyAnalysed =
    std::string(AnalysedAsWalked) + " AND files.folder IN (SELECT id FROM folders WHERE library = ?1)";

}  // namespace

bool LibraryIndex::LoadLibraryFeatures(const std::string& root, LibraryFeatures& features)
{
    features = {};
    // In slices of rows, the lock let go between them: a library of
    // 300,000 files takes 40 ms to read, and the GUI thread may want the
    // index meanwhile. Each slice goes along the rows' ids (NOT INDEXED: an
    // index by folder would make every slice read all the rows again).
    constexpr int Slice = 16384;
    const std::string sql = std::string("SELECT files.id, files.features FROM files NOT INDEXED WHERE files.id > ?2 AND "
                                        "files.features IS NOT NULL AND ") +
                            FreshlyAnalysed + " ORDER BY files.id LIMIT " + std::to_string(Slice);
    std::int64_t after = 0;
    for (;;) {
        std::unique_lock lock(mutex_);
        if (!db_) return false;
        const std::int64_t rootId = FolderId(root, false);
        if (rootId < 0) {
            ReportTrouble(lock);
            return db_ != nullptr;  // a library never walked has none
        }
        Statement read;
        if (!db_ || !read.Prepare(db_, sql.c_str())) return false;
        sqlite3_bind_int64(read.get(), 1, rootId);
        sqlite3_bind_int64(read.get(), 2, after);
        int code, rows = 0;
        while ((code = sqlite3_step(read.get())) == SQLITE_ROW) {
            ++rows;
            after = sqlite3_column_int64(read.get(), 0);
            if (sqlite3_column_bytes(read.get(), 1) != static_cast<int>(SoundFeatures::Size)) continue;
            const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(read.get(), 1));
            features.Rows.push_back(after);
            features.Values.insert(features.Values.end(), bytes, bytes + SoundFeatures::Size);
        }
        if (code != SQLITE_DONE) {
            features = {};
            Failed(code, "reading likeness features");
            ReportTrouble(lock);
            return false;
        }
        if (rows < Slice) return true;
    }
}

bool LibraryIndex::LoadFeatures(const std::string& path, SoundFeatures& features)
{
    std::unique_lock lock(mutex_);
    features = {};
    Statement read;
    const std::string sql =
        std::string("SELECT features FROM files WHERE files.folder = ?1 AND files.name = ?2 AND ") + AnalysedAsWalked;
    if (db_ && read.Prepare(db_, sql.c_str())) {
        const auto [folder, name] = SplitPath(path);
        const std::int64_t id = FolderId(folder, false);
        if (id >= 0 && db_) {
            sqlite3_bind_int64(read.get(), 1, id);
            BindBytes(read.get(), 2, name);
            const int code = sqlite3_step(read.get());
            if (code == SQLITE_ROW && sqlite3_column_bytes(read.get(), 0) == static_cast<int>(SoundFeatures::Size)) {
                std::memcpy(features.Values.data(), sqlite3_column_blob(read.get(), 0), SoundFeatures::Size);
                features.Known = true;
            }
            if (code != SQLITE_ROW && code != SQLITE_DONE) Failed(code, "reading likeness features");
        }
    }
    ReportTrouble(lock);
    return features.Known;
}

std::vector<std::string> LibraryIndex::PathsOfRows(const std::vector<std::int64_t>& rows)
{
    std::unique_lock lock(mutex_);
    std::vector<std::string> paths(rows.size());
    Statement read;
    if (db_ && read.Prepare(db_,
                            "SELECT folders.path, files.name FROM files JOIN folders ON folders.id = files.folder "
                            "WHERE files.id = ?1")) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            sqlite3_stmt* s = read.Fresh();
            sqlite3_bind_int64(s, 1, rows[i]);
            const int code = sqlite3_step(s);
            if (code == SQLITE_ROW) paths[i] = JoinPath(ColumnBytes(s, 0), ColumnBytes(s, 1));
            sqlite3_reset(s);
            if (code != SQLITE_ROW && code != SQLITE_DONE) {
                Failed(code, "reading likeness features");
                break;
            }
        }
    }
    ReportTrouble(lock);
    return paths;
}

bool LibraryIndex::LoadSameSounds(const std::string& root, std::vector<std::vector<SameSoundFile>>& groups)
{
    std::unique_lock lock(mutex_);
    groups.clear();
    bool done = false;
    if (db_) {
        const std::int64_t rootId = FolderId(root, false);
        Statement read, folders;
        // In the order of the hashes, so that a group's files come together;
        // the folders' paths are looked up once each, not joined per file.
        const std::string sql = std::string("SELECT files.content_hash, files.folder, files.name, files.size "
                                            "FROM files WHERE files.content_hash IS NOT NULL AND ") +
                                FreshlyAnalysed + " ORDER BY files.content_hash";
        if (rootId >= 0 && db_ && read.Prepare(db_, sql.c_str()) &&
            folders.Prepare(db_, "SELECT id, path FROM folders WHERE library = ?1")) {
            struct Found {
                std::int64_t Folder;
                std::string Name;
                std::int64_t Size;
            };
            std::vector<std::vector<Found>> found;
            std::vector<Found> group;
            std::int64_t groupHash = 0;
            auto close = [&] {
                if (group.size() > 1) found.push_back(std::move(group));
                group.clear();
            };
            sqlite3_bind_int64(read.get(), 1, rootId);
            int code;
            while ((code = sqlite3_step(read.get())) == SQLITE_ROW) {
                const std::int64_t hash = sqlite3_column_int64(read.get(), 0);
                if (group.empty() || hash != groupHash) {
                    close();
                    groupHash = hash;
                }
                group.push_back({sqlite3_column_int64(read.get(), 1), ColumnBytes(read.get(), 2),
                                 sqlite3_column_int64(read.get(), 3)});
            }
            close();
            std::unordered_map<std::int64_t, std::string> paths;
            if (code == SQLITE_DONE && !found.empty()) {
                sqlite3_bind_int64(folders.get(), 1, rootId);
                while ((code = sqlite3_step(folders.get())) == SQLITE_ROW)
                    paths.emplace(sqlite3_column_int64(folders.get(), 0), ColumnBytes(folders.get(), 1));
            }
            done = code == SQLITE_DONE;
            if (!done) Failed(code, "looking for duplicates");
            for (std::size_t g = 0; done && g < found.size(); ++g) {
                std::vector<SameSoundFile>& files = groups.emplace_back();
                for (Found& f : found[g]) files.push_back({JoinPath(paths[f.Folder], f.Name), f.Size});
                std::sort(files.begin(), files.end(),
                          [](const SameSoundFile& a, const SameSoundFile& b) { return a.Path < b.Path; });
            }
            std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
                return a.size() != b.size() ? a.size() > b.size() : a.front().Path < b.front().Path;
            });
            if (!done) groups.clear();
        } else {
            done = rootId < 0 && db_;
        }
    }
    ReportTrouble(lock);
    return done;
}

// Looks for the packed picture of exactly this file state and length, with mutex_ held throughout.
// Since pictures move on to pending_ and the table only under mutex_, and between the earlier
// lists only under handOff_, one on its way cannot slip past the search.
bool LibraryIndex::FindPacked(const PictureKey& key, std::string& packed, AudioInfo& info)
{
    // A picture that waits to be packed or written is the newest.
    auto sameFile = [&](const auto& p) { return p.Key.Path == key.Path; };
    // All three must match. A file saved again gets another size or time, and a picture drawn for
    // another length limit is another drawing.
    auto sameDrawing = [&](const PictureKey& k) {
        return k.Size == key.Size && k.ModifiedNs == key.ModifiedNs && k.LimitMs == key.LimitMs;
    };
    auto fromPacked = [&](const PendingPicture& p) {
        if (!sameDrawing(p.Key)) return false;
        packed = p.Packed;
        info = p.Info;
        return true;
    };
    {
        std::lock_guard handOff(handOff_);
        for (const std::vector<UnpackedPicture>* list : {&unpacked_, &inFlight_}) {
            // Searched from the back, as a path handed over twice has its newest picture last.
            const auto found = std::find_if(list->rbegin(), list->rend(), sameFile);
            if (found == list->rend()) continue;
            // A newer drawing of the same file is waiting and will replace the stored one, so the
            // search ends here instead of going on to older copies.
            if (!sameDrawing(found->Key)) return false;
            // Asked for before the keeper had time for it: packed here, once more.
            std::optional<std::string> p = PackPicture(*found->Picture);
            if (!p) return false;
            packed = std::move(*p);
            info = found->Info;
            return true;
        }
        const auto ready = std::find_if(packedReady_.rbegin(), packedReady_.rend(), sameFile);
        if (ready != packedReady_.rend()) return fromPacked(*ready);
    }
    const auto waiting = std::find_if(pending_.rbegin(), pending_.rend(), sameFile);
    if (waiting != pending_.rend()) return fromPacked(*waiting);
    if (!db_) return false;
    const auto [folder, name] = SplitPath(key.Path);
    const std::int64_t id = FolderId(folder, false);
    // db_ is tested again because FolderId may have met damage and closed the file.
    if (id < 0 || !db_) return false;
    sqlite3_stmt* s = statements_->LoadPicture.Fresh();
    sqlite3_bind_int64(s, 1, id);
    BindBytes(s, 2, name);
    const int code = sqlite3_step(s);
    bool kept = false;
    // A row made for a remark or for facts has no picture, hence the type test; the numbers then
    // have to match the key as they do for waiting pictures.
    if (code == SQLITE_ROW && sqlite3_column_type(s, 3) == SQLITE_BLOB && sqlite3_column_int64(s, 0) == key.Size &&
        sqlite3_column_int64(s, 1) == key.ModifiedNs && sqlite3_column_int(s, 2) == key.LimitMs) {
        kept = true;
        packed = ColumnBytes(s, 3);
        info = AudioInfo{sqlite3_column_int(s, 4), sqlite3_column_int(s, 5), sqlite3_column_int(s, 6),
                         sqlite3_column_int(s, 7)};
    }
    sqlite3_reset(s);
    if (code != SQLITE_ROW && code != SQLITE_DONE) Failed(code, "reading a picture");
    return kept;
}

// Returns false when no matching picture is kept or it does not unpack; info is written only on
// success.
bool LibraryIndex::LoadPicture(const PictureKey& key, WaveBitmap& picture, AudioInfo& info)
{
    // The packed picture is copied under the lock and unpacked after it, so
    // that the picture workers unpack side by side.
    std::string packed;
    AudioInfo keptInfo;
    bool kept = false;
    {
        std::unique_lock lock(mutex_);
        kept = FindPacked(key, packed, keptInfo);
        ReportTrouble(lock);
    }
    if (!kept || !UnpackPicture(packed, picture)) return false;
    info = keptInfo;
    return true;
}

// Fills pictures and infos in step with keys: if the second of three keys has no picture, the
// result is a picture, a null pointer and a picture, with default facts at the null.
void LibraryIndex::LoadPictures(const std::vector<PictureKey>& keys, std::vector<std::unique_ptr<WaveBitmap>>& pictures,
                                std::vector<AudioInfo>& infos)
{
    std::vector<std::string> packed(keys.size());
    std::vector<bool> kept(keys.size(), false);
    infos.assign(keys.size(), AudioInfo{});
    {
        std::unique_lock lock(mutex_);
        replaced_ = false;
        bool read = false;
        if (db_) {
            // One read transaction spans all the lookups, which spares each of them a transaction
            // of its own. If it does not start, the lookups run singly.
            read = sqlite3_step(statements_->BeginRead.Fresh()) == SQLITE_DONE;
            sqlite3_reset(statements_->BeginRead.get());
        }
        for (std::size_t i = 0; i < keys.size(); ++i) kept[i] = FindPacked(keys[i], packed[i], infos[i]);
        // A damaged file met meanwhile was closed, and the transaction with it.
        if (read && !replaced_ && db_) {
            sqlite3_step(statements_->EndRead.Fresh());
            sqlite3_reset(statements_->EndRead.get());
            // Never left open: the next write begins a transaction of its own.
            if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        ReportTrouble(lock);
    }
    pictures.clear();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        auto picture = kept[i] ? std::make_unique<WaveBitmap>() : nullptr;
        // A picture that does not unpack is treated like one that was never kept, and its facts
        // are cleared below.
        if (picture && !UnpackPicture(packed[i], *picture)) picture.reset();
        if (!picture) infos[i] = AudioInfo{};
        pictures.push_back(std::move(picture));
    }
}

// Hands a picture over and returns, normally without packing it or touching the database. Work
// falls to the caller in two cases: a full unpacked_ is packed here, and a full batch in
// packedReady_ is written here.
void LibraryIndex::StorePicture(const PictureKey& key, const WaveBitmap& picture, const AudioInfo& info)
{
    // Copied before a lock is taken, so that other threads do not wait for the copying.
    auto copy = std::make_unique<WaveBitmap>(picture);
    {
        // mutex_ is released again before handOff_ is taken. The check may be out of date by then,
        // but WritePacked and Flush repeat it before they write.
        std::lock_guard lock(mutex_);
        if (!db_ || !writable_) return;
    }
    std::size_t ready = 0;
    {
        std::unique_lock handOff(handOff_);
        unpacked_.push_back({key, std::move(copy), info});
        // Started with the first picture, so an index that just reads has no extra thread.
        // handOff_ is held, so two callers cannot both start it.
        if (!keeper_.joinable()) keeper_ = std::thread([this] { Keep(); });
        if (unpacked_.size() < MaxUnpacked) {
            keeperWake_.notify_one();
        } else {
            // The keeper gets no time, the machine being busy: the caller packs.
            PackHandedOver(handOff);
        }
        // Read under handOff_ and used after its release, because WritePacked takes mutex_, which
        // must not be requested while handOff_ is held.
        ready = packedReady_.size();
    }
    if (ready >= PictureBatch) WritePacked();
}

// Packs all that waits in unpacked_, on the calling thread. It is entered and left with handOff
// held but releases it while packing, so callers must expect the lists to have changed.
void LibraryIndex::PackHandedOver(std::unique_lock<std::mutex>& handOff)
{
    // One packer at a time, so that pictures reach packedReady_ in the order
    // they were handed over. The batch being packed stays in inFlight_,
    // where lookups still find it; only its packer changes it.
    packed_.wait(handOff, [this] { return inFlight_.empty(); });
    // Loops because more pictures may arrive while the lock is released. inFlight_ is empty with
    // the lock free only after the last round, so a second packer cannot get in between two
    // rounds.
    while (!unpacked_.empty()) {
        inFlight_ = std::move(unpacked_);
        unpacked_.clear();
        handOff.unlock();
        std::vector<PendingPicture> packed;
        packed.reserve(inFlight_.size());
        // A picture that PackPicture gives no result for is left out, and the rest of the batch
        // goes on.
        for (const UnpackedPicture& u : inFlight_)
            if (std::optional<std::string> p = PackPicture(*u.Picture))
                packed.push_back({u.Key, std::move(*p), u.Info});
        // Emptying inFlight_ and filling packedReady_ happen in one hold of the lock, so a lookup
        // finds each packed picture in one of the two.
        handOff.lock();
        inFlight_.clear();
        for (PendingPicture& p : packed) packedReady_.push_back(std::move(p));
    }
    packed_.notify_all();
}

// Called by Failed with mutex_ held. inFlight_ is left alone, because its packer reads it without
// the lock; that batch still reaches packedReady_ afterwards.
void LibraryIndex::DropHandedOver()
{
    std::lock_guard handOff(handOff_);
    unpacked_.clear();
    packedReady_.clear();
}

void LibraryIndex::Keep()
{
    // The lowest niceness (Linux sets it per thread): the keeper runs on
    // time that other threads leave, a sliver of it when the machine is
    // busy. Not SCHED_IDLE: it takes handOff_, which the workers wait for,
    // and a thread that may get no time at all must hold no lock.
    pthread_setname_np(pthread_self(), "index-keeper");
    setpriority(PRIO_PROCESS, 0, 19);
    std::unique_lock handOff(handOff_);
    for (;;) {
        // The condition is tested before sleeping, so a picture handed over before the thread got
        // here is not missed, and a wake-up without cause goes back to sleep.
        keeperWake_.wait(handOff, [this] { return stopKeeper_ || !unpacked_.empty(); });
        // Pictures may still wait at this point; the destructor's Flush packs them after the join.
        if (stopKeeper_) return;
        PackHandedOver(handOff);
    }
}

// Packs and writes everything that waits, batch by batch, until nothing is left or a batch fails.
// Returns whether anything was waiting at the call, not whether it was written.
bool LibraryIndex::Flush()
{
    bool any = false;
    {
        std::unique_lock handOff(handOff_);
        any = !unpacked_.empty() || !inFlight_.empty() || !packedReady_.empty();
        // Also waits for a batch the keeper is packing, so that it is among those written below.
        PackHandedOver(handOff);
    }
    std::unique_lock lock(mutex_);
    any = any || !pending_.empty();
    // The body runs at least once, because packed pictures enter pending_ only inside
    // WritePictures; before that, pending_ can be empty while packedReady_ is full.
    do {
        if (!db_ || !writable_ || !WritePictures()) break;
    } while (!pending_.empty());
    ReportTrouble(lock);
    return any;
}

// Writes one batch at most; what is left over waits for the next call or for Flush.
void LibraryIndex::WritePacked()
{
    std::unique_lock lock(mutex_);
    if (db_ && writable_) WritePictures();
    ReportTrouble(lock);
}

// Moves the packed pictures to pending_ and writes the oldest batch, with mutex_ held. True means
// the batch was committed or there was nothing to write.
bool LibraryIndex::WritePictures()
{
    {
        std::lock_guard handOff(handOff_);
        for (PendingPicture& p : packedReady_) pending_.push_back(std::move(p));
        packedReady_.clear();
    }
    if (pending_.empty()) return true;
    // The oldest, a batch at most: a writer (the GUI thread's timer too)
    // holds the lock for one batch, never for all that waits.
    const auto end = pending_.begin() + static_cast<std::ptrdiff_t>(std::min(pending_.size(), PictureBatch));
    // Taken out of pending_ before the transaction, because a failure in FolderId clears pending_
    // while the loop below is still running over the batch. Lookups cannot notice the gap, as they
    // need mutex_.
    const std::vector<PendingPicture> batch(std::make_move_iterator(pending_.begin()), std::make_move_iterator(end));
    pending_.erase(pending_.begin(), end);
    return InTransaction("keeping pictures", [&] {
        for (const PendingPicture& p : batch) {
            const auto [folder, name] = SplitPath(p.Key.Path);
            const std::int64_t id = FolderId(folder, true);
            if (id < 0) return SQLITE_ERROR;
            sqlite3_stmt* s = statements_->StorePicture.Fresh();
            sqlite3_bind_int64(s, 1, id);
            BindBytes(s, 2, name);
            sqlite3_bind_int64(s, 3, p.Key.Size);
            sqlite3_bind_int64(s, 4, p.Key.ModifiedNs);
            sqlite3_bind_int(s, 5, p.Info.Format);
            sqlite3_bind_int(s, 6, p.Info.SampleRate);
            sqlite3_bind_int(s, 7, p.Info.Channels);
            sqlite3_bind_int(s, 8, p.Info.LengthMs);
            // SQLITE_STATIC spares a copy of the picture; the batch outlives the step, and Fresh
            // drops the pointer before the statement is used again.
            sqlite3_bind_blob64(s, 9, p.Packed.data(), p.Packed.size(), SQLITE_STATIC);
            sqlite3_bind_int(s, 10, p.Key.LimitMs);
            const int code = sqlite3_step(s);
            sqlite3_reset(s);
            if (code != SQLITE_DONE) return code;
        }
        return SQLITE_DONE;
    });
}

namespace {

// Whole seconds of a time in nanoseconds, rounded down (as a file's
// modification time in seconds is).
std::int64_t FloorSeconds(std::int64_t ns)
{
    constexpr std::int64_t second = 1'000'000'000;
    // Division rounds towards zero, so times before 1970 need the other form: -1'500'000'000 ns
    // gives -(2'499'999'999 / 1'000'000'000) = -2, where plain division would give -1.
    return ns >= 0 ? ns / second : -((-ns + second - 1) / second);
}

// Runs a statement that returns nothing, or one value; false on failure.
int StepOnce(sqlite3_stmt* s, std::int64_t* value = nullptr)
{
    // The caller gets SQLite's own code: SQLITE_ROW when there was a row, SQLITE_DONE when there
    // was none. value is written only for a row. The statement is not reset here.
    const int code = sqlite3_step(s);
    if (code == SQLITE_ROW && value) *value = sqlite3_column_int64(s, 0);
    return code;
}

}  // namespace

bool LibraryIndex::LoadRowOf(const FileFacts& file, const char* what, const std::function<sqlite3_stmt*()>& fresh,
                            const std::function<void(sqlite3_stmt*)>& read)
{
    if (!db_) return false;
    const auto [folder, name] = SplitPath(file.Path);
    const std::int64_t id = FolderId(folder, false);
    if (id < 0 || !db_) return false;  // a failed look-up may have closed the database
    sqlite3_stmt* s = fresh();
    sqlite3_bind_int64(s, 1, id);
    BindBytes(s, 2, name);
    const int code = sqlite3_step(s);
    const bool found = code == SQLITE_ROW && sqlite3_column_type(s, 0) != SQLITE_NULL &&
                       sqlite3_column_int64(s, 0) == file.Size && sqlite3_column_int64(s, 1) == file.ModifiedNs;
    if (found) read(s);
    sqlite3_reset(s);
    if (code != SQLITE_ROW && code != SQLITE_DONE) Failed(code, what);
    return found;
}

bool LibraryIndex::StoreRows(const char* what, std::size_t count,
                             const std::function<const std::string&(std::size_t)>& path,
                             const std::function<sqlite3_stmt*()>& fresh,
                             const std::function<void(std::size_t, sqlite3_stmt*)>& bind)
{
    if (!db_ || !writable_ || count == 0) return false;
    return InTransaction(what, [&] {
        for (std::size_t i = 0; i < count; ++i) {
            const auto [folder, name] = SplitPath(path(i));
            const std::int64_t id = FolderId(folder, true);
            if (id < 0) return SQLITE_ERROR;
            sqlite3_stmt* s = fresh();
            sqlite3_bind_int64(s, 1, id);
            BindBytes(s, 2, name);
            bind(i, s);
            const int code = sqlite3_step(s);
            sqlite3_reset(s);
            if (code != SQLITE_DONE) return code;
        }
        return SQLITE_DONE;
    });
}

bool LibraryIndex::LoadFacts(const FileFacts& file, AudioInfo& info)
{
    std::unique_lock lock(mutex_);
    const bool found = LoadRowOf(
        file, "reading format facts", [this] { return statements_->LoadFacts.Fresh(); },
        [&](sqlite3_stmt* s) {
            info = AudioInfo{sqlite3_column_int(s, 2), sqlite3_column_int(s, 3), sqlite3_column_int(s, 4),
                             sqlite3_column_int(s, 5)};
        });
    ReportTrouble(lock);
    return found;
}

bool LibraryIndex::StoreFacts(const std::vector<FileFacts>& files)
{
    std::unique_lock lock(mutex_);
    const bool done = StoreRows(
        "keeping format facts", files.size(), [&](std::size_t i) -> const std::string& { return files[i].Path; },
        [this] { return statements_->StoreFacts.Fresh(); },
        [&](std::size_t i, sqlite3_stmt* s) {
            const FileFacts& f = files[i];
            sqlite3_bind_int64(s, 3, f.Size);
            sqlite3_bind_int64(s, 4, f.ModifiedNs);
            sqlite3_bind_int(s, 5, f.Info.Format);
            sqlite3_bind_int(s, 6, f.Info.SampleRate);
            sqlite3_bind_int(s, 7, f.Info.Channels);
            sqlite3_bind_int(s, 8, f.Info.LengthMs);
        });
    ReportTrouble(lock);
    return done;
}

namespace {

void BindOptional(sqlite3_stmt* s, int at, const std::optional<double>& value)
{
    if (value && std::isfinite(*value)) {
        sqlite3_bind_double(s, at, *value);
    } else {
        sqlite3_bind_null(s, at);
    }
}

std::optional<double> ColumnOptional(sqlite3_stmt* s, int at)
{
    if (sqlite3_column_type(s, at) != SQLITE_FLOAT && sqlite3_column_type(s, at) != SQLITE_INTEGER)
        return std::nullopt;
    const double v = sqlite3_column_double(s, at);
    return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

// A source as kept, or none when it is not one.
FactSource ColumnSource(sqlite3_stmt* s, int at)
{
    if (sqlite3_column_type(s, at) != SQLITE_INTEGER) return FactSource::None;
    const std::int64_t v = sqlite3_column_int64(s, at);
    return v > 0 && v <= static_cast<std::int64_t>(FactSource::Detected) ? static_cast<FactSource>(v)
                                                                          : FactSource::None;
}

// The analysis in the row's columns from 2 on (tempo .. true peak).
// The analysis in the nine columns from first on: tempo, tempo_source,
// musical_key, key_source, sound_type, type_source, loudness_lufs,
// sample_peak_db, true_peak_db.
SoundAnalysis ColumnsAnalysis(sqlite3_stmt* s, int first)
{
    SoundAnalysis a;
    const std::optional<double> tempo = ColumnOptional(s, first);
    const FactSource tempoSource = ColumnSource(s, first + 1);
    if (tempo && *tempo > 0 && tempoSource != FactSource::None) a.Tempo = TempoFact{*tempo, tempoSource};
    const FactSource keySource = ColumnSource(s, first + 3);
    if (sqlite3_column_type(s, first + 2) == SQLITE_INTEGER && keySource != FactSource::None) {
        const std::int64_t key = sqlite3_column_int64(s, first + 2);
        if (key >= 0 && key < 24) a.Key = KeyFact{MusicalKey{static_cast<int>(key % 12), key >= 12}, keySource};
    }
    const FactSource typeSource = ColumnSource(s, first + 5);
    if (sqlite3_column_type(s, first + 4) == SQLITE_INTEGER && typeSource != FactSource::None) {
        const std::int64_t type = sqlite3_column_int64(s, first + 4);
        if (type == static_cast<int>(SoundType::OneShot) || type == static_cast<int>(SoundType::Loop))
            a.Type = TypeFact{static_cast<SoundType>(type), typeSource};
    }
    a.Loudness.IntegratedLufs = ColumnOptional(s, first + 6);
    a.Loudness.SamplePeakDb = ColumnOptional(s, first + 7);
    a.Loudness.TruePeakDb = ColumnOptional(s, first + 8);
    return a;
}

}  // namespace

bool LibraryIndex::LoadAnalysis(const FileFacts& file, SoundAnalysis& analysis)
{
    std::unique_lock lock(mutex_);
    bool beforeFeatures = false;
    const bool found = LoadRowOf(
        file, "reading analyses", [this] { return statements_->LoadAnalysis.Fresh(); },
        [&](sqlite3_stmt* s) {
            analysis = ColumnsAnalysis(s, 2);
            if (sqlite3_column_type(s, 11) == SQLITE_INTEGER)
                analysis.ContentHash = static_cast<std::uint64_t>(sqlite3_column_int64(s, 11));
            // An analysis of a decoded sound made before there were
            // features counts as missing: the file is analysed again.
            beforeFeatures = analysis.ContentHash != 0 && sqlite3_column_type(s, 12) == SQLITE_NULL;
            // Bytes of another size were made by another version: nothing to compare.
            if (sqlite3_column_bytes(s, 12) == static_cast<int>(SoundFeatures::Size)) {
                std::memcpy(analysis.Features.Values.data(), sqlite3_column_blob(s, 12), SoundFeatures::Size);
                analysis.Features.Known = true;
            }
        });
    ReportTrouble(lock);
    return found && !beforeFeatures;
}

bool LibraryIndex::StoreAnalysis(const std::vector<FileAnalysis>& files)
{
    std::unique_lock lock(mutex_);
    const bool done = StoreRows(
        "keeping analyses", files.size(), [&](std::size_t i) -> const std::string& { return files[i].Path; },
        [this] { return statements_->StoreAnalysis.Fresh(); },
        [&](std::size_t i, sqlite3_stmt* s) {
            const FileAnalysis& f = files[i];
            const SoundAnalysis& a = f.Analysis;
            sqlite3_bind_int64(s, 3, f.Size);
            sqlite3_bind_int64(s, 4, f.ModifiedNs);
            BindOptional(s, 5, a.Tempo.Source != FactSource::None ? std::optional<double>(a.Tempo.Bpm) : std::nullopt);
            sqlite3_bind_int(s, 6, static_cast<int>(a.Tempo.Source));
            if (a.Key.Source != FactSource::None) {
                sqlite3_bind_int(s, 7, ((a.Key.Key.Tonic % 12) + 12) % 12 + (a.Key.Key.Minor ? 12 : 0));
            } else {
                sqlite3_bind_null(s, 7);
            }
            sqlite3_bind_int(s, 8, static_cast<int>(a.Key.Source));
            sqlite3_bind_int(s, 9, static_cast<int>(a.Type.Type));
            sqlite3_bind_int(s, 10, static_cast<int>(a.Type.Source));
            BindOptional(s, 11, a.Loudness.IntegratedLufs);
            BindOptional(s, 12, a.Loudness.SamplePeakDb);
            BindOptional(s, 13, a.Loudness.TruePeakDb);
            if (a.ContentHash != 0)
                sqlite3_bind_int64(s, 14, static_cast<sqlite3_int64>(a.ContentHash));
            else
                sqlite3_bind_null(s, 14);
            // No bytes, not NULL, for a sound with nothing to compare: NULL
            // is an analysis made before there were features.
            if (a.Features.Known)
                sqlite3_bind_blob(s, 15, a.Features.Values.data(), static_cast<int>(a.Features.Values.size()),
                                  SQLITE_TRANSIENT);
            else
                sqlite3_bind_zeroblob(s, 15, 0);
        });
    ReportTrouble(lock);
    return done;
}

bool LibraryIndex::StoreLibrary(const std::string& root, const LibrarySnapshot& library)
{
    std::unique_lock lock(mutex_);
    if (!db_ || !writable_ || library.Folders.empty()) {
        ReportTrouble(lock);
        return false;
    }
    std::int64_t rootId = -1;
    std::int64_t generation = 1;
    bool done = InTransaction("keeping the library", [&] {
        rootId = FolderId(root, true);
        if (rootId < 0) return SQLITE_ERROR;
        Statement last;
        if (!last.Prepare(db_, "SELECT generation FROM libraries WHERE root = ?1")) return sqlite3_errcode(db_);
        sqlite3_bind_int64(last.get(), 1, rootId);
        std::int64_t previous = 0;
        const int code = StepOnce(last.get(), &previous);
        if (code == SQLITE_ROW) generation = previous + 1;
        return code == SQLITE_ROW || code == SQLITE_DONE ? SQLITE_DONE : code;
    });

    const std::size_t folderCount = library.Folders.size();
    const FilesByFolder byFolder = GroupByFolder(library);

    // The rows the index holds for the folder whose files are being kept.
    // Only a row that differs from what the walk found is written: a check
    // walk that meets a library as it was writes next to nothing, and the
    // analysers and the GUI thread hardly wait for the index.
    struct StoredFile {
        std::int64_t Id = 0, Size = 0, ModifiedSec = 0, CreatedSec = 0, Order = 0;
        bool Walked = false;  // met by the walks until now
        bool Met = false;     // met by this walk
    };
    std::unordered_map<std::string, StoredFile> stored;
    bool storedRead = false;

    std::vector<std::int64_t> folderIds(folderCount, -1);
    std::size_t folderAt = 0, filesOf = 0, fileAt = 0;  // folders kept; files kept: whose, how many of them
    while (done && filesOf < folderCount) {
        done = InTransaction("keeping the library", [&] {
            Statement folder, read, file, unlink, forget;
            if (!folder.Prepare(db_,
                                "INSERT INTO folders(path, name, library, parent, walk_gen, walk_order) "
                                "VALUES(?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(path) DO UPDATE SET "
                                "name = excluded.name, library = excluded.library, parent = excluded.parent, "
                                "walk_gen = excluded.walk_gen, walk_order = excluded.walk_order RETURNING id") ||
                !read.Prepare(db_,
                              "SELECT id, name, size, modified_sec, created_sec, walk_order, walk_gen IS NOT NULL "
                              "FROM files WHERE folder = ?1") ||
                !file.Prepare(db_,
                              "INSERT INTO files(folder, name, size, modified_sec, created_sec, walk_gen, walk_order) "
                              "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT(folder, name) DO UPDATE SET "
                              "size = excluded.size, modified_sec = excluded.modified_sec, "
                              "created_sec = excluded.created_sec, walk_gen = excluded.walk_gen, "
                              "walk_order = excluded.walk_order") ||
                !unlink.Prepare(db_, "UPDATE files SET walk_gen = NULL, walk_order = NULL WHERE id = ?1") ||
                !forget.Prepare(db_,
                                "DELETE FROM files WHERE id = ?1 AND comment IS NULL AND color = -1 AND "
                                "favourite = 0 AND NOT EXISTS (SELECT 1 FROM file_tags WHERE file_tags.file = ?1)"))
                return sqlite3_errcode(db_);
            std::size_t rows = 0;
            for (; folderAt < folderCount && rows < LibraryBatch; ++folderAt, ++rows) {
                const auto& f = library.Folders[folderAt];
                sqlite3_stmt* st = folder.Fresh();
                BindBytes(st, 1, f.Path);
                BindBytes(st, 2, f.Name);
                sqlite3_bind_int64(st, 3, rootId);
                if (f.Parent >= 0 && static_cast<std::size_t>(f.Parent) < folderAt)
                    sqlite3_bind_int64(st, 4, folderIds[static_cast<std::size_t>(f.Parent)]);
                sqlite3_bind_int64(st, 5, generation);
                sqlite3_bind_int64(st, 6, static_cast<std::int64_t>(folderAt));
                std::int64_t id = -1;
                const int code = StepOnce(st, &id);
                sqlite3_reset(st);
                if (code != SQLITE_ROW) return code;
                folderIds[folderAt] = id;
                folderIds_.insert_or_assign(f.Path, id);
            }
            // The files once every folder has its id, folder by folder; a
            // file's walk_order is its place in its folder.
            while (folderAt == folderCount && filesOf < folderCount && rows < LibraryBatch) {
                const std::int64_t folderId = folderIds[filesOf];
                if (!storedRead) {
                    sqlite3_stmt* st = read.Fresh();
                    sqlite3_bind_int64(st, 1, folderId);
                    int code;
                    while ((code = sqlite3_step(st)) == SQLITE_ROW) {
                        stored.insert_or_assign(ColumnBytes(st, 1),
                                                StoredFile{sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 2),
                                                           sqlite3_column_int64(st, 3), sqlite3_column_int64(st, 4),
                                                           sqlite3_column_int64(st, 5), sqlite3_column_int(st, 6) != 0});
                        ++rows;
                    }
                    if (code != SQLITE_DONE) return code;
                    storedRead = true;
                }
                const std::size_t first = byFolder.Start[filesOf], count = byFolder.Start[filesOf + 1] - first;
                for (; fileAt < count && rows < LibraryBatch; ++fileAt, ++rows) {
                    const auto& f = library.Files[byFolder.Order[first + fileAt]];
                    const auto known = stored.find(f.Name);
                    if (known != stored.end()) {
                        StoredFile& row = known->second;
                        row.Met = true;
                        if (row.Walked && row.Size == f.Size && row.ModifiedSec == f.ModifiedSec &&
                            row.CreatedSec == f.CreatedSec && row.Order == static_cast<std::int64_t>(fileAt))
                            continue;
                    }
                    sqlite3_stmt* st = file.Fresh();
                    sqlite3_bind_int64(st, 1, folderId);
                    BindBytes(st, 2, f.Name);
                    sqlite3_bind_int64(st, 3, f.Size);
                    sqlite3_bind_int64(st, 4, f.ModifiedSec);
                    sqlite3_bind_int64(st, 5, f.CreatedSec);
                    sqlite3_bind_int64(st, 6, generation);
                    sqlite3_bind_int64(st, 7, static_cast<std::int64_t>(fileAt));
                    const int code = StepOnce(st);
                    sqlite3_reset(st);
                    if (code != SQLITE_DONE) return code;
                }
                if (fileAt < count) break;  // the batch is full: the rest of the folder in the next
                // The folder's files this walk no longer met: gone, but for
                // the comments, colours, marks and tags on them.
                for (const auto& [name, row] : stored) {
                    if (row.Met || !row.Walked) continue;
                    for (Statement* gone : {&unlink, &forget}) {
                        sqlite3_stmt* st = gone->Fresh();
                        sqlite3_bind_int64(st, 1, row.Id);
                        const int code = StepOnce(st);
                        sqlite3_reset(st);
                        if (code != SQLITE_DONE) return code;
                    }
                    ++rows;
                }
                stored.clear();
                storedRead = false;
                fileAt = 0;
                ++filesOf;
            }
            return SQLITE_DONE;
        });
        // Other users of the index get their turn between batches.
        lock.unlock();
        lock.lock();
        if (!db_ || !writable_) done = false;
    }
    if (done) {
        // The folders this walk no longer met leave the library with their
        // files.
        done = InTransaction("keeping the library", [&] {
            Statement forget, unlink, leave, mark;
            const bool prepared =
                forget.Prepare(db_,
                               "DELETE FROM files WHERE walk_gen IS NOT NULL AND comment IS NULL AND color = -1 AND "
                               "favourite = 0 AND NOT EXISTS (SELECT 1 FROM file_tags WHERE file_tags.file = files.id) AND "
                               "folder IN (SELECT id FROM folders WHERE library = ?1 AND walk_gen < ?2)") &&
                unlink.Prepare(db_,
                               "UPDATE files SET walk_gen = NULL, walk_order = NULL WHERE walk_gen IS NOT NULL AND "
                               "folder IN (SELECT id FROM folders WHERE library = ?1 AND walk_gen < ?2)") &&
                leave.Prepare(db_,
                              "UPDATE folders SET library = NULL, parent = NULL, walk_gen = NULL, walk_order = NULL "
                              "WHERE library = ?1 AND walk_gen < ?2") &&
                mark.Prepare(db_,
                             "INSERT INTO libraries(root, generation, walked_sec) VALUES(?1, ?2, unixepoch()) "
                             "ON CONFLICT(root) DO UPDATE SET generation = excluded.generation, "
                             "walked_sec = excluded.walked_sec");
            if (!prepared) return sqlite3_errcode(db_);
            for (Statement* st : {&forget, &unlink, &leave, &mark}) {
                sqlite3_bind_int64(st->get(), 1, rootId);
                sqlite3_bind_int64(st->get(), 2, generation);
                const int code = StepOnce(st->get());
                if (code != SQLITE_DONE) return code;
            }
            return SQLITE_DONE;
        });
    }
    ReportTrouble(lock);
    return done;
}

// Reads the folders, then the files folder by folder, each under a lock of its own, so other
// threads get their turn in between. If one folder fails, the whole result is given up.
std::optional<LibrarySnapshot> LibraryIndex::LoadLibrary(const std::string& root)
{
    std::optional<StoredFolders> stored = LoadFolders(root);
    if (!stored) return std::nullopt;
    for (std::size_t i = 0; i < stored->Keys.size(); ++i)
        if (!LoadFolderFiles(stored->Keys[i], static_cast<std::int32_t>(i), stored->Library.Files)) return std::nullopt;
    return std::move(stored->Library);
}

// Gives the folders of a stored library in walk order, with their database keys and file counts;
// the files come from LoadFolderFiles, one key at a time. The result is empty if the root is
// unknown, its first walk was not finished, or reading fails.
std::optional<LibraryIndex::StoredFolders> LibraryIndex::LoadFolders(const std::string& root)
{
    std::unique_lock lock(mutex_);
    std::optional<StoredFolders> result;
    const auto read = [&]() -> int {
        const std::int64_t rootId = FolderId(root, false);
        // SQLITE_DONE without a result means that nothing is stored, which is no failure and is
        // not reported.
        if (rootId < 0 || !db_) return SQLITE_DONE;
        Statement known, folders;
        if (!known.Prepare(db_, "SELECT generation FROM libraries WHERE root = ?1") ||
            !folders.Prepare(db_,
                             "SELECT id, path, name, parent, (SELECT count(*) FROM files "
                             "WHERE files.folder = folders.id AND files.walk_gen IS NOT NULL) "
                             "FROM folders WHERE library = ?1 AND walk_gen IS NOT NULL ORDER BY walk_order"))
            return sqlite3_errcode(db_);
        sqlite3_bind_int64(known.get(), 1, rootId);
        int code = StepOnce(known.get());
        if (code != SQLITE_ROW) return code;

        StoredFolders stored;
        // Turns a folder's database id into its position in the result, which is how the snapshot
        // names parents.
        std::unordered_map<std::int64_t, std::int32_t> byId;
        sqlite3_bind_int64(folders.get(), 1, rootId);
        while ((code = sqlite3_step(folders.get())) == SQLITE_ROW) {
            sqlite3_stmt* s = folders.get();
            const std::int64_t id = sqlite3_column_int64(s, 0);
            LibrarySnapshot::Folder f{ColumnBytes(s, 1), ColumnBytes(s, 2), -1};
            if (stored.Keys.empty()) {
                if (id != rootId) return SQLITE_DONE;  // the root must come first
            } else {
                // A folder whose parent is not (yet) known is left to the
                // next check walk.
                const auto parent = byId.find(sqlite3_column_int64(s, 3));
                // The folder is not entered in byId either, so its subfolders are left out in the
                // same way.
                if (parent == byId.end()) continue;
                f.Parent = parent->second;
            }
            // Keys.size() is the position this folder is about to get: 0 for the root, 1 for the
            // next. Folders, Keys and FileCounts grow together, so one position fits all three.
            byId.emplace(id, static_cast<std::int32_t>(stored.Keys.size()));
            stored.Library.Folders.push_back(std::move(f));
            stored.Keys.push_back(id);
            stored.FileCounts.push_back(sqlite3_column_int(s, 4));
        }
        if (code != SQLITE_DONE) return code;
        if (!stored.Keys.empty()) result = std::move(stored);
        return SQLITE_DONE;
    };
    if (db_) {
        const int code = read();
        if (code != SQLITE_DONE && code != SQLITE_ROW) {
            result.reset();
            Failed(code, "reading the library");
        }
    }
    ReportTrouble(lock);
    return result;
}

bool LibraryIndex::LoadFolderFiles(std::int64_t key, std::int32_t at, std::vector<LibrarySnapshot::File>& files)
{
    std::unique_lock lock(mutex_);
    int code = SQLITE_ERROR;
    if (db_) {
        sqlite3_stmt* s = statements_->LoadFolderFiles.Fresh();
        sqlite3_bind_int64(s, 1, key);
        while ((code = sqlite3_step(s)) == SQLITE_ROW) {
            LibrarySnapshot::File file{at,
                                       ColumnBytes(s, 0),
                                       sqlite3_column_int64(s, 1),
                                       sqlite3_column_int64(s, 2),
                                       sqlite3_column_int64(s, 3),
                                       {},
                                       {}};
            // Facts read of the file as the walk last saw it.
            if (sqlite3_column_type(s, 4) != SQLITE_NULL && sqlite3_column_int64(s, 4) == file.Size &&
                FloorSeconds(sqlite3_column_int64(s, 5)) == file.ModifiedSec)
                file.Info = AudioInfo{sqlite3_column_int(s, 6), sqlite3_column_int(s, 7), sqlite3_column_int(s, 8),
                                      sqlite3_column_int(s, 9)};
            if (sqlite3_column_type(s, 10) != SQLITE_NULL && sqlite3_column_int64(s, 10) == file.Size &&
                FloorSeconds(sqlite3_column_int64(s, 11)) == file.ModifiedSec) {
                file.Traits = TraitsOf(ColumnsAnalysis(s, 12));
                file.FeaturesDue = sqlite3_column_int(s, 21) != 0;
            }
            files.push_back(std::move(file));
        }
        sqlite3_reset(s);
        if (code != SQLITE_DONE) Failed(code, "reading the library");
    }
    ReportTrouble(lock);
    return code == SQLITE_DONE;
}

// Gives SQLite's own findings, one per line; a sound database yields the single line "ok", and an
// index without a connection gives "closed".
std::string LibraryIndex::IntegrityCheck()
{
    std::lock_guard lock(mutex_);
    if (!db_) return "closed";
    sqlite3_stmt* s = nullptr;
    std::string result;
    if (sqlite3_prepare_v2(db_, "PRAGMA integrity_check", -1, &s, nullptr) != SQLITE_OK) return ErrorText(db_, 0);
    int code;
    while ((code = sqlite3_step(s)) == SQLITE_ROW) {
        if (!result.empty()) result += "\n";
        result += reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    }
    if (code != SQLITE_DONE) result = ErrorText(db_, code);
    sqlite3_finalize(s);
    return result;
}

void LibraryIndex::CapPagesForTesting(std::int64_t pages)
{
    std::lock_guard lock(mutex_);
    // A write that needs more pages than this then fails with SQLITE_FULL, which takes the path
    // through Failed that ends writing. The limit belongs to the connection and is not stored in
    // the file.
    const std::string sql = "PRAGMA max_page_count = " + std::to_string(pages);
    if (db_) sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
}

}  // namespace wavoria
