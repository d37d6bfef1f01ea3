#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "analysis/SoundAnalysis.h"
#include "core/LibrarySnapshot.h"
#include "core/PictureStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace wavoria {

// What the user wrote on a file: its comment and colour (0x00BBGGRR, -1 for
// none), and whether it is a favourite.
struct FileRemark {
    std::string Comment;
    std::int32_t Color = -1;
    bool Favourite = false;              // kept by SetFavourites alone
    std::vector<std::string> Tags = {};  // sorted by name; kept by SetTags alone

    bool Empty() const { return Comment.empty() && Color == -1 && !Favourite && Tags.empty(); }
    friend bool operator==(const FileRemark&, const FileRemark&) = default;
};

// A file's format facts and the file as it was when they were read.
struct FileFacts {
    std::string Path;
    std::int64_t Size = 0;
    std::int64_t ModifiedNs = 0;
    AudioInfo Info;
};

// What the analysers made of a file, and the file as it was then.
struct FileAnalysis {
    std::string Path;
    std::int64_t Size = 0;
    std::int64_t ModifiedNs = 0;
    SoundAnalysis Analysis;
};

// The library index: one SQLite file, library.sqlite, in the data folder.
// It remembers, per audio file (its path, byte for byte), the size and
// modification time it had, the format facts read from it, its waveform
// picture (PictureCodec), what the analysers found, and the user's comment,
// colour, favourite mark and tags.
//
// Remarks are committed before SetRemark(s) and SetFavourites return, so an
// edit that ended is never lost, whenever the program stops. Pictures wait
// in memory and are written in batches (a lost picture is only drawn
// again). They are packed
// by a thread of the index's own at the lowest priority, so that the
// workers drawing pictures someone waits for do not pack; with MaxUnpacked
// waiting, the thread that hands over a picture packs them itself. That
// thread never takes the lock of the database.
//
// Safe to use from any thread: one connection behind one mutex. The GUI
// thread writes remarks, the picture workers read and keep pictures.
//
// Nothing here throws or aborts on a bad file or a failing disk: a damaged
// or foreign file is moved aside when it is opened or met, and a write that
// fails (a full disk, a folder that became read-only) turns writing off; the
// trouble reporter hears of each once.
class LibraryIndex final : public IPictureStore {
public:
    static constexpr const char* FileName = "library.sqlite";
    static constexpr int SchemaVersion = 7;
    // Pictures written in one transaction, at most; as many packed make the
    // thread that hands over a picture write them.
    static constexpr std::size_t PictureBatch = 64;
    // Pictures handed over and not yet packed, at most (30 KB each).
    static constexpr std::size_t MaxUnpacked = 256;
    // Folders and files of a library written in one transaction, at most.
    static constexpr std::size_t LibraryBatch = 4000;

    struct Opened {
        std::unique_ptr<LibraryIndex> Index;  // none: the program runs without one
        std::string Message;                  // for the user; empty when all went well
    };
    // Opens folder/library.sqlite, making the folder and the file if they are
    // missing. A file that is not a Wavoria index, or whose pages are damaged
    // or cut short, is renamed with the date in its name and a new index
    // starts empty. While another program (a second Wavoria) holds the index,
    // this one only reads it.
    static Opened Open(const std::string& folder);

    ~LibraryIndex() override;
    LibraryIndex(const LibraryIndex&) = delete;
    LibraryIndex& operator=(const LibraryIndex&) = delete;

    const std::string& FilePath() const { return path_; }
    bool Writable() const;
    // Hears, once per kind of trouble and from whichever thread met it, what
    // went wrong (writing stopped, the file was damaged and moved aside).
    void SetTroubleReporter(std::function<void(const std::string&)> reporter);

