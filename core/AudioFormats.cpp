/*
 * Turns libsndfile format words, rates, channel counts and lengths into short texts, and lists the
 * containers the linked library reads. That list comes from a fixed table of names and endings
 * checked against what the library reports, and is built on first use. FormatName tries the table
 * first, then the list. DescribeAudio joins the separate texts into one line. BitDepth takes its
 * number from the encoding text, so rewording a depth there also changes what AudioFilter matches.
 */
#include "core/AudioFormats.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "core/Rounding.h"

namespace wavoria {

namespace {

struct KnownFormat {
    std::int32_t Major;
    const char* Name;
    std::initializer_list<const char*> Endings;
};

// Our names and endings for the library's containers, those common among
// samples first; this order is the order the endings are offered in.
const KnownFormat KnownFormats[] = {
    {SF_FORMAT_WAV, "WAV", {"wav"}},
    {SF_FORMAT_WAVEX, "WAV", {"wav"}},
    {SF_FORMAT_FLAC, "FLAC", {"flac"}},
    {SF_FORMAT_OGG, "Ogg", {"ogg", "oga", "opus"}},
    {SF_FORMAT_MPEG, "MPEG", {"mp3", "mp2"}},
    {SF_FORMAT_AIFF, "AIFF", {"aif", "aiff", "aifc"}},
    {SF_FORMAT_AU, "AU", {"au", "snd"}},
    {SF_FORMAT_CAF, "CAF", {"caf"}},
    {SF_FORMAT_W64, "W64", {"w64"}},
    {SF_FORMAT_RF64, "RF64", {"rf64"}},
    {SF_FORMAT_SD2, "SD2", {"sd2"}},
    {SF_FORMAT_VOC, "VOC", {"voc"}},
    {SF_FORMAT_SVX, "IFF", {"iff", "svx", "8svx"}},
    {SF_FORMAT_AVR, "AVR", {"avr"}},
    {SF_FORMAT_SDS, "SDS", {"sds"}},
    {SF_FORMAT_XI, "XI", {"xi"}},
    {SF_FORMAT_MPC2K, "MPC 2000", {"snd"}},  // Akai's samples end in .snd, as Sun's do
    {SF_FORMAT_NIST, "NIST Sphere", {"sph"}},
    {SF_FORMAT_IRCAM, "IRCAM", {"sf"}},
    {SF_FORMAT_HTK, "HTK", {"htk"}},
    {SF_FORMAT_MAT4, "MAT4", {"mat"}},
    {SF_FORMAT_MAT5, "MAT5", {"mat"}},
    {SF_FORMAT_PAF, "PAF", {"paf"}},
    {SF_FORMAT_PVF, "PVF", {"pvf"}},
    {SF_FORMAT_WVE, "WVE", {"wve"}},
};

// Expects major already masked, since endianness or encoding bits would match no entry. Null tells
// the caller that the table lacks the container.
const KnownFormat* FindKnown(std::int32_t major)
{
    for (const KnownFormat& k : KnownFormats)
        if (k.Major == major) return &k;
    return nullptr;
}

struct LibraryFormat {
    std::int32_t Format;
    std::string Name;
    std::string Extension;
};

// The null first argument asks the library itself, not an open file. Should the count command
// fail, count stays 0 and the list is empty.
std::vector<LibraryFormat> AskLibrary(int countCommand, int itemCommand)
{
    int count = 0;
    sf_command(nullptr, countCommand, &count, sizeof count);
    std::vector<LibraryFormat> formats;
    for (int i = 0; i < count; ++i) {
        SF_FORMAT_INFO info{};
        // The format field works both ways: it carries the index in, and the command replaces it
        // with the format word.
        info.format = i;
        if (sf_command(nullptr, itemCommand, &info, sizeof info) != 0) continue;
        formats.push_back({info.format, info.name ? info.name : "", info.extension ? info.extension : ""});
    }
    return formats;
}

std::vector<ReadableFormat> MakeReadableFormats()
{
    const std::vector<LibraryFormat> majors = AskLibrary(SFC_GET_FORMAT_MAJOR_COUNT, SFC_GET_FORMAT_MAJOR);
    const std::vector<LibraryFormat> subtypes = AskLibrary(SFC_GET_FORMAT_SUBTYPE_COUNT, SFC_GET_FORMAT_SUBTYPE);
    // Opus is an encoding inside the Ogg container, so support for it shows among the subtypes,
    // not the majors.
    const bool opus = std::any_of(subtypes.begin(), subtypes.end(),
                                  [](const LibraryFormat& s) { return s.Format == SF_FORMAT_OPUS; });
    auto reported = [&](std::int32_t major) {
        return std::any_of(majors.begin(), majors.end(), [&](const LibraryFormat& m) { return m.Format == major; });
    };

    std::vector<ReadableFormat> formats;
    for (const KnownFormat& k : KnownFormats) {
        if (!reported(k.Major)) continue;
        ReadableFormat f{k.Major, k.Name, {}};
        for (const char* ending : k.Endings)
            if (opus || std::string_view(ending) != "opus") f.Endings.emplace_back(ending);
        formats.push_back(std::move(f));
    }
    // A container this table does not know yet: the library's own name and ending.
    for (const LibraryFormat& m : majors) {
        // FindKnown is used here because FormatName can call ReadableFormats, whose static list is
        // still being initialised while this function runs.
        if (m.Format == SF_FORMAT_RAW || FindKnown(m.Format)) continue;
        // Cuts a remark in brackets: "ABC (XYZ)" becomes "ABC". Without " (" find returns npos and
        // substr keeps the whole name.
        ReadableFormat f{m.Format, m.Name.substr(0, m.Name.find(" (")), {}};
        if (!m.Extension.empty()) f.Endings.push_back(m.Extension);
        formats.push_back(std::move(f));
    }
    return formats;
}

}  // namespace

std::string FormatName(std::int32_t format)
{
    // Masking drops the endianness bits, which would make the comparisons below fail. For 0x10002
    // the container is 0x10000 and the encoding 2.
    const std::int32_t major = format & SF_FORMAT_TYPEMASK;
    const std::int32_t subtype = format & SF_FORMAT_SUBMASK;
    if (major == SF_FORMAT_OGG) {
        if (subtype == SF_FORMAT_VORBIS) return "Ogg Vorbis";
        if (subtype == SF_FORMAT_OPUS) return "Opus";
    }
    if (major == SF_FORMAT_MPEG) {
        if (subtype == SF_FORMAT_MPEG_LAYER_I) return "MP1";
        if (subtype == SF_FORMAT_MPEG_LAYER_II) return "MP2";
        if (subtype == SF_FORMAT_MPEG_LAYER_III) return "MP3";
    }
    if (const KnownFormat* k = FindKnown(major)) return k->Name;
    for (const ReadableFormat& f : ReadableFormats())
        if (f.Major == major) return f.Name;
    return {};
}

namespace {

// The sample depth, or the encoding where it says more than a depth would;
// empty for the lossy codecs, whose format name says it all.
std::string EncodingText(std::int32_t format)
{
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_DPCM_8:
            return "8-bit";
        case SF_FORMAT_DWVW_12:
            return "12-bit";
        case SF_FORMAT_PCM_16:
        case SF_FORMAT_DWVW_16:
        case SF_FORMAT_DPCM_16:
        case SF_FORMAT_ALAC_16:
            return "16-bit";
        case SF_FORMAT_ALAC_20:
            return "20-bit";
        case SF_FORMAT_PCM_24:
        case SF_FORMAT_DWVW_24:
        case SF_FORMAT_ALAC_24:
            return "24-bit";
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_ALAC_32:
            return "32-bit";
        case SF_FORMAT_FLOAT:
            return "32-bit float";
        case SF_FORMAT_DOUBLE:
            return "64-bit float";
        case SF_FORMAT_ULAW:
            // The micro sign as UTF-8 bytes. The hyphen ends the hex escape, which a letter from a
            // to f would extend.
            return "\xC2\xB5-law";
        case SF_FORMAT_ALAW:
            return "A-law";
        case SF_FORMAT_IMA_ADPCM:
            return "IMA ADPCM";
        case SF_FORMAT_MS_ADPCM:
            return "MS ADPCM";
        case SF_FORMAT_VOX_ADPCM:
            return "VOX ADPCM";
        case SF_FORMAT_NMS_ADPCM_16:
        case SF_FORMAT_NMS_ADPCM_24:
        case SF_FORMAT_NMS_ADPCM_32:
            return "NMS ADPCM";
        case SF_FORMAT_G721_32:
            return "G.721";
        case SF_FORMAT_G723_24:
        case SF_FORMAT_G723_40:
            return "G.723";
        case SF_FORMAT_GSM610:
            return "GSM 6.10";
        default:
            return {};
    }
}

}  // namespace

