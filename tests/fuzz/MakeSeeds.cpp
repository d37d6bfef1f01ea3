// Writes the fuzzers' seed corpora: short sounds in every container the
// audio library writes (and the hand-made WAV/AIFF/AU/FLAC layouts the tests
// use), and collection files from the project's own writer plus the broken
// shapes a reader must survive.
//
//   make_fuzz_seeds AUDIO_DIR COLLECTION_DIR

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/CollectionFile.h"
#include "core/WavoriaDoc.h"
#include "tests/support/LibraryAudio.h"
#include "tests/support/TestAudio.h"

namespace {

using namespace wavoria;
using namespace wavoria::test;
namespace fs = std::filesystem;

// Binary mode and an explicit length keep CR LF and zero bytes in a seed as they are. A stream
// that failed to open stays in the failed state, so the one check after the write also covers a
// missing directory or an unwritable path; the exception ends the run through the handler in main.
void WriteText(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Seeds stay small (a few kilobytes) so that every mutation is cheap.
int AudioSeeds(const fs::path& dir)
{
    int written = 0;
    // Edge cases sit beside ordinary sounds: lengths go from 600 frames down to one and none,
    // channels from one to three, rates from 8000 to 96000.
    const struct {
        const char* Name;
        AudioRecipe Recipe;
    } handMade[] = {
        {"sine-mono.wav", {Wav16, 44100, 1, 600, Signal::Sine}},
        {"pulses-stereo.wav", {Wav16, 22050, 2, 300, Signal::Pulses}},
        {"silence-3ch.wav", {Wav16, 8000, 3, 100, Signal::Silence}},
        {"one-frame.wav", {Wav16, 44100, 1, 1, Signal::Sine}},
        {"no-frames.wav", {Wav16, 44100, 2, 0, Signal::Sine}},
        {"sine-24.wav", {Wav24, 48000, 2, 200, Signal::Sine}},
        {"sine.aif", {Aiff16, 44100, 1, 400, Signal::Sine}},
        {"pulses-24.aif", {Aiff24, 96000, 2, 200, Signal::Pulses}},
        {"sine.au", {Au16, 11025, 1, 400, Signal::Sine}},
        {"sine.flac", {Flac16, 44100, 2, 600, Signal::Sine}},
    };
    for (const auto& seed : handMade) {
        WriteAudioFile((dir / seed.Name).string(), seed.Recipe);
        ++written;
    }
    WriteTruncatedWav((dir / "truncated.wav").string(), 2, 100000, 50);
    WriteNonAudioFile((dir / "not-audio.wav").string());
    written += 2;

    // A RIFF WAVE with a format chunk and no data chunk: a silent sound.
    const unsigned char noData[] = {'R',  'I',  'F', 'F', 28,   0,    0, 0, 'W', 'A', 'V', 'E',
                                    'f',  'm',  't', ' ', 16,   0,    0, 0, 1,   0,   1,   0,
                                    0x44, 0xAC, 0,   0,   0x88, 0x58, 1, 0, 2,   0,   16,  0};
    // The length comes from sizeof because the header is full of zero bytes, which would end a
    // plain C string early. Its fields agree with each other: the RIFF size 28 is 4 for WAVE plus
    // 8 + 16 for the format chunk, and 88200 bytes a second is 44100 frames of 2 bytes.
    WriteText(dir / "no-data-chunk.wav", std::string(reinterpret_cast<const char*>(noData), sizeof noData));
    ++written;

    // The lib- prefix keeps these files from overwriting the hand-made ones above. A sample for
    // which the writer returns a non-empty string is left out of the count and the loop goes on,
    // so the total can differ between systems; the 13 files before it are always counted.
    for (const FormatSample& sample : FormatSamples()) {
        AudioRecipe recipe = RecipeFor(sample, 20);
        if (WriteWithLibrary((dir / ("lib-" + std::string(sample.FileName))).string(), recipe).empty()) ++written;
    }
    return written;
}

// Builds a document in memory and formats it for the well-formed seeds, then adds texts written by
// hand for the shapes that need exact bytes.
int CollectionSeeds(const fs::path& dir)
{
    CWavoriaDoc doc;
    tag_Folder* drums = doc.AddCollection("Drums");
    CAudioDataRecord* kick = CreateRecord("/samples/drums/kick.wav", "kick.wav", *drums);
    kick->Comment = "punchy";
    kick->Color = 0x00FF8800;
    CreateRecord("/samples/drums/snare.wav", "snare.wav", *drums)->Color = -1;
    tag_Folder* pads = doc.AddCollection("Pads und Flächen");
    // Attaches the existing kick record instead of creating another, so one record belongs to two
    // collections when the document is formatted.
    AttachRecord(*pads, *kick);
    CreateRecord("/samples/pads/warm pad.aif", "warm pad.aif", *pads)->Comment = "slow attack";
    doc.AddCollection("");
    WriteText(dir / "written.wavorix", FormatCollections(doc));

    // A separate document, so that none of the collections above end up in the default seed.
    CWavoriaDoc empty;
    empty.OnNewDocument();
    WriteText(dir / "default.wavorix", FormatCollections(empty));

    // Each text breaks one or more expectations: missing end tags, no count, a tag inside a name,
    // a stray end tag. In same-path-twice, collection B announces 0 files but holds one, and the
    // color 99999999999 is beyond a 32-bit integer, whose largest value is 2147483647.
    const struct {
        const char* Name;
        const char* Text;
    } handWritten[] = {
        {"empty.wavorix", ""},
        {"no-end.wavorix", "<collection>\r\n<count>1</count><name>A</name>\r\n<file>\r\n<spn>/a.wav</spn>"},
        {"no-count.wavorix",
         "<collection><name>A</name><file><spn>/a</spn><color>1</color><comment></comment></file>"
         "</collection>"},
        {"tag-in-name.wavorix",
         "<collection><count>1</count><name>x<file>y</name><file><spn>/a</spn><color>2"
         "</color><comment>c</comment></file></collection>"},
        {"same-path-twice.wavorix",
         "<collection><count>2</count><name>A</name><file><spn>/a</spn><color>1</color>"
         "<comment>one</comment></file><file><spn>/a</spn><color>99999999999</color>"
         "<comment>two</comment></file></collection><collection><count>0</count>"
         "<name>B</name><file><spn>/a</spn><color>-7</color><comment>three</comment>"
         "</file></collection>"},
        {"end-in-start.wavorix", "<collection><count>0</count><name>ok</name>e></name></collection>"},
    };
    for (const auto& seed : handWritten) WriteText(dir / seed.Name, seed.Text);
    // The zero byte ends the text for the reader; keep the bytes after it.
    WriteText(dir / "zero-byte.wavorix", std::string("<collection><count>0</count><name>a\0b</name></collection>", 58));
    return 2 + static_cast<int>(std::size(handWritten));
}

}  // namespace

int main(int argc, char** argv)
{
    // Both directories are required; wrong usage exits with 2, a failure while writing with 1.
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s AUDIO_DIR COLLECTION_DIR\n", argv[0]);
        return 2;
    }
    try {
        const fs::path audio = argv[1], collections = argv[2];
        // Must come before the seeds are written, since opening an output file does not create its
        // directory. Existing directories are accepted, so a repeated run rewrites the seeds of
        // the same name and leaves other files in place.
        fs::create_directories(audio);
        fs::create_directories(collections);
        const int sounds = AudioSeeds(audio);
        const int files = CollectionSeeds(collections);
        std::printf("seeds: %d sounds in %s, %d collection files in %s\n", sounds, argv[1], files, argv[2]);
    } catch (const std::exception& e) {
        // Seeds written before the failure stay on disk.
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