    // Keeps the comment and colour of path (empty ones clear them; the
    // favourite mark stays as it is); true once committed.
    bool SetRemark(const std::string& path, const FileRemark& remark);
    // The same for many paths, in one transaction.
    bool SetRemarks(const std::vector<std::pair<std::string, FileRemark>>& remarks);
    // Marks the paths as favourites or not, in one transaction; true once
    // committed.
    bool SetFavourites(const std::vector<std::string>& paths, bool favourite);
    // Gives each path exactly the tags named beside it (none takes all
    // away), in one transaction; true once committed.
    bool SetTags(const std::vector<std::pair<std::string, std::vector<std::string>>>& files);
    // The files whose analysis found these samples (SoundAnalysis's
    // ContentHash) and that carry a comment, colour, mark or tags, with
    // them: where a file that moved or was renamed came from.
    std::vector<std::pair<std::string, FileRemark>> RemarkedWithContent(std::uint64_t hash);
    // The likeness features (SoundAnalysis::Features) of the files of the
    // library at root, for those whose analysis was made of the file as the
    // last walk met it: file i's row in the index is Rows[i], its bytes
    // SoundFeatures::Size of Values from i * SoundFeatures::Size. False when
    // the index cannot tell.
    struct LibraryFeatures {
        std::vector<std::int64_t> Rows;
        std::vector<std::uint8_t> Values;
    };
    bool LoadLibraryFeatures(const std::string& root, LibraryFeatures& features);
    // The likeness features of the file at path, when its analysis was made
    // of the file as the last walk met it (no look at the file itself: its
    // library may be offline); false otherwise.
    bool LoadFeatures(const std::string& path, SoundFeatures& features);
    // The paths of rows (LibraryFeatures::Rows), in their order; an empty
    // one for a row that is gone.
    std::vector<std::string> PathsOfRows(const std::vector<std::int64_t>& rows);
    // The files of the library at root whose samples (SoundAnalysis's
    // ContentHash) another of its files has too, as the last walk met them
    // and analysed as they are: one group per sound, the largest groups
    // first, each group's files by path. False when the index cannot tell.
    struct SameSoundFile {
        std::string Path;
        std::int64_t Size = 0;
    };
    bool LoadSameSounds(const std::string& root, std::vector<std::vector<SameSoundFile>>& groups);
    // Every file with a comment, a colour, the favourite mark or tags, by
    // path.
    std::unordered_map<std::string, FileRemark> LoadRemarks();

    bool LoadPicture(const PictureKey& key, WaveBitmap& picture, AudioInfo& info) override;
    // In one read transaction, which spares SQLite taking its read lock
    // again for each key.
    void LoadPictures(const std::vector<PictureKey>& keys, std::vector<std::unique_ptr<WaveBitmap>>& pictures,
                      std::vector<AudioInfo>& infos) override;
    void StorePicture(const PictureKey& key, const WaveBitmap& picture, const AudioInfo& info) override;
    // The format facts kept for file (Path, Size and ModifiedNs; Info is not
    // read), when they were read of the file as it is; false otherwise.
    bool LoadFacts(const FileFacts& file, AudioInfo& info);
    // Keeps format facts read from the files' headers, in one transaction;
    // true once committed.
    bool StoreFacts(const std::vector<FileFacts>& files);
    // The analysis kept for file (Path, Size and ModifiedNs; Info is not
    // read), when it was made of the file as it is; false otherwise. A
    // value kept that makes no sense (a key beyond the 24, a source unknown)
    // counts as missing.
    bool LoadAnalysis(const FileFacts& file, SoundAnalysis& analysis);
    // Keeps analyses, in one transaction; true once committed.
    bool StoreAnalysis(const std::vector<FileAnalysis>& files);

    // Packs and writes every picture handed over so far; returns whether
    // any still waited.
    bool Flush();
    // Writes a batch of the pictures already packed, leaving the packing
    // to the index's thread: for a timer on the GUI thread.
    void WritePacked();

    // Keeps what a walk of the library at root found, in place of what the
    // last one found; only the files that changed are written. In batches,
    // so that other users of the index wait for a batch at most; a run
    // stopped half-way leaves the earlier walk with part of this one, which
    // the next check walk puts right. A file that is gone leaves the index
    // with its picture, unless it carries a comment, colour, mark or tags.
    // True once all of it is committed.
    bool StoreLibrary(const std::string& root, const LibrarySnapshot& library);
    // What the last walks of the library at root found, the files folder by
    // folder; none when it was never walked (or the index cannot tell).
    std::optional<LibrarySnapshot> LoadLibrary(const std::string& root);

    // The same in two steps, so that a start can show the tree before the
    // files are read: first the folders (Library.Files stays empty), with
    // each one's key and how many files it holds ...
    struct StoredFolders {
        LibrarySnapshot Library;
        std::vector<std::int64_t> Keys;
        std::vector<std::int32_t> FileCounts;
    };
    std::optional<StoredFolders> LoadFolders(const std::string& root);
    // ... then the files of one of them (its key), in walk order, appended to
    // files with File::Folder set to at; false when the index cannot tell.
    bool LoadFolderFiles(std::int64_t key, std::int32_t at, std::vector<LibrarySnapshot::File>& files);

