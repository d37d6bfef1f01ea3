/*
 * Packs pictures and unpacks them again, then drives a library index on a real SQLite database in
 * a temporary folder. Most index tests store something, leave the scope so that the index closes,
 * and open the same folder again, so what they check has come back from the disk. Damage, an older
 * schema and odd values are made by editing the closed database directly, through sqlite3 or as
 * raw bytes, before the next opening. Records are matched by path, size and modification time, so
 * many checks change one of these and expect a miss. Small builders of pictures and walked
 * libraries give predictable data that the checks can compute again.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <algorithm>
#include <tuple>
#include <atomic>

#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "index/LibraryIndex.h"
#include "index/PictureCodec.h"
#include "tests/support/TempDir.h"

namespace wavoria {
namespace {

using test::TempDir;

// Shared by the stroke and noise pictures, which hold two colours with the black of an untouched
// pixel.
constexpr std::uint32_t Red = 0xFFFF0000u;

// A thumbnail as the drawing makes them: one red stroke down each column
// between the extremes of a sine, in one band (mono) or two (stereo).
WaveBitmap StrokePicture(int bands, double cycles)
{
    // Pixels outside the strokes keep what the constructor gave them, so a stroke picture has two
    // colours in total.
    WaveBitmap picture;
    // Whole-number division: with a band count that does not divide the height, the rows left over
    // at the bottom stay undrawn.
    const int bandHeight = WaveBitmap::Height / bands;
    for (int band = 0; band < bands; ++band) {
        const int top = band * bandHeight;
        for (int x = 0; x < WaveBitmap::Width; ++x) {
            // The sine runs through the given number of cycles across the width, while its
            // strength grows from 0.3 at the left edge to just under 0.9 at the right. Strokes
            // therefore differ from column to column, even between cycles.
            const double a = std::sin(x * cycles * 6.2831853 / WaveBitmap::Width) * (0.3 + 0.6 * x / WaveBitmap::Width);
            const int mid = top + bandHeight / 2;
            // Since the sine part stays below 0.9, the stroke cannot leave its band. With a band
            // of 20 rows the middle is row 10 and the limit 9; a strength of 0.5 reaches 4 rows,
            // so rows 6 to 14 are drawn. Where the sine is zero the reach is 0 and one pixel is
            // still drawn.
            const int reach = static_cast<int>(std::abs(a) * (bandHeight / 2 - 1));
            for (int y = mid - reach; y <= mid + reach; ++y) picture.At(x, y) = Red;
        }
    }
    // The same arguments give the same pixels, so tests build a picture a second time to compare
    // with instead of keeping a copy.
    return picture;
}

// Every pixel its own shade: more colours than a palette holds.
WaveBitmap ShadedPicture(int shades)
{
    // The number of colours equals the argument as long as the bitmap has at least that many
    // pixels.
    WaveBitmap picture;
    // The remainder goes into the low bits under a fixed high byte: 255 shades give the endings 0
    // to 254, then start again at 0.
    for (int i = 0; i < WaveBitmap::Width * WaveBitmap::Height; ++i)
        picture.Pixels[static_cast<std::size_t>(i)] = 0xFF000000u | static_cast<std::uint32_t>(i % shades);
    return picture;
}

// Each pixel is red or black by the lowest bit of a random number, which leaves a packer few
// repeats to use. The standard fixes what mt19937 produces for a seed, so a failing picture can be
// made again from its seed.
WaveBitmap NoisePicture(unsigned seed)
{
    WaveBitmap picture;
    std::mt19937 random(seed);
    for (auto& p : picture.Pixels) p = (random() & 1) ? Red : WaveBitmap::Black;
    return picture;
}

// Goes through packing and unpacking with pictures from a single colour up to the fullest palette,
// then steps one colour over that limit, where packing must give no result.
TEST(PictureCodecTest, PicturesComeBackPixelForPixel)
{
    const struct {
        const char* Name;
        WaveBitmap Picture;
    } cases[] = {
        {"black", WaveBitmap()},
        {"mono strokes", StrokePicture(1, 7.5)},
        {"stereo strokes", StrokePicture(2, 23)},
        {"two-colour noise", NoisePicture(1)},
        {"255 shades, the most a palette holds", ShadedPicture(255)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The result may be empty, so it is checked before it is dereferenced.
        const auto packed = PackPicture(c.Picture);
        ASSERT_TRUE(packed);
        WaveBitmap back;
        // A value that none of the cases contains: a pixel the unpacking skipped would keep it and
        // fail the comparison, even in the black picture.
        back.Pixels.fill(0x12345678u);
        ASSERT_TRUE(UnpackPicture(*packed, back));
        EXPECT_EQ(back.Pixels, c.Picture.Pixels);
    }
    // What makes the index small: a waveform packs to a few hundred bytes.
    EXPECT_LT(PackPicture(StrokePicture(2, 23))->size(), 700u);
    // One shade more than the largest case above. The refusal is what tells the caller that the
    // picture cannot be packed; there is no rounding to fewer colours.
    EXPECT_FALSE(PackPicture(ShadedPicture(256)));
}

// Pictures kept by earlier versions, packed with zlib itself, still unpack.
TEST(PictureCodecTest, APictureKeptByAnEarlierVersionUnpacks)
{
    // The length is passed because the data contains zero bytes; built from the literal alone, the
    // string would end at the first of them.
    const std::string kept(
        "\x01\x03\x00\x00\x00\xff\x00\xff\x00\xff\x20\xc0\x20\xff\x78\xda\xed\xd1\x3b\x12\x80\x30\x0c\xc4"
        "\xd0\x44\xf7\x3f\x34\x7f\x08\xc3\xd8\x4e\x47\xa3\xad\x55\xed\x6b\xed\xb3\xde\x26\x46\x67\x22\x5a"
        "\x2b\xea\x68\xab\x28\xa3\xbd\xa2\x8a\x8e\x8a\x22\x3a\x2b\xf2\xe8\xaa\x48\xa3\xbb\x22\x8b\x9e\x8a"
        "\x24\x1a\x2a\xe2\x68\xac\x08\xa3\x57\x15\x1f\xa2\xb6\xda\x6a\xab\xad\xb6\xda\x6a\xab\xad\xb6\xda"
        "\x6a\xab\xad\xb6\xda\x6a\xab\xad\xb6\xda\x6a\xab\xad\xb6\xda\x6a\xab\xad\xb6\xda\x6a\xff\xa6\xbd"
        "\x00\xa0\x75\x13\x39",
        125);
    // Built by plain arithmetic, without the packer, so the check does not depend on how pictures
    // are packed today.
    WaveBitmap expected;  // a stroke down each column, a brighter line across the middle
    for (int x = 0; x < WaveBitmap::Width; ++x) {
        // The half height cycles through 0 to 12 rows, so the strokes stay within rows 7 to 31.
        // Column 15 has 15 % 13 = 2 and covers rows 17 to 21.
        for (int y = 19 - x % 13; y <= 19 + x % 13; ++y) expected.At(x, y) = 0xFF20C020u;
        // Written after the stroke, because both cover row 19 and the brighter colour must win
        // there.
        expected.At(x, 19) = 0xFF00FF00u;
    }
    WaveBitmap back;
    ASSERT_TRUE(UnpackPicture(kept, back));
    EXPECT_EQ(back.Pixels, expected.Pixels);
}

// Derives its broken inputs from one good packing, so each differs from acceptable data by a known
// change. Besides being refused, an input must leave the caller's picture untouched, which means
// the unpacking may not write pixels before it knows that the whole input holds.
TEST(PictureCodecTest, DataThatIsNotWholeIsRefused)
{
    // The cuts made below show the layout: one byte for the version, one for the number of
    // colours, four bytes for each colour, then the packed pixels.
    const std::string good = *PackPicture(StrokePicture(1, 3));
    std::string badVersion = good;
    badVersion[0] = 9;
    std::string noColours = good;
    // The second byte counts the colours. With zero there is nothing a pixel could refer to.
    noColours[1] = 0;
    // One colour fewer than the numbers use: a number beyond the palette.
    std::string shortPalette = good.substr(0, 2) + good.substr(6);
    // The line above cut bytes 2 to 5, which is the first colour. With the count lowered from 2 to
    // 1 the header is consistent again, so the fault can be found just by checking the pixel
    // numbers: those equal to 1 now point past the single colour left.
    shortPalette[1] = 1;
    std::string flipped = good;
    // XOR with a value that is not zero changes the byte whatever it was, so this case cannot turn
    // out equal to the good data.
    flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x5A);
    const struct {
        const char* Name;
        std::string Packed;
    } cases[] = {
        {"empty", ""},
        {"header only", good.substr(0, 2)},
        {"cut short", good.substr(0, good.size() - 5)},
        {"trailing bytes", good + "xyz"},
        {"unknown version", badVersion},
        {"no colours", noColours},
        {"number beyond the palette", shortPalette},
        {"flipped bits", flipped},
        {"not packed at all", std::string(40, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Starts from a drawn picture rather than a blank one, so that clearing it before the
        // failure would be noticed too.
        WaveBitmap picture = StrokePicture(1, 2);
        const WaveBitmap before = picture;
        EXPECT_FALSE(UnpackPicture(c.Packed, picture));
        EXPECT_EQ(picture.Pixels, before.Pixels);  // left as it was
    }
}

// Holds the outcome of an opening. The index is null when none could be opened, and the message is
// empty when there is nothing to tell the user. The pointer owns the index, so resetting it or
// leaving its scope closes the database, which the tests use to end one run and begin the next.
struct Opened {
    std::unique_ptr<LibraryIndex> Index;
    std::string Message;
};

// Moves both parts out of what Open returns, so the caller becomes the sole owner of the index.
Opened OpenIndex(const std::string& folder)
{
    auto opened = LibraryIndex::Open(folder);
    return {std::move(opened.Index), std::move(opened.Message)};
}

// Gives bare file names in sorted order, since a directory is listed in no fixed order and the
// results are compared with a fixed list.
std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Writes remarks singly and as a group, closes the index, and expects the same set from a new
// opening. The paths include awkward ones, because splitting a path into folder and name and
// joining it again must give the same bytes.
TEST(LibraryIndexTest, RemarksAreKeptExactlyAcrossRuns)
{
    TempDir dir;
    const std::string data = dir.Sub("data");
    // Paths are bytes: not UTF-8, spaces, a file at the root, a name alone.
    const std::vector<std::pair<std::string, FileRemark>> remarks = {
        {"/lib/drums/kick.wav", {"punchy\r\nsecond line", 0x0000FF}},
        {"/lib/drums/snare \xE9\xFF.wav", {"", 0x00FF00}},
        {"/lib/fx/rise.aif", {"only a comment", -1}},
        {"/root.wav", {"at the root", 5}},
        {"bare.wav", {"no folder", 7}},
        {"/lib//double.wav", {"an empty name between separators", 8}},
        {"/lib/trailing/", {"no name at all", 9}},
    };
    {
        // Lives in this inner block so that it is closed before the second opening; otherwise that
        // opening would meet an index still in use.
        auto opened = OpenIndex(data);
        ASSERT_TRUE(opened.Index) << opened.Message;
        EXPECT_EQ(opened.Message, "");
        EXPECT_TRUE(opened.Index->Writable());
        for (const auto& [path, remark] : remarks) ASSERT_TRUE(opened.Index->SetRemark(path, remark));
        // Cleared again: an empty remark is no remark.
        ASSERT_TRUE(opened.Index->SetRemark("/lib/gone.wav", {"soon cleared", 3}));
        // An empty remark takes the file out of what LoadRemarks returns, unlike the snare's
        // above, which has an empty comment but a colour and is kept.
        ASSERT_TRUE(opened.Index->SetRemark("/lib/gone.wav", {}));
        // Changed twice: the last one stands.
        ASSERT_TRUE(opened.Index->SetRemarks({{"/lib/fx/rise.aif", {"first", 1}}, {"/lib/fx/rise.aif", remarks[2].second}}));
    }
    auto opened = OpenIndex(data);
    ASSERT_TRUE(opened.Index) << opened.Message;
    const auto loaded = opened.Index->LoadRemarks();
    // Comparing the sizes catches what the loop below cannot: an extra entry, such as the cleared
    // gone.wav.
    EXPECT_EQ(loaded.size(), remarks.size());
    for (const auto& [path, remark] : remarks) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(loaded.count(path));
        EXPECT_EQ(loaded.at(path), remark);
    }
    EXPECT_EQ(opened.Index->IntegrityCheck(), "ok");
    // Listed while the index is open, because SQLite keeps the -wal and -shm files beside a
    // database in write-ahead mode while it is in use and normally removes them at the last close.
    // The exact list also shows that nothing was set aside as damaged.
    EXPECT_EQ(Entries(data), (std::vector<std::string>{"library.sqlite", "library.sqlite-shm", "library.sqlite-wal",
                                                       "library.sqlite.lock"}));
}

// Follows one picture from being handed over, through the flush, to a later run, then changes the
// parts of its key one at a time. The single and the grouped look-up must agree on hits and
// misses.
TEST(LibraryIndexTest, PicturesAreFoundOnlyForTheSameFileAndLimit)
{
    TempDir dir;
    // The time has 19 digits, more than a double can hold exactly. Were it rounded on the way to
    // the disk, the key that is one nanosecond later would be taken for the same file.
    const PictureKey key{"/lib/a.wav", 88244, 1'700'000'000'123'456'789, 4000};
    const WaveBitmap picture = StrokePicture(2, 11);
    const AudioInfo info{0x10002, 44100, 2, 500};
    {
        auto opened = OpenIndex(dir.Path());
        ASSERT_TRUE(opened.Index);
        opened.Index->StorePicture(key, picture, info);
        // Waiting to be written, it is found all the same.
        WaveBitmap back;
        AudioInfo backInfo;
        // Must succeed whether or not the picture has reached the database yet, so a look-up has
        // to consider what is still waiting.
        EXPECT_TRUE(opened.Index->LoadPicture(key, back, backInfo));
        EXPECT_EQ(back.Pixels, picture.Pixels);
        // Writes what is waiting. Its return value tells whether there was something to write,
        // which is why the second call, with nothing stored in between, must give false.
        opened.Index->Flush();
        EXPECT_FALSE(opened.Index->Flush()) << "nothing waits after a flush";
        // A remark on the same file leaves the picture alone.
        ASSERT_TRUE(opened.Index->SetRemark(key.Path, {"kept", 2}));
    }
    // A new index has nothing waiting in memory, so this time the picture and its format facts
    // come from the database.
    auto opened = OpenIndex(dir.Path());
    ASSERT_TRUE(opened.Index);
    WaveBitmap back;
    AudioInfo backInfo;
    ASSERT_TRUE(opened.Index->LoadPicture(key, back, backInfo));
    EXPECT_EQ(back.Pixels, picture.Pixels);
    EXPECT_EQ(backInfo, info);

    // Each entry differs from the stored key in one respect. The other folder has a file of the
    // same name, so matching by name alone would show up here.
    const struct {
        const char* Name;
        PictureKey Key;
    } misses[] = {
        {"other size", {key.Path, key.Size + 1, key.ModifiedNs, key.LimitMs}},
        {"other time", {key.Path, key.Size, key.ModifiedNs + 1, key.LimitMs}},
        {"other limit", {key.Path, key.Size, key.ModifiedNs, 2000}},
        {"other file", {"/lib/b.wav", key.Size, key.ModifiedNs, key.LimitMs}},
        {"other folder", {"/other/a.wav", key.Size, key.ModifiedNs, key.LimitMs}},
    };
    for (const auto& m : misses) {
        SCOPED_TRACE(m.Name);
        EXPECT_FALSE(opened.Index->LoadPicture(m.Key, back, backInfo));
    }
    // The picture and the remark belong to the same file and were written separately; neither
    // write may have erased the other.
    EXPECT_EQ(opened.Index->LoadRemarks().at(key.Path), (FileRemark{"kept", 2}));

    // Asked all at once, with one waiting to be written, the answers are the same.
    const PictureKey waiting{"/lib/c.wav", 5, 6, 4000};
    // Deliberately not flushed before the grouped look-up, so the answer has to join a written
    // picture with one just handed over.
    opened.Index->StorePicture(waiting, StrokePicture(1, 3), info);
    std::vector<PictureKey> keys{key, waiting};
    for (const auto& m : misses) keys.push_back(m.Key);
    std::vector<std::unique_ptr<WaveBitmap>> pictures;
    std::vector<AudioInfo> infos;
    // Results come in the order of the keys, with a null pointer for a miss, so a caller can pair
    // them by position.
    opened.Index->LoadPictures(keys, pictures, infos);
    ASSERT_EQ(pictures.size(), keys.size());
    // Checked before the comparisons below, which dereference both.
    ASSERT_TRUE(pictures[0] && pictures[1]);
    EXPECT_EQ(pictures[0]->Pixels, picture.Pixels);
    EXPECT_EQ(infos[0], info);
    EXPECT_EQ(pictures[1]->Pixels, StrokePicture(1, 3).Pixels);
    // The first two keys are the hits, so key i belongs to miss i - 2.
    for (std::size_t i = 2; i < keys.size(); ++i) EXPECT_FALSE(pictures[i]) << misses[i - 2].Name;
    // The read is over: writing goes on.
    opened.Index->Flush();
    // False again shows that the flush above left nothing waiting after the grouped read.
    EXPECT_FALSE(opened.Index->Flush());
    EXPECT_TRUE(opened.Index->SetRemark(waiting.Path, {"after", -1}));
}

// Pictures are packed by the index's own thread while the workers go on
// drawing and asking. A picture handed over is found at every moment after,
// whether it waits to be packed, is being packed, waits to be written or is
// written; and closing the index writes every one.
TEST(LibraryIndexTest, APictureHandedOverIsFoundThroughoutItsPackingAndWrittenAtTheClose)
{
    TempDir dir;
    // Tied to the index's own limit: two workers with twice that number each hand over four times
    // MaxUnpacked pictures, so the test grows along if the limit is changed.
    constexpr int Workers = 2, EachDraws = 2 * static_cast<int>(LibraryIndex::MaxUnpacked);
    // Gives each worker its own folder, so the two never store the same path, and lets the closing
    // check compute the keys again.
    auto keyOf = [](int worker, int i) {
        return PictureKey{"/lib/" + std::to_string(worker) + "/" + std::to_string(i) + ".wav", 100 + i, 7, 5000};
    };
    const AudioInfo info{0x10002, 44100, 1, 100};
    {
        auto opened = OpenIndex(dir.Path());
        ASSERT_TRUE(opened.Index);
        // Atomic because both workers add to it. It is compared after they have been joined.
        std::atomic<int> lost{0};
        std::vector<std::thread> workers;
        for (int w = 0; w < Workers; ++w)
            workers.emplace_back([&, w] {
                // Each worker has its own buffers, so the threads share just the index and the
                // counter.
                WaveBitmap back;
                AudioInfo backInfo;
                for (int i = 0; i < EachDraws; ++i) {
                    // Band count and cycles follow from i, so the expected picture can be drawn
                    // again from the number alone. For i = 10 that is 2 bands and 5 cycles, and
                    // the look-ups that follow ask for pictures 10 and 5.
                    opened.Index->StorePicture(keyOf(w, i), StrokePicture(1 + i % 3, 2 + i % 7), info);
                    // This one and one handed over a while ago.
                    for (int j : {i, i / 2})
                        if (!opened.Index->LoadPicture(keyOf(w, j), back, backInfo) ||
                            back.Pixels != StrokePicture(1 + j % 3, 2 + j % 7).Pixels)
                            ++lost;
                }
            });
        // The workers hold references to the index and the counter, so they must end before this
        // block does.
        for (std::thread& t : workers) t.join();
        EXPECT_EQ(lost.load(), 0);
    }
    // No flush was called before the block ended, so a picture found now was written either in the
    // background or by the close.
    auto opened = OpenIndex(dir.Path());
    ASSERT_TRUE(opened.Index);
    std::vector<PictureKey> keys;
    for (int w = 0; w < Workers; ++w)
        for (int i = 0; i < EachDraws; ++i) keys.push_back(keyOf(w, i));
    std::vector<std::unique_ptr<WaveBitmap>> pictures;
    std::vector<AudioInfo> infos;
    opened.Index->LoadPictures(keys, pictures, infos);
    ASSERT_EQ(pictures.size(), keys.size());
    // Counts the null pointers, which stand for misses. The pixels were compared while the workers
    // ran; here it matters that no picture is absent.
    EXPECT_EQ(std::count(pictures.begin(), pictures.end(), nullptr), 0) << "pictures the close did not write";
}

// Replaces the stored picture with bytes that cannot be unpacked while its key stays valid. Both
// look-ups must report a miss instead of an error, so that the caller draws the picture again and
// stores it over the bad one.
TEST(LibraryIndexTest, PictureDataThatDoesNotDecodeCountsAsMissing)
{
    TempDir dir;
    const PictureKey key{"/lib/a.wav", 10, 20, 4000};
    {
        auto opened = OpenIndex(dir.Path());
        opened.Index->StorePicture(key, StrokePicture(1, 4), AudioInfo{0x10002, 8000, 1, 100});
        // The picture has to be in the table before the block closes the index, as the UPDATE
        // below changes rows that exist.
        opened.Index->Flush();
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dir.Sub("library.sqlite").c_str(), &db), SQLITE_OK);
    // Needs no WHERE because the table holds just this file. Size and time stay as they were, so
    // the row is still found and the failure comes from the picture itself.
    ASSERT_EQ(sqlite3_exec(db, "UPDATE files SET picture = x'0102030405060708'", nullptr, nullptr, nullptr), SQLITE_OK);
    // Closed before the index opens the file, so that the two do not hold the database at the same
    // time.
    sqlite3_close(db);

    auto opened = OpenIndex(dir.Path());
    ASSERT_TRUE(opened.Index);
    WaveBitmap picture;
    AudioInfo info;
    EXPECT_FALSE(opened.Index->LoadPicture(key, picture, info));
    std::vector<std::unique_ptr<WaveBitmap>> pictures;
    std::vector<AudioInfo> infos;
    opened.Index->LoadPictures({key}, pictures, infos);
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_FALSE(pictures[0]);
    // Drawn again and kept, it is found.
    opened.Index->StorePicture(key, StrokePicture(1, 4), AudioInfo{0x10002, 8000, 1, 100});
    // After this the picture is read from the table, which shows that the new bytes replaced the
    // broken ones there.
    opened.Index->Flush();
    EXPECT_TRUE(opened.Index->LoadPicture(key, picture, info));
    EXPECT_EQ(picture.Pixels, StrokePicture(1, 4).Pixels);
}

// Writes a valid index holding one remark, then closes it.
void WriteIndexWithRemark(const std::string& folder)
{
    auto opened = OpenIndex(folder);
    // The ASSERT macros leave just this function, which must return void for them to compile; the
    // caller carries on after a failure here.
    ASSERT_TRUE(opened.Index);
    ASSERT_TRUE(opened.Index->SetRemark("/old/file.wav", {"old", 1}));
}

// Makes a sound SQLite database with a table the index does not know, and returns its bytes. It is
// closed before it is read, so the bytes are those of the finished file.
std::string ForeignDatabase(const std::string& path)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE notes(body TEXT); INSERT INTO notes VALUES('mine')", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return test::ReadFileBytes(path);
}

// Covers files that are refused at the opening. The old bytes must survive under another name, the
// message must name that file, and the new index must be usable at once.
TEST(LibraryIndexTest, DamagedOrForeignFilesAreMovedAsideAndANewIndexStarts)
{
    std::string validIndex;
    {
        // The helper closes its index before returning, so the main file can be read on its own.
        // The folder has to live until that read is done.
        TempDir model;
        WriteIndexWithRemark(model.Path());
        validIndex = test::ReadFileBytes(model.Sub("library.sqlite"));
    }
    // Makes sure that something is left after the cut-short case removes 4096 bytes from the end.
    ASSERT_GT(validIndex.size(), 4096u);
    TempDir scratch;
    const struct {
        const char* Name;
        std::string Bytes;
        // A piece of the message that tells why the file was refused. It is searched for within
        // the message, so the rest of the wording may change.
        const char* Why;
    } cases[] = {
        {"garbage", std::string(5000, '\x7F'), "file is not a database"},
        {"cut short", validIndex.substr(0, validIndex.size() - 4096), "malformed"},
        {"another program's database", ForeignDatabase(scratch.Sub("foreign.sqlite")),
         "it is not a Wavoria library index"},
        {"a header and nothing else", validIndex.substr(0, 100), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        dir.WriteFile("library.sqlite", c.Bytes);
        auto opened = OpenIndex(dir.Path());
        ASSERT_TRUE(opened.Index) << opened.Message;
        EXPECT_NE(opened.Message.find("was damaged"), std::string::npos) << opened.Message;
        EXPECT_NE(opened.Message.find(c.Why), std::string::npos) << opened.Message;
        EXPECT_TRUE(opened.Index->LoadRemarks().empty());
        EXPECT_TRUE(opened.Index->SetRemark("/new.wav", {"new", 2}));
        EXPECT_EQ(opened.Index->IntegrityCheck(), "ok");
        // The old file is kept, unchanged, under a dated name.
        std::string aside;
        // The prefix has 16 characters, so a length of 40 leaves 24 for what follows it. A longer
        // name that begins alike is passed over, so the name taken is that of the moved database.
        for (const auto& name : Entries(dir.Path()))
            if (name.rfind("library-damaged-", 0) == 0 && name.size() == 40) aside = name;
        ASSERT_NE(aside, "") << ::testing::PrintToString(Entries(dir.Path()));
        EXPECT_NE(opened.Message.find(aside), std::string::npos);
        // Compares the bytes exactly: setting a file aside must not repair or rewrite it, since it
        // may be the user's last copy.
        EXPECT_EQ(test::ReadFileBytes(dir.Sub(aside)), c.Bytes);
    }
}

// SQLite itself takes a file of zero bytes for a new database. The index must do so as well and
// report nothing, unlike the bare header in the test above, which counts as damage.
TEST(LibraryIndexTest, AnEmptyFileIsANewIndex)
{
    TempDir dir;
    dir.WriteFile("library.sqlite", "");
    auto opened = OpenIndex(dir.Path());
    ASSERT_TRUE(opened.Index);
    EXPECT_EQ(opened.Message, "");
    EXPECT_TRUE(opened.Index->SetRemark("/a.wav", {"a", 1}));
}

// Here the damage lies where the opening does not notice it, so a later read is the first to meet
// it. The index must then change over to a new database under its callers, including the
// connection that answers the workers' look-ups, and tell of it a single time.
TEST(LibraryIndexTest, DamageMetWhileRunningMovesTheFileAsideOnceAndWritingGoesOn)
{
    TempDir dir;
    {
        auto opened = OpenIndex(dir.Path());
        // Enough rows to fill pages past the first few.
        std::vector<std::pair<std::string, FileRemark>> many;
        // 3000 comments of 40 bytes are 120,000 bytes, about 29 pages of 4096 even without the
        // paths.
        for (int i = 0; i < 3000; ++i)
            many.push_back({"/lib/folder" + std::to_string(i % 30) + "/file" + std::to_string(i) + ".wav",
                            {std::string(40, 'c'), i}});
        ASSERT_TRUE(opened.Index->SetRemarks(many));
    }
    // Scribble over every page but the first (the header and the schema).
    {
        std::string bytes = test::ReadFileBytes(dir.Sub("library.sqlite"));
        ASSERT_GT(bytes.size(), 3u * 4096);
        // Changing every 7th byte spoils about 585 bytes in each page of 4096. The first page is
        // spared so that the file still opens as an index.
        for (std::size_t i = 4096; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(0xA5);
        dir.WriteFile("library.sqlite", bytes);
    }
    auto opened = OpenIndex(dir.Path());
    ASSERT_TRUE(opened.Index) << opened.Message;
    std::vector<std::string> heard;
    // Set after the opening, so the list holds just the trouble met from here on.
    opened.Index->SetTroubleReporter([&](const std::string& m) { heard.push_back(m); });
    // Met first by a look-up of the kind the workers make, which a
    // connection of their own answers.
    AudioInfo info;
    // The file does exist in the old index, but without facts; the point is that this read reaches
    // the damaged pages and returns a plain miss.
    EXPECT_FALSE(opened.Index->LoadFacts({"/lib/folder1/file1.wav", 0, 0, {}}, info));
    EXPECT_TRUE(opened.Index->LoadRemarks().empty());
    // Two look-ups have been made, yet there is one message: the second already reads the new
    // index.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_NE(heard[0].find("was damaged"), std::string::npos) << heard[0];
    EXPECT_NE(heard[0].find("a new, empty index was started"), std::string::npos) << heard[0];
    // The new index takes what comes, and the look-ups read it.
    EXPECT_TRUE(opened.Index->SetRemark("/after.wav", {"after", 4}));
    // A count of one shows that the new remark went into the new index and that nothing of the
    // 3000 old ones came along.
    EXPECT_EQ(opened.Index->LoadRemarks().size(), 1u);
    ASSERT_TRUE(opened.Index->StoreFacts({{"/after.wav", 10, 20, {0x10002, 44100, 2, 1000}}}));
    EXPECT_TRUE(opened.Index->LoadFacts({"/after.wav", 10, 20, {}}, info));
    EXPECT_EQ(info.SampleRate, 44100);
    EXPECT_EQ(opened.Index->IntegrityCheck(), "ok");
    // Writing and reading after the change brought no further message.
    EXPECT_EQ(heard.size(), 1u);
}

// Limits the size of the database in place of a disk that is really full. After the first write
// that fails, the index stops writing for good, refuses later remarks, and still answers reads.
TEST(LibraryIndexTest, AFullDiskStopsWritingAndSaysSoOnce)
{
    TempDir dir;
    auto opened = OpenIndex(dir.Path());
    ASSERT_TRUE(opened.Index);
    // Committed before the limit is set, to show at the end that a failed write does not take
    // earlier data with it.
    ASSERT_TRUE(opened.Index->SetRemark("/kept.wav", {"kept", 1}));
    std::vector<std::string> heard;
    opened.Index->SetTroubleReporter([&](const std::string& m) { heard.push_back(m); });
    opened.Index->CapPagesForTesting(8);
    bool refused = false;
    // Stops at the first refusal. If none came, the loop would have written 2000 comments of 200
    // bytes, about 400,000 bytes in all, and the check below would fail.
    for (int i = 0; i < 2000 && !refused; ++i)
        refused = !opened.Index->SetRemark("/lib/f" + std::to_string(i) + ".wav", {std::string(200, 'x'), i});
    ASSERT_TRUE(refused);
    EXPECT_FALSE(opened.Index->Writable());
    // Storing a picture gives no result to check here; these calls make sure that giving up does
    // not lead to a message for each picture.
    for (int i = 0; i < 200; ++i) opened.Index->StorePicture({"/p" + std::to_string(i), 1, 1, 1}, NoisePicture(i), {});
    EXPECT_FALSE(opened.Index->SetRemark("/later.wav", {"later", 1}));
    // The reporter heard once, in spite of the refused remark, the 200 pictures and the later
    // remark.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_NE(heard[0].find("cannot write its library index"), std::string::npos) << heard[0];
    // What was committed is still there.
    EXPECT_EQ(opened.Index->LoadRemarks().at("/kept.wav"), (FileRemark{"kept", 1}));
    EXPECT_EQ(opened.Index->IntegrityCheck(), "ok");
}

// The first index open on a folder may write; a second one gets an index that reads, with a
// message saying why. Both live in this one process, so the lock has to tell apart two openings
// and not merely two processes.
TEST(LibraryIndexTest, ASecondInstanceReadsButDoesNotWrite)
{
    TempDir dir;
    auto first = OpenIndex(dir.Path());
    ASSERT_TRUE(first.Index);
    ASSERT_TRUE(first.Index->SetRemark("/a.wav", {"from the first", 1}));

    auto second = OpenIndex(dir.Path());
    ASSERT_TRUE(second.Index) << second.Message;
    EXPECT_NE(second.Message.find("Another Wavoria is using the library index"), std::string::npos);
    EXPECT_FALSE(second.Index->Writable());
    // The second index sees what the first has committed without the first being closed.
    EXPECT_EQ(second.Index->LoadRemarks().at("/a.wav").Comment, "from the first");
    EXPECT_FALSE(second.Index->SetRemark("/b.wav", {"from the second", 2}));
    // The first goes on writing while the second reads, and the second sees it.
    ASSERT_TRUE(first.Index->SetRemark("/c.wav", {"later", 3}));
    // The remark was added after the second index was opened, so LoadRemarks reads the database
    // afresh and not a copy made at the opening.
    EXPECT_EQ(second.Index->LoadRemarks().count("/c.wav"), 1u);
    EXPECT_EQ(second.Index->LoadRemarks().count("/b.wav"), 0u);

    // Once the first is gone, the next one writes.
    first.Index.reset();
    // Both are gone before the third opens, so its right to write shows that the lock ended with
    // its holder and that the reader left nothing behind to block it.
    second.Index.reset();
    auto third = OpenIndex(dir.Path());
    ASSERT_TRUE(third.Index);
    EXPECT_EQ(third.Message, "");
    EXPECT_TRUE(third.Index->Writable());
}

// Puts obstacles in the way of the folder or of the database file. An index that cannot be opened
// must show as a null pointer with a message, so that the caller can go on without one.
TEST(LibraryIndexTest, WithoutAUsableDataFolderTheProgramGoesOnWithoutAnIndex)
{
    TempDir dir;
    dir.WriteFile("plain-file", "not a folder");
    // Makes a folder under the very name the database would have, so the data folder is usable and
    // only the index file is not.
    dir.MakeDir("index-is-a-folder/library.sqlite");
    const struct {
        const char* Name;
        std::string Folder;
        const char* Says;
    } cases[] = {
        {"the data folder is a file", dir.Sub("plain-file"), "cannot make its data folder"},
        {"below a file", dir.Sub("plain-file/below"), "cannot make its data folder"},
        {"the index is a folder", dir.Sub("index-is-a-folder"), "is not a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto opened = OpenIndex(c.Folder);
        // Null here is the caller's signal to run without an index, unlike damage, after which a
        // new index is started.
        EXPECT_FALSE(opened.Index);
        EXPECT_NE(opened.Message.find(c.Says), std::string::npos) << opened.Message;
        EXPECT_NE(opened.Message.find("works without"), std::string::npos) << opened.Message;
    }
}

TEST(LibraryIndexTest, AReadOnlyDataFolderMeansNoIndex)
{
    // The superuser is not held back by permission bits, so under root the opening would succeed
    // and the test would prove nothing.
    if (geteuid() == 0) GTEST_SKIP() << "root writes in read-only folders";
    TempDir dir;
    const std::string data = dir.MakeDir("data");
    // Mode 0555 lets the folder be read and entered, but no file can be created in it, neither a
    // database nor a lock.
    chmod(data.c_str(), 0555);
    auto opened = OpenIndex(data);
    EXPECT_FALSE(opened.Index);
    EXPECT_NE(opened.Message.find("works without"), std::string::npos) << opened.Message;
}

// Builds a walked library from folder paths and pairs of folder number and file name. A folder has
// to be listed after its parent, because the parent is looked up among those already added.
LibrarySnapshot Library(const std::string& root, const std::vector<std::string>& folders,
                        const std::vector<std::pair<int, std::string>>& files)
{
    LibrarySnapshot library;
    for (const std::string& f : folders) {
        const std::size_t slash = f.rfind('/');
        const std::string parentPath = f.substr(0, slash);
        // Stays -1 when no earlier folder has the parent's path, as for the root: "/lib" has its
        // last slash at 0, so its parent path is empty. For "/lib/drums/deep" the parent path
        // "/lib/drums" is found at its place in the list.
        std::int32_t parent = -1;
        for (std::size_t i = 0; i < library.Folders.size(); ++i)
            if (library.Folders[i].Path == parentPath) parent = static_cast<std::int32_t>(i);
        // The root is named by its full path, the other folders by their last part.
        library.Folders.push_back({f, f == root ? f : f.substr(slash + 1), parent});
    }
    std::int64_t n = 0;
    for (const auto& [folder, name] : files) {
        // The numbers rise with the file's place in the list, and the three fields start from
        // different bases, so a mixed-up field or file shows. File 2 gets size 102, modification
        // time 1002 and creation time 502.
        library.Files.push_back({folder, name, 100 + n, 1000 + n, 500 + n, {}, {}});
        ++n;
    }
    return library;
}

// Joins each file with its folder's path. A file filed under the wrong folder, or given back out
// of order, therefore shows up when two such lists are compared.
std::vector<std::string> Paths(const LibrarySnapshot& library)
{
    std::vector<std::string> paths;
    for (const auto& f : library.Files) paths.push_back(library.Folders[static_cast<std::size_t>(f.Folder)].Path + "/" + f.Name);
    return paths;
}

// Stores one walk, reads it back in a second run, then stores a walk with folders and files gone
// and added. A new walk replaces what the earlier one found, while what the user wrote must
// outlast the file.
TEST(LibraryIndexTest, ALibraryComesBackAsItWasWalkedAndFollowsTheNextWalk)
{
    TempDir dir;
    const std::string root = "/lib";
    const LibrarySnapshot first =
        Library(root, {"/lib", "/lib/drums", "/lib/drums/deep", "/lib/pads"},
                {{0, "top.wav"}, {1, "kick.wav"}, {1, "snare.wav"}, {2, "sub.wav"}, {3, "pad.wav"}, {3, "gone.wav"}});
    {
        auto opened = OpenIndex(dir.Path());
        // A library that has not been stored gives no result, which a caller can tell from a
        // library that is empty.
        EXPECT_FALSE(opened.Index->LoadLibrary(root));
        ASSERT_TRUE(opened.Index->StoreLibrary(root, first));
        // Comments, colours and pictures live beside what the walk found.
        ASSERT_TRUE(opened.Index->SetRemark("/lib/pads/gone.wav", {"remember me", 1}));
        // The size of 100 and time of 1 differ from what the walk gives this file, which is size
        // 101. The picture is still found after the next walk, so it is matched with the size and
        // time it was stored under, not with the walk's.
        opened.Index->StorePicture({"/lib/drums/kick.wav", 100, 1, 4000}, StrokePicture(1, 3), {0x10002, 44100, 1, 9});
        opened.Index->StorePicture({"/lib/drums/snare.wav", 100, 1, 4000}, StrokePicture(1, 5), {0x10002, 44100, 1, 9});
    }
    auto opened = OpenIndex(dir.Path());
    auto back = opened.Index->LoadLibrary(root);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->Folders.size(), first.Folders.size());
    for (std::size_t i = 0; i < first.Folders.size(); ++i) {
        EXPECT_EQ(back->Folders[i].Path, first.Folders[i].Path);
        EXPECT_EQ(back->Folders[i].Name, first.Folders[i].Name);
        EXPECT_EQ(back->Folders[i].Parent, first.Folders[i].Parent);
    }
    EXPECT_EQ(Paths(*back), Paths(first));
    // File 2 is snare.wav, with 102, 1002 and 502; one file with three different numbers is enough
    // to show swapped columns.
    EXPECT_EQ(back->Files[2].Size, first.Files[2].Size);
    EXPECT_EQ(back->Files[2].ModifiedSec, first.Files[2].ModifiedSec);
    EXPECT_EQ(back->Files[2].CreatedSec, first.Files[2].CreatedSec);
    EXPECT_FALSE(opened.Index->LoadLibrary("/lib/drums"));  // a folder of a library is no library

    // The next walk: deep/ and gone.wav are gone, snare.wav too, fx/ is new.
    const LibrarySnapshot second =
        Library(root, {"/lib", "/lib/drums", "/lib/pads", "/lib/fx"},
                {{0, "top.wav"}, {1, "kick.wav"}, {2, "pad.wav"}, {3, "rise.wav"}});
    ASSERT_TRUE(opened.Index->StoreLibrary(root, second));
    back = opened.Index->LoadLibrary(root);
    ASSERT_TRUE(back);
    EXPECT_EQ(Paths(*back), Paths(second));
    ASSERT_EQ(back->Folders.size(), 4u);
    EXPECT_EQ(back->Folders[3].Path, "/lib/fx");
    // The parent is given as a place in the list just loaded, so it must be right even though
    // /lib/drums/deep has left the list.
    EXPECT_EQ(back->Folders[3].Parent, 0);
    // What a gone file carried: its comment stays, its picture goes.
    EXPECT_EQ(opened.Index->LoadRemarks().at("/lib/pads/gone.wav").Comment, "remember me");
    WaveBitmap picture;
    AudioInfo info;
    // A file that both walks met keeps its picture; snare.wav, which the second walk missed, loses
    // it.
    EXPECT_TRUE(opened.Index->LoadPicture({"/lib/drums/kick.wav", 100, 1, 4000}, picture, info));
    EXPECT_FALSE(opened.Index->LoadPicture({"/lib/drums/snare.wav", 100, 1, 4000}, picture, info));
    EXPECT_EQ(opened.Index->IntegrityCheck(), "ok");
}

// Facts reach a library's records through StoreFacts or along with a picture. Joining them to the
// walk compares whole seconds, as the walk knows no finer time, while LoadFacts compares to the
// nanosecond.
TEST(LibraryIndexTest, FormatFactsComeBackOnlyForTheFileAsItWasRead)
{
    TempDir dir;
    const std::string root = "/lib";
    // Library() gives file n size 100 + n and modification time 1000 + n.
    const LibrarySnapshot walked =
        Library(root, {"/lib"}, {{0, "read.wav"}, {0, "drawn.wav"}, {0, "changed.wav"}, {0, "never.wav"}});
    const AudioInfo read{0x10003, 48000, 2, 1500}, drawn{0x20002, 44100, 1, 250};
    constexpr std::int64_t Ns = 1'000'000'000;
    {
        auto opened = OpenIndex(dir.Path());
        // The walk comes first, and the facts are then added to the files it stored.
        ASSERT_TRUE(opened.Index->StoreLibrary(root, walked));
        // Five nanoseconds into second 1000 still belongs to the walk's time of 1000, so the facts
        // count for read.wav. The entry for changed.wav has the walk's time of 1002 but a size of
        // 99 instead of 102, so the size alone must rule it out.
        ASSERT_TRUE(opened.Index->StoreFacts({{"/lib/read.wav", 100, 1000 * Ns + 5, read},
                                              // read before the file changed to what the walk saw
                                              {"/lib/changed.wav", 99, 1002 * Ns, read}}));
        // A picture brings the facts read with it.
        opened.Index->StorePicture({"/lib/drawn.wav", 101, 1001 * Ns + 7, 5000}, StrokePicture(1, 3), drawn);
        opened.Index->Flush();
    }
    auto opened = OpenIndex(dir.Path());
    const auto back = opened.Index->LoadLibrary(root);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->Files.size(), 4u);
    EXPECT_EQ(back->Files[0].Info, read);
    EXPECT_EQ(back->Files[1].Info, drawn);
    // Stale facts give the same empty value as never.wav, for which none were stored.
    EXPECT_EQ(back->Files[2].Info, AudioInfo{}) << "facts of the file before it changed";
    EXPECT_EQ(back->Files[3].Info, AudioInfo{});

    AudioInfo info;
    EXPECT_TRUE(opened.Index->LoadFacts({"/lib/read.wav", 100, 1000 * Ns + 5, {}}, info));
    EXPECT_EQ(info, read);
    // One nanosecond later than stored, but within the same second: the join above would accept
    // it, the direct look-up must not.
    EXPECT_FALSE(opened.Index->LoadFacts({"/lib/read.wav", 100, 1000 * Ns + 6, {}}, info));
    EXPECT_FALSE(opened.Index->LoadFacts({"/lib/read.wav", 101, 1000 * Ns + 5, {}}, info));
    EXPECT_FALSE(opened.Index->LoadFacts({"/lib/never.wav", 103, 1003 * Ns, {}}, info));
    EXPECT_FALSE(opened.Index->LoadFacts({"/elsewhere/read.wav", 100, 1000 * Ns + 5, {}}, info));
}

// A reopened library's records carry their traits from the start, so
// that only files the analysers never saw (or saw before they changed)
// are analysed again.
TEST(LibraryIndexTest, TraitsComeBackWithTheLibraryOnlyForTheFileAsItWasAnalysed)
{
    TempDir dir;
    const std::string root = "/lib";
    // The files get sizes 100, 101 and 102 and the times 1000, 1001 and 1002.
    const LibrarySnapshot walked = Library(root, {"/lib"}, {{0, "loop.wav"}, {0, "changed.wav"}, {0, "never.wav"}});
    constexpr std::int64_t Ns = 1'000'000'000;
    SoundAnalysis loop;
    loop.Tempo = TempoFact{126.5, FactSource::Detected};
    loop.Key = KeyFact{MusicalKey{9, true}, FactSource::FileName};
    loop.Type = TypeFact{SoundType::Loop, FactSource::Detected};
    loop.Loudness = LoudnessFacts{-14.25, -0.5, 0.3};
    {
        auto opened = OpenIndex(dir.Path());
        ASSERT_TRUE(opened.Index->StoreLibrary(root, walked));
        // Time 1000 with five extra nanoseconds matches loop.wav to the second. For changed.wav
        // the time would match as well, but it was analysed at size 99 and the walk found 101.
        ASSERT_TRUE(opened.Index->StoreAnalysis({{"/lib/loop.wav", 100, 1000 * Ns + 5, loop},
                                                 {"/lib/changed.wav", 99, 1001 * Ns, loop}}));
    }
    auto opened = OpenIndex(dir.Path());
    const auto back = opened.Index->LoadLibrary(root);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->Files.size(), 3u);
    const SoundTraits& traits = back->Files[0].Traits;
    // Compares with the traits computed straight from the analysis, so the way through the
    // database must give the same as the short way.
    EXPECT_EQ(traits, TraitsOf(loop));
    EXPECT_TRUE(traits.Known);
    EXPECT_EQ(traits.Bpm(), 126.5);
    EXPECT_EQ(traits.TempoSource(), FactSource::Detected);
    EXPECT_EQ(traits.Key(), (MusicalKey{9, true}));
    EXPECT_EQ(traits.KeySource(), FactSource::FileName);
    EXPECT_EQ(traits.LoudnessLufs(), -14.25);
    EXPECT_EQ(traits.PeakDb(), -0.5) << "the sample peak";
    EXPECT_FALSE(back->Files[1].Traits.Known) << "analysed before the file changed";
    EXPECT_FALSE(back->Files[2].Traits.Known);
}

// The favourite mark is kept beside the comment and colour, each written
// without touching the other, and stays when a walk no longer finds the
// file, as remarks do.
TEST(LibraryIndexTest, FavouritesAreKeptApartFromCommentsAndOutliveAWalkThatMissesThem)
{
    TempDir dir;
    const std::string root = "/lib";
    {
        auto opened = OpenIndex(dir.Path());
        LibraryIndex& index = *opened.Index;
        ASSERT_TRUE(index.StoreLibrary(root, Library(root, {"/lib"}, {{0, "kick.wav"}, {0, "star.wav"}, {0, "hat.wav"}})));
        ASSERT_TRUE(index.SetRemark("/lib/kick.wav", {"punchy", 3}));
        // Marks three files in one call, so that one can lose its mark, one can be missed by the
        // next walk, and one also carries a comment.
        ASSERT_TRUE(index.SetFavourites({"/lib/kick.wav", "/lib/star.wav", "/lib/hat.wav"}, true));
        ASSERT_TRUE(index.SetRemark("/lib/kick.wav", {"punchier", 4}));  // the mark stays
        // With its mark gone, hat.wav has neither comment nor colour, so it must drop out of the
        // remarks although the file still exists.
        ASSERT_TRUE(index.SetFavourites({"/lib/hat.wav"}, false));
        // The next walk misses star.wav (moved away, a drive not mounted).
        ASSERT_TRUE(index.StoreLibrary(root, Library(root, {"/lib"}, {{0, "kick.wav"}, {0, "hat.wav"}})));
    }
    auto opened = OpenIndex(dir.Path());
    const auto remarks = opened.Index->LoadRemarks();
    EXPECT_EQ(remarks.size(), 2u) << "hat.wav has nothing left to keep";
    EXPECT_EQ(remarks.at("/lib/kick.wav"), (FileRemark{"punchier", 4, true}));
    // A mark alone is enough to keep a file that the walk missed. The empty comment and the colour
    // -1 are what a remark holds when neither was set.
    EXPECT_EQ(remarks.at("/lib/star.wav"), (FileRemark{"", -1, true}));
    EXPECT_EQ(opened.Index->IntegrityCheck(), "ok");
}

TEST(LibraryIndexTest, TagsAreKeptExactlyPerFileAndOutliveAWalkThatMissesThem)
{
    TempDir dir;
    const std::string root = "/lib";
    {
        auto opened = OpenIndex(dir.Path());
        LibraryIndex& index = *opened.Index;
        // Two files share the name kick.wav, so tags stored by name alone would run together.
        ASSERT_TRUE(index.StoreLibrary(root, Library(root, {"/lib", "/lib/a", "/lib/b"},
                                                     {{1, "kick.wav"}, {2, "kick.wav"}, {1, "hat.wav"}})));
        // Tags are given as a file's whole set: the next call leaves out "dry", and it goes. Files
        // not named in a call keep theirs, as b/kick.wav does.
        ASSERT_TRUE(index.SetTags({{"/lib/a/kick.wav", {"acoustic", "dry"}}, {"/lib/b/kick.wav", {"808"}}}));
        ASSERT_TRUE(index.SetTags({{"/lib/a/kick.wav", {"acoustic", "\xC3\xA9t\xC3\xA9"}},  // dry goes
                                   {"/lib/a/hat.wav", {"open"}}}));
        ASSERT_TRUE(index.SetRemark("/lib/a/kick.wav", {"punchy", 3}));  // the tags stay
        // An empty set removes the last thing kept for hat.wav, so it must no longer appear among
        // the remarks.
        ASSERT_TRUE(index.SetTags({{"/lib/a/hat.wav", {}}}));
        // The next walk misses b/kick.wav.
        ASSERT_TRUE(index.StoreLibrary(root, Library(root, {"/lib", "/lib/a"}, {{1, "kick.wav"}, {1, "hat.wav"}})));
    }
    auto opened = OpenIndex(dir.Path());
    const auto remarks = opened.Index->LoadRemarks();
    EXPECT_EQ(remarks.size(), 2u) << "hat.wav has nothing left to keep";
    EXPECT_EQ(remarks.at("/lib/a/kick.wav"), (FileRemark{"punchy", 3, false, {"acoustic", "\xC3\xA9t\xC3\xA9"}}));
    // Its folder /lib/b was missing from the second walk too, so the tags outlast both the file
    // and the folder that held it.
    EXPECT_EQ(remarks.at("/lib/b/kick.wav"), (FileRemark{"", -1, false, {"808"}})) << "the same name elsewhere";
    EXPECT_EQ(opened.Index->IntegrityCheck(), "ok");
}

// Where a moved file came from: the files of the same samples that carry
// remarks, with all of them.
TEST(LibraryIndexTest, FilesOfTheSameSamplesAreFoundWithTheirRemarks)
{
    TempDir dir;
    auto opened = OpenIndex(dir.Path());
    LibraryIndex& index = *opened.Index;
    SoundAnalysis a, b;
    // SQLite integers are signed, so a value this large is negative there and has to be turned
    // back on reading.
    a.ContentHash = 0xFEEDFACE12345678ull;  // above 2^63: kept as its bits
    b.ContentHash = 42;
    // kick.wav and plain.wav share a hash. As plain.wav gets no remark, it must stay out of the
    // answer.
    ASSERT_TRUE(index.StoreAnalysis({{"/old/kick.wav", 1, 2, a}, {"/old/plain.wav", 1, 2, a}, {"/old/snare.wav", 1, 2, b}}));
    ASSERT_TRUE(index.SetRemark("/old/kick.wav", {"punchy", 3}));
    ASSERT_TRUE(index.SetTags({{"/old/kick.wav", {"acoustic"}}}));
    ASSERT_TRUE(index.SetFavourites({"/old/snare.wav"}, true));
    SoundAnalysis back;
    ASSERT_TRUE(index.LoadAnalysis({"/old/kick.wav", 1, 2, {}}, back));
    EXPECT_EQ(back.ContentHash, a.ContentHash);
    const auto found = index.RemarkedWithContent(a.ContentHash);
    ASSERT_EQ(found.size(), 1u) << "plain.wav carries nothing to follow";
    EXPECT_EQ(found[0].first, "/old/kick.wav");
    // The comment, the colour and the tags were stored by separate calls and come back together in
    // one remark.
    EXPECT_EQ(found[0].second, (FileRemark{"punchy", 3, false, {"acoustic"}}));
    EXPECT_EQ(index.RemarkedWithContent(42).at(0).second, (FileRemark{"", -1, true}));
    // A hash that no file has gives an empty list.
    EXPECT_TRUE(index.RemarkedWithContent(7).empty());
}

// What "Find duplicates" and "Find similar" read of a library: the files
// the last walk met, with an analysis of the file as it met them; not those
// changed since, gone, or of another library.
TEST(LibraryIndexTest, SameSoundsAndFeaturesComeFromTheLibraryAsItWasWalkedAndAnalysed)
{
    TempDir dir;
    const LibrarySnapshot library =
        Library("/lib", {"/lib", "/lib/a", "/lib/b"},
                {{1, "kick.wav"}, {2, "kick.flac"}, {2, "kick copy.wav"}, {1, "snare.wav"}, {2, "snare.wav"},
                 {1, "hat.wav"}, {1, "changed.wav"}, {2, "changed.wav"}});
    auto opened = OpenIndex(dir.Path());
    LibraryIndex& index = *opened.Index;
    ASSERT_TRUE(index.StoreLibrary("/lib", library));
    // Its kick.wav gets the same hash as the kicks in /lib below, so an answer that looked beyond
    // the asked library would contain it.
    ASSERT_TRUE(index.StoreLibrary("/other", Library("/other", {"/other"}, {{0, "kick.wav"}})));
    std::vector<FileAnalysis> analyses;
    // Adds an analysis dated five nanoseconds into the walked second, so that it counts for the
    // file as the walk met it. The feature number fills the whole array, which lets a single byte
    // tell later whose features a row holds.
    auto analysed = [&](const std::string& path, const LibrarySnapshot::File& file, std::uint64_t hash, int feature) {
        FileAnalysis a{path, file.Size, file.ModifiedSec * 1'000'000'000 + 5, {}};
        a.Analysis.ContentHash = hash;
        a.Analysis.Features.Known = true;
        a.Analysis.Features.Values.fill(static_cast<std::uint8_t>(feature));
        analyses.push_back(a);
    };
    const auto& f = library.Files;
    analysed("/lib/a/kick.wav", f[0], 11, 1);
    analysed("/lib/b/kick.flac", f[1], 11, 2);
    analysed("/lib/b/kick copy.wav", f[2], 11, 3);
    analysed("/lib/a/snare.wav", f[3], 22, 4);
    analysed("/lib/b/snare.wav", f[4], 22, 5);
    analysed("/lib/a/hat.wav", f[5], 33, 6);
    analysed("/lib/a/changed.wav", f[6], 44, 7);
    LibrarySnapshot::File before = f[7];
    // The size no longer matches the walk, so b/changed.wav drops out. That leaves a/changed.wav
    // alone with hash 44, and a single file makes no group.
    before.Size -= 1;  // analysed before it changed
    analysed("/lib/b/changed.wav", before, 44, 8);
    analysed("/other/kick.wav", Library("/other", {"/other"}, {{0, "kick.wav"}}).Files[0], 11, 9);
    ASSERT_TRUE(index.StoreAnalysis(analyses));

    std::vector<std::vector<LibraryIndex::SameSoundFile>> groups;
    ASSERT_TRUE(index.LoadSameSounds("/lib", groups));
    std::vector<std::vector<std::string>> paths;
    for (const auto& g : groups) {
        paths.emplace_back();
        for (const auto& file : g) paths.back().push_back(file.Path);
    }
    // Within a group the paths follow their byte order, which puts "kick copy.wav" before
    // "kick.flac" because a space sorts before a dot. hat.wav is missing, as no other file has its
    // hash.
    EXPECT_EQ(paths, (std::vector<std::vector<std::string>>{
                         {"/lib/a/kick.wav", "/lib/b/kick copy.wav", "/lib/b/kick.flac"},
                         {"/lib/a/snare.wav", "/lib/b/snare.wav"}}));
    EXPECT_EQ(groups[0][0].Size, f[0].Size);

    LibraryIndex::LibraryFeatures features;
    ASSERT_TRUE(index.LoadLibraryFeatures("/lib", features));
    // The values lie in one flat array, with those of row i starting at i * SoundFeatures::Size.
    // This check comes first because the indexing below relies on it.
    ASSERT_EQ(features.Values.size(), features.Rows.size() * SoundFeatures::Size);
    std::vector<std::pair<std::string, int>> kept;
    // Gives the paths in the order of the rows asked for, so position i names the owner of the
    // i-th features.
    const std::vector<std::string> rowPaths = index.PathsOfRows(features.Rows);
    for (std::size_t i = 0; i < rowPaths.size(); ++i)
        kept.emplace_back(rowPaths[i], features.Values[i * SoundFeatures::Size]);
    // Sorted here so that the comparison does not depend on the order in which the rows were read.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::pair<std::string, int>>{{"/lib/a/changed.wav", 7},
                                                              {"/lib/a/hat.wav", 6},
                                                              {"/lib/a/kick.wav", 1},
                                                              {"/lib/a/snare.wav", 4},
                                                              {"/lib/b/kick copy.wav", 3},
                                                              {"/lib/b/kick.flac", 2},
                                                              {"/lib/b/snare.wav", 5}}));
    // A library not walked is a success with nothing in it, and the groups left from the call
    // before must be cleared.
    ASSERT_TRUE(index.LoadSameSounds("/never walked", groups));
    EXPECT_TRUE(groups.empty());
}

// A library's features are read in slices of rows: each file comes back
// once, with its own bytes, however many slices it takes.
TEST(LibraryIndexTest, TheFeaturesOfALargeLibraryComeBackEachOnce)
{
    TempDir dir;
    LibrarySnapshot library;
    library.Folders.push_back({"/big", "/big", -1});
    // Folder 0 is the root, so the files below use 1 + i % 40 to reach these forty.
    for (int f = 1; f <= 40; ++f) library.Folders.push_back({"/big/f" + std::to_string(f), "f" + std::to_string(f), 0});
    std::vector<FileAnalysis> analyses;
    for (int i = 0; i < 20000; ++i) {
        library.Files.push_back({1 + i % 40, "s" + std::to_string(i) + ".wav", i, 7, 7, {}, {}});
        FileAnalysis a{library.Folders[static_cast<std::size_t>(1 + i % 40)].Path + "/s" + std::to_string(i) + ".wav",
                       i, std::int64_t{7} * 1'000'000'000, {}};
        a.Analysis.Features.Known = true;
        // The two bytes together hold the file's number. File 1000 gets 247 and 3, and 247 + 251 *
        // 3 is 1000 again. The highest number, 19999, gives 79 for the second byte, so both fit.
        a.Analysis.Features.Values[0] = static_cast<std::uint8_t>(i % 251);
        a.Analysis.Features.Values[1] = static_cast<std::uint8_t>(i / 251);
        analyses.push_back(std::move(a));
    }
    auto opened = OpenIndex(dir.Path());
    ASSERT_TRUE(opened.Index->StoreLibrary("/big", library));
    ASSERT_TRUE(opened.Index->StoreAnalysis(analyses));
    LibraryIndex::LibraryFeatures features;
    ASSERT_TRUE(opened.Index->LoadLibraryFeatures("/big", features));
    ASSERT_EQ(features.Rows.size(), analyses.size());
    std::vector<int> seen(analyses.size(), 0);
    for (std::size_t k = 0; k < features.Rows.size(); ++k) {
        const std::uint8_t* v = &features.Values[k * SoundFeatures::Size];
        ++seen[static_cast<std::size_t>(v[0] + 251 * v[1])];
    }
    // With as many rows as files, a count of one everywhere means that no file was left out,
    // repeated or given another's bytes.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), static_cast<long>(seen.size()));
}

// An analysis kept before sounds had likeness features still shows its
// traits, but counts as missing to the analyser, which makes it again; a
// sound analysed since that has nothing to compare is not analysed again.
TEST(LibraryIndexTest, AnAnalysisMadeBeforeTheFeaturesIsShownAndMadeAgain)
{
    TempDir dir;
    const LibrarySnapshot library = Library("/lib", {"/lib"}, {{0, "old.wav"}, {0, "silent.wav"}, {0, "new.wav"}});
    // Turns the walk's seconds into the nanoseconds an analysis is stored with, so these analyses
    // match the files exactly.
    auto ns = [&](std::size_t at) { return library.Files[at].ModifiedSec * 1'000'000'000; };
    SoundAnalysis loop;
    loop.Type = TypeFact{SoundType::Loop, FactSource::Detected};
    loop.ContentHash = 5;
    // silent keeps its features unknown, as a sound with nothing to compare would, while heard has
    // them marked as known.
    SoundAnalysis silent = loop, heard = loop;
    heard.Features.Known = true;
    {
        auto opened = OpenIndex(dir.Path());
        ASSERT_TRUE(opened.Index->StoreLibrary("/lib", library));
        ASSERT_TRUE(opened.Index->StoreAnalysis({{"/lib/old.wav", library.Files[0].Size, ns(0), loop},
                                                 {"/lib/silent.wav", library.Files[1].Size, ns(1), silent},
                                                 {"/lib/new.wav", library.Files[2].Size, ns(2), heard}}));
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir.Path() + "/library.sqlite").c_str(), &db), SQLITE_OK);
    // The name is cast because names are stored as blobs, and SQLite does not treat a text and a
    // blob as equal. NULL stands for features that were not looked for; silent.wav was stored with
    // unknown features and must remain distinct from that.
    ASSERT_EQ(sqlite3_exec(db, "UPDATE files SET features = NULL WHERE name = CAST('old.wav' AS BLOB)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    auto opened = OpenIndex(dir.Path());
    const auto back = opened.Index->LoadLibrary("/lib");
    ASSERT_TRUE(back);
    ASSERT_EQ(back->Files.size(), 3u);
    // Due and Loaded are opposites: a file whose features are still to be made has to count as
    // missing when the analyser asks, or it would not be analysed again.
    const struct {
        std::size_t At;
        bool Due;
        bool Loaded;
    } cases[] = {{0, true, false}, {1, false, true}, {2, false, true}};
    for (const auto& c : cases) {
        const LibrarySnapshot::File& f = back->Files[c.At];
        EXPECT_EQ(f.Traits.Type, SoundType::Loop) << f.Name << ": the traits show meanwhile";
        EXPECT_EQ(f.FeaturesDue, c.Due) << f.Name;
        SoundAnalysis analysis;
        EXPECT_EQ(opened.Index->LoadAnalysis({"/lib/" + f.Name, f.Size, ns(c.At), {}}, analysis), c.Loaded) << f.Name;
    }
}

// Stores one analysis with its values filled in and one with most of them absent. Absent values
// must come back as absent and not as zero, and the look-up must match size and time exactly.
TEST(LibraryIndexTest, AnalysesComeBackOnlyForTheFileAsItWasAnalysed)
{
    TempDir dir;
    constexpr std::int64_t Ns = 1'000'000'000;
    SoundAnalysis loop;
    loop.Tempo = TempoFact{126.5, FactSource::Detected};
    loop.Key = KeyFact{MusicalKey{6, true}, FactSource::FolderName};
    loop.Type = TypeFact{SoundType::Loop, FactSource::FileChunk};
    loop.Loudness = LoudnessFacts{-14.25, -0.5, 0.3};
    loop.Features.Known = true;
    // Neighbouring bytes differ, so a shifted or shortened array is noticed. The cast keeps the
    // low eight bits: at place 37 the sum 260 would be kept as 4.
    for (std::size_t i = 0; i < SoundFeatures::Size; ++i) loop.Features.Values[i] = static_cast<std::uint8_t>(7 * i + 1);
    SoundAnalysis shot;  // a one-shot: no tempo, no key, no integrated loudness
    shot.Type = TypeFact{SoundType::OneShot, FactSource::Detected};
    shot.Loudness.SamplePeakDb = -3.0;
    {
        auto opened = OpenIndex(dir.Path());
        ASSERT_TRUE(opened.Index->StoreAnalysis({{"/lib/loop.wav", 100, 1000 * Ns, loop},
                                                 {"/lib/shot.wav", 50, 2000 * Ns, shot}}));
    }
    auto opened = OpenIndex(dir.Path());
    SoundAnalysis back;
    ASSERT_TRUE(opened.Index->LoadAnalysis({"/lib/loop.wav", 100, 1000 * Ns, {}}, back));
    EXPECT_EQ(back.Tempo.Bpm, 126.5);
    EXPECT_EQ(back.Tempo.Source, FactSource::Detected);
    EXPECT_EQ(back.Key.Key, (MusicalKey{6, true}));
    EXPECT_EQ(back.Key.Source, FactSource::FolderName);
    EXPECT_EQ(back.Type.Type, SoundType::Loop);
    EXPECT_EQ(back.Type.Source, FactSource::FileChunk);
    EXPECT_EQ(back.Loudness.IntegratedLufs, -14.25);
    EXPECT_EQ(back.Loudness.TruePeakDb, 0.3);
    EXPECT_EQ(back.Features, loop.Features);

    // Cleared first, so a field the second load failed to set could not pass with a value left
    // over from loop.wav.
    back = {};
    ASSERT_TRUE(opened.Index->LoadAnalysis({"/lib/shot.wav", 50, 2000 * Ns, {}}, back));
    EXPECT_FALSE(back.Features.Known) << "nothing to compare";
    EXPECT_EQ(back.Tempo.Source, FactSource::None);
    EXPECT_EQ(back.Key.Source, FactSource::None);
    EXPECT_EQ(back.Type.Type, SoundType::OneShot);
    EXPECT_FALSE(back.Loudness.IntegratedLufs);
    EXPECT_EQ(back.Loudness.SamplePeakDb, -3.0);

    EXPECT_FALSE(opened.Index->LoadAnalysis({"/lib/loop.wav", 101, 1000 * Ns, {}}, back)) << "the file changed";
    // One nanosecond off is already another state of the file.
    EXPECT_FALSE(opened.Index->LoadAnalysis({"/lib/loop.wav", 100, 1000 * Ns + 1, {}}, back));
    EXPECT_FALSE(opened.Index->LoadAnalysis({"/lib/other.wav", 100, 1000 * Ns, {}}, back));
}

// Values that make no sense (written by something else, or damaged) count
// as missing, each on its own.
TEST(LibraryIndexTest, AnAnalysisValueThatMakesNoSenseCountsAsMissing)
{
    TempDir dir;
    SoundAnalysis loop;
    loop.Tempo = TempoFact{120, FactSource::FileName};
    loop.Key = KeyFact{MusicalKey{0, false}, FactSource::Detected};
    loop.Type = TypeFact{SoundType::Loop, FactSource::Detected};
    loop.Loudness.SamplePeakDb = -1.0;
    {
        auto opened = OpenIndex(dir.Path());
        ASSERT_TRUE(opened.Index->StoreAnalysis({{"/lib/loop.wav", 1, 2, loop}}));
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir.Path() + "/library.sqlite").c_str(), &db), SQLITE_OK);
    // Spoils three values and leaves size and time alone, so the row is still found. The loudness
    // is left intact as the value that has to survive.
    ASSERT_EQ(sqlite3_exec(db, "UPDATE files SET musical_key = 31, tempo_source = 9, sound_type = 7", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    auto opened = OpenIndex(dir.Path());
    SoundAnalysis back;
    // Succeeds although three values are unusable: a bad one is dropped by itself and does not
    // cost the rest of the analysis.
    ASSERT_TRUE(opened.Index->LoadAnalysis({"/lib/loop.wav", 1, 2, {}}, back));
    EXPECT_EQ(back.Key.Source, FactSource::None);
    EXPECT_EQ(back.Tempo.Source, FactSource::None);
    EXPECT_EQ(back.Type.Type, SoundType::Unknown);
    EXPECT_EQ(back.Loudness.SamplePeakDb, -1.0);
}

// An index kept by the version before the analyses is taken up as it
// stands: its remarks stay, and analyses and favourites are kept from then
// on.
TEST(LibraryIndexTest, AnIndexOfTheVersionBeforeIsMigratedWithWhatItHolds)
{
    TempDir dir;
    {
        auto opened = OpenIndex(dir.Path());
        ASSERT_TRUE(opened.Index->SetRemark("/lib/kick.wav", {"keep me", 3}));
    }
    // Back to version 2: the columns the analyses and the favourites
    // brought go, and the index of remarked files is as it was.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir.Path() + "/library.sqlite").c_str(), &db), SQLITE_OK);
    // The indexes go before the columns, because SQLite refuses to drop a column that an index
    // uses. The index of remarked files is then made again with a condition that needs just the
    // comment and the colour.
    ASSERT_EQ(sqlite3_exec(db,
                           "DROP TABLE file_tags; DROP TABLE tags; DROP INDEX files_remarked; DROP INDEX files_content;"
                           "CREATE INDEX files_remarked ON files(folder) WHERE comment IS NOT NULL OR color <> -1;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // DROP COLUMN takes one column per statement, so each gets its own; the name is streamed to
    // tell which one failed.
    for (const char* column : {"features", "content_hash", "favourite", "analysis_size", "analysis_mtime_ns", "tempo", "tempo_source", "musical_key",
                               "key_source", "sound_type", "type_source", "loudness_lufs", "sample_peak_db",
                               "true_peak_db"})
        ASSERT_EQ(sqlite3_exec(db, (std::string("ALTER TABLE files DROP COLUMN ") + column).c_str(), nullptr,
                               nullptr, nullptr),
                  SQLITE_OK)
            << column;
    // Set once the tables have their older shape, so that the stored number and the columns agree
    // when the index opens the file.
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version = 2", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    auto opened = OpenIndex(dir.Path());
    ASSERT_TRUE(opened.Index);
    // Taking up an older index is no trouble to report, and it must not be set aside as damaged.
    EXPECT_EQ(opened.Message, "");
    EXPECT_EQ(opened.Index->LoadRemarks().at("/lib/kick.wav"), (FileRemark{"keep me", 3}));
    SoundAnalysis shot;
    shot.Type = TypeFact{SoundType::OneShot, FactSource::Detected};
    // Writes to columns that were dropped above, on a row that existed before they were added
    // again.
    ASSERT_TRUE(opened.Index->StoreAnalysis({{"/lib/kick.wav", 10, 20, shot}}));
    SoundAnalysis back;
    ASSERT_TRUE(opened.Index->LoadAnalysis({"/lib/kick.wav", 10, 20, {}}, back));
    EXPECT_EQ(back.Type.Type, SoundType::OneShot);
    ASSERT_TRUE(opened.Index->SetFavourites({"/lib/kick.wav"}, true));
    // The comment and the colour from before the change stand beside the mark made after it.
    EXPECT_EQ(opened.Index->LoadRemarks().at("/lib/kick.wav"), (FileRemark{"keep me", 3, true}));
}

TEST(LibraryIndexTest, ALargeLibraryIsWrittenInBatchesAndReadBackWhole)
{
    TempDir dir;
    LibrarySnapshot library;
    library.Folders.push_back({"/big", "/big", -1});
    for (int f = 1; f <= 50; ++f) library.Folders.push_back({"/big/f" + std::to_string(f), "f" + std::to_string(f), 0});
    // Three full batches, spread in turn over fifty folders, so that the files of a folder come
    // from different batches.
    for (int i = 0; i < 3 * static_cast<int>(LibraryIndex::LibraryBatch); ++i)
        library.Files.push_back({1 + i % 50, "s" + std::to_string(i) + ".wav", i, i, i, {}, {}});
    auto opened = OpenIndex(dir.Path());
    ASSERT_TRUE(opened.Index->StoreLibrary("/big", library));
    const auto back = opened.Index->LoadLibrary("/big");
    ASSERT_TRUE(back);
    // Given back folder by folder, each folder's files in the order walked.
    std::stable_sort(library.Files.begin(), library.Files.end(),
                     [](const auto& a, const auto& b) { return a.Folder < b.Folder; });
    // A stable sort keeps the walked order within a folder, as with s0, s50 and s100 in the first,
    // so it gives the order the index is expected to return.
    EXPECT_EQ(Paths(*back), Paths(library));
}

// Only the rows that differ are written, so each kind of difference must
// reach the index on its own: a file changed in place, gone, moved within its
// folder, new, back; in a folder larger than a batch, whose files are kept
// over several.
TEST(LibraryIndexTest, EachChangeOfTheNextWalkIsKeptInAFolderLargerThanABatch)
{
    TempDir dir;
    // One folder with more than two batches of files, so that work on it has to be carried on from
    // one batch to the next.
    const int count = 2 * static_cast<int>(LibraryIndex::LibraryBatch) + 100;
    // Builds a walk in which keep may edit a file before it is added, or leave it out by returning
    // false.
    auto walk = [&](auto&& keep) {
        LibrarySnapshot library;
        library.Folders.push_back({"/big", "/big", -1});
        library.Folders.push_back({"/big/all", "all", 0});
        for (int i = 0; i < count; ++i) {
            LibrarySnapshot::File file{1, "s" + std::to_string(i) + ".wav", 100, 10, 5, {}, {}};
            if (keep(i, file)) library.Files.push_back(file);
        }
        return library;
    };
    const LibrarySnapshot all = walk([](int, auto&) { return true; });
    // Each walk in place: every 7th file's size, the next one's times.
    const LibrarySnapshot changed = walk([](int i, LibrarySnapshot::File& file) {
        // Touches one field per file, so a comparison that forgot one of them is caught. File 7
        // gets size 107, file 8 modification time 18 and file 9 creation time 14. File 0 adds zero
        // and stays as it was.
        if (i % 7 == 0) file.Size += i;
        if (i % 7 == 1) file.ModifiedSec += i;
        if (i % 7 == 2) file.CreatedSec += i;
        return true;
    });
    // Every 11th gone, the commented one among them.
    const LibrarySnapshot fewer = walk([](int i, auto&) { return i % 11 != 0; });
    LibrarySnapshot reordered = fewer;
    // Reversing changes places but not contents, so a walk compared by name and fields alone would
    // wrongly look unchanged. The new file goes in at place 5, among files that exist already.
    std::reverse(reordered.Files.begin(), reordered.Files.end());
    reordered.Files.insert(reordered.Files.begin() + 5, {1, "new.wav", 7, 7, 7, {}, {}});
    // The walks are stored one after another in the same index, so each is measured against the
    // one before it. They are held by reference, which works because the snapshots live to the end
    // of the test.
    const struct {
        const char* What;
        const LibrarySnapshot& Walk;
    } walks[] = {{"first", all},      {"changed in place", changed}, {"back as it was", all},
                 {"some gone", fewer}, {"the same again", fewer},     {"reordered, one new", reordered},
                 {"all back", all}};

    auto opened = OpenIndex(dir.Path());
    LibraryIndex& index = *opened.Index;
    for (const auto& step : walks) {
        SCOPED_TRACE(step.What);
        ASSERT_TRUE(index.StoreLibrary("/big", step.Walk));
        // Compares addresses to find the first step, which needs step to be a reference into the
        // array. The remark is set once, after its file has been stored.
        if (&step == walks) {
            ASSERT_TRUE(index.SetRemark("/big/all/s0.wav", {"kept", -1}));
        }
        const auto back = index.LoadLibrary("/big");
        ASSERT_TRUE(back);
        // Must hold before the loop, which uses the same place in both lists.
        ASSERT_EQ(Paths(*back), Paths(step.Walk));
        for (std::size_t i = 0; i < back->Files.size(); ++i) {
            const auto &got = back->Files[i], &walked = step.Walk.Files[i];
            EXPECT_EQ(std::tie(got.Size, got.ModifiedSec, got.CreatedSec),
                      std::tie(walked.Size, walked.ModifiedSec, walked.CreatedSec))
                << got.Name;
        }
        // s0.wav has number 0, a multiple of 11, so the shorter walks leave it out. Its comment
        // must stay while the file is gone and still be there when it returns.
        EXPECT_EQ(index.LoadRemarks().at("/big/all/s0.wav").Comment, "kept");
    }
    EXPECT_EQ(index.IntegrityCheck(), "ok");
}

}  // namespace
}  // namespace wavoria