std::int32_t BitDepth(std::int32_t format)
{
    // "24-bit", "32-bit float": the number the text starts with.
    const std::string text = EncodingText(format);
    // Texts without a depth, such as "A-law" or "G.721", give 0, so a filter with Bits set leaves
    // such files out.
    if (text.find("-bit") == std::string::npos) return 0;
    // strtol stops at the hyphen: "32-bit float" gives 32.
    return static_cast<std::int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

std::string RateText(std::int32_t rate)
{
    if (rate < 1000) return std::to_string(rate) + " Hz";
    std::string text = std::to_string(rate / 1000);
    // The remainder is padded to three digits before its trailing zeros go: 11025 leaves 25, hence
    // "025" and "11.025 kHz", where a bare "25" would read as 11.25. 44100 leaves "100", cut to
    // "1", hence "44.1 kHz". As rest is not 0, the erase never empties the fraction.
    if (const std::int32_t rest = rate % 1000) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%03d", static_cast<int>(rest));
        std::string fraction = digits;
        fraction.erase(fraction.find_last_not_of('0') + 1);
        text += '.' + fraction;
    }
    return text + " kHz";
}

std::string ChannelsText(std::int32_t channels)
{
    if (channels == 1) return "mono";
    if (channels == 2) return "stereo";
    return std::to_string(channels) + " channels";
}