    // "ok", or what SQLite's integrity check found.
    std::string IntegrityCheck();

    // Test seam: the file may grow to this many pages and no further, as if
    // the disk were full.
    void CapPagesForTesting(std::int64_t pages);

private:
    struct Statements;
    struct PendingPicture {
        PictureKey Key;
        std::string Packed;
        AudioInfo Info;
    };
    struct UnpackedPicture {
        PictureKey Key;
        std::unique_ptr<WaveBitmap> Picture;
        AudioInfo Info;
    };

    LibraryIndex(sqlite3* db, std::string folder, std::string path, int lockFd, bool writable);

    // The keeper thread: packs the pictures handed over whenever some wait.
    void Keep();
    // Packs what unpacked_ holds into packedReady_; handOff (held) is let go
    // while packing. mutex_ may be held or not.
    void PackHandedOver(std::unique_lock<std::mutex>& handOff);

    // Everything below runs with mutex_ held.
    bool Prepare();
    // The packed picture kept for key, and its facts; false when none is.
    bool FindPacked(const PictureKey& key, std::string& packed, AudioInfo& info);
    void CloseDatabase();
    std::int64_t FolderId(const std::string& folder, bool make);
    bool WritePictures();
    // Drops the pictures on their way to pending_.
    void DropHandedOver();
    // Runs body (which returns the code of its last step, SQLITE_DONE when
    // all went well) in one transaction and commits it; true once committed.
    bool InTransaction(const char* what, const std::function<int()>& body);
    // Steps the statement fresh() gives (it selects by folder ?1 and name ?2,
    // its first two columns the size and time the row was made for) for
    // file, and hands read the row when it was made for the file as it is;
    // false otherwise.
    bool LoadRowOf(const FileFacts& file, const char* what, const std::function<sqlite3_stmt*()>& fresh,
                   const std::function<void(sqlite3_stmt*)>& read);
    // In one transaction, a row per path i of count: the statement fresh()
    // gives, with the folder's id (made when missing) at ?1 and the name at
    // ?2, and whatever bind(i, statement) binds from ?3 on; true once
    // committed.
    bool StoreRows(const char* what, std::size_t count, const std::function<const std::string&(std::size_t)>& path,
                   const std::function<sqlite3_stmt*()>& fresh,
                   const std::function<void(std::size_t, sqlite3_stmt*)>& bind);
    // StoreRows for remarks, which go into the new index when the file
    // turned out damaged and was replaced on the way.
    bool KeepRemarks(const char* what, std::size_t count, const std::function<const std::string&(std::size_t)>& path,
                     const std::function<sqlite3_stmt*()>& fresh,
                     const std::function<void(std::size_t, sqlite3_stmt*)>& bind);
    // Looks at a failed step: damage moves the file aside and starts a new
    // index; a failed write stops writing. The message waits in trouble_.
    void Failed(int code, const char* what);
    void Report(std::string message);
    // Hands what trouble_ holds to the reporter, after the lock is let go.
    void ReportTrouble(std::unique_lock<std::mutex>& lock);

    mutable std::mutex mutex_;
    sqlite3* db_ = nullptr;
    std::unique_ptr<Statements> statements_;
    std::string folder_;
    std::string path_;
    int lockFd_ = -1;  // holds the lock that makes this the index's one writer
    bool writable_ = true;
    std::unordered_map<std::string, std::int64_t> folderIds_;  // a cache of the folders table: path -> id
    std::vector<PendingPicture> pending_;

    // Pictures on their way to pending_, newest last: handed over, being
    // packed by one thread at a time, packed. Guarded by handOff_, which is
    // taken after mutex_ or alone, never before it.
    std::mutex handOff_;
    std::vector<UnpackedPicture> unpacked_;
    std::vector<UnpackedPicture> inFlight_;  // only its packer changes it
    std::vector<PendingPicture> packedReady_;
    std::condition_variable keeperWake_;
    std::condition_variable packed_;  // inFlight_ became empty
    bool stopKeeper_ = false;
    std::thread keeper_;  // started by the first picture; joined before anything here is destroyed
    std::vector<std::string> trouble_;
    bool replaced_ = false;  // the connection was closed (and maybe a new file opened) since the last transaction began
    bool reportedWriteFailure_ = false;
    bool reportedDamage_ = false;
    std::function<void(const std::string&)> reporter_;
};

}  // namespace wavoria