std::string LengthText(std::int32_t ms)
{
    char text[32];
    // The limit lies 5 ms below a minute because of rounding: 59994 gives 5999 hundredths, "59.99
    // s", while 59995 would round up to 6000 and read "60.00 s". It takes the other branch instead
    // and becomes "1:00".
    if (ms < 59995) {
        const std::int32_t hundredths = RoundHalfAway(ms / 10.0);
        std::snprintf(text, sizeof text, "%d.%02d s", static_cast<int>(hundredths / 100),
                      static_cast<int>(hundredths % 100));
    } else {
        const std::int32_t seconds = RoundHalfAway(ms / 1000.0);
        // 3725 seconds give h 1, m 62 % 60 = 2 and s 5, hence "1:02:05".
        const int h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
        if (h > 0)
            std::snprintf(text, sizeof text, "%d:%02d:%02d", h, m, s);
        else
            std::snprintf(text, sizeof text, "%d:%02d", m, s);
    }
    return text;
}

const std::vector<ReadableFormat>& ReadableFormats()
{
    // A local static is initialised once even when several threads arrive together, and the
    // returned reference stays valid until the program ends.
    static const std::vector<ReadableFormat> formats = MakeReadableFormats();
    return formats;
}

std::vector<std::string> ReadableFileEndings()
{
    // These three lead the result even if the library reports none of their containers. The search
    // below drops repeats, such as the "wav" that WAV and WAVEX share.
    std::vector<std::string> endings = {"wav", "aif", "au"};
    for (const ReadableFormat& f : ReadableFormats())
        for (const std::string& e : f.Endings)
            if (std::find(endings.begin(), endings.end(), e) == endings.end()) endings.push_back(e);
    return endings;
}

std::string DescribeAudio(const AudioInfo& info)
{
    if (info.Format == 0 || info.SampleRate <= 0) return {};
    std::vector<std::string> parts;
    if (std::string name = FormatName(info.Format); !name.empty()) parts.push_back(std::move(name));
    parts.push_back(RateText(info.SampleRate));
    if (info.Channels > 0) parts.push_back(ChannelsText(info.Channels));
    if (std::string encoding = EncodingText(info.Format); !encoding.empty()) parts.push_back(std::move(encoding));
    // A length of 0 still shows, as "0.00 s"; a negative one is left out.
    if (info.LengthMs >= 0) parts.push_back(LengthText(info.LengthMs));
    std::string text;
    for (const std::string& part : parts) {
        // No empty part was added above, so an empty text means this is the first part, which
        // takes no separator.
        if (!text.empty()) text += " \xC2\xB7 ";  // a middle dot between spaces
        text += part;
    }
    return text;
}

}  // namespace wavoria
