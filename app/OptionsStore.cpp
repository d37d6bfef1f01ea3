/*
 * Moves the user's options between an Options struct and a per-user INI file. Both directions work
 * in one settings group and must use the same key strings and encodings, so a new option needs a
 * line in each. Reading tolerates missing or malformed entries and limits several values, while
 * writing stores the struct as it stands.
 */
#include "app/OptionsStore.h"
#include "extras/PathText.h"

#include <algorithm>
#include <QSettings>

namespace wavoria {

namespace {

constexpr const char* Section = "options";

// Options hold the file system's bytes; the store holds text.
QString ToStored(const std::string& s)
{
    return PathText(s);
}

// Paired with ToStored: text written by one is read by the other, so both conversions have to
// change together.
std::string FromStored(const QVariant& v)
{
    return PathBytes(v.toString());
}

// The fallback serves twice: value() returns it when the key is missing, and the ok flag brings it
// back when the stored text is no integer, so "abc" under AudioMs gives 5000 instead of 0.
std::int32_t ReadInt(QSettings& settings, const char* key, std::int32_t fallback)
{
    bool ok = false;
    const int value = settings.value(key, fallback).toInt(&ok);
    return ok ? value : fallback;
}

}  // namespace

std::unique_ptr<QSettings> OpenUserSettings()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("V.E.L.D."),
                                       QStringLiteral("Wavoria"));
}

void LoadOptions(Options& options, QSettings& settings)
{
    settings.beginGroup(Section);
    options.PlaybkOnClick = ReadInt(settings, "PlaybkOnClick", 1);
    options.Audio1Path = ReadInt(settings, "Audio1Path", 0);
    options.AudioMs = ReadInt(settings, "AudioMs", 5000);
    options.ItemHeight = ReadInt(settings, "ItemHeight", 40);
    // Only a missing key brings the default here; an entry stored as empty text stays empty.
    options.FileTypes = FromStored(settings.value("filetypes", QStringLiteral("wav|aif|au|")));
    options.ExtEditor = FromStored(settings.value("ExtEditor", QStringLiteral("TODO")));
    options.PlaybkOnMove = ReadInt(settings, "PlaybkOnMove", 1);
    options.ReopenAtStart = ReadInt(settings, "ReopenAtStart", 1);
    // One bit per fact column, counted from the width array: three columns would give (1 << 3) - 1
    // = 7, so a stored 12 is cut to 4 and bits without a column are dropped.
    constexpr std::uint32_t everyFact = (1u << std::tuple_size_v<decltype(Options::FactColumnWidths)>) - 1;
    options.FactColumns = static_cast<std::uint32_t>(ReadInt(settings, "FactColumns", 0)) & everyFact;
    const QStringList widths = settings.value("FactColumnWidths").toString().split(QLatin1Char(','));
    // Walks the array rather than the stored list, so a short list leaves zeros and surplus
    // entries are ignored; "80,abc,10000" gives 80, 0, 0.
    for (std::size_t i = 0; i < options.FactColumnWidths.size(); ++i) {
        const int w = i < static_cast<std::size_t>(widths.size()) ? widths[static_cast<qsizetype>(i)].toInt() : 0;
        options.FactColumnWidths[i] = w > 0 && w < 10000 ? w : 0;
    }
    options.SortByHeader = ReadInt(settings, "SortByHeader", 1);
    options.OutputDevice = FromStored(settings.value("OutputDevice", QString()));
    options.PreviewLevelDb = std::clamp(ReadInt(settings, "PreviewLevelDb", 0), Options::MinPreviewLevelDb,
                                        Options::MaxPreviewLevelDb);
    options.MatchLoudness = ReadInt(settings, "MatchLoudness", 0);
    options.LoopPreview = ReadInt(settings, "LoopPreview", 0);
    options.PlayWholeFile = ReadInt(settings, "PlayWholeFile", 0);
    options.SampleView = ReadInt(settings, "SampleView", 1);
    options.SampleViewHeight = std::max(0, ReadInt(settings, "SampleViewHeight", 0));
    settings.endGroup();
}

void SaveOptions(const Options& options, QSettings& settings)
{
    settings.beginGroup(Section);
    settings.setValue("PlaybkOnClick", options.PlaybkOnClick);
    settings.setValue("Audio1Path", options.Audio1Path);
    settings.setValue("AudioMs", options.AudioMs);
    settings.setValue("ItemHeight", options.ItemHeight);
    settings.setValue("filetypes", ToStored(options.FileTypes));
    settings.setValue("ExtEditor", ToStored(options.ExtEditor));
    settings.setValue("PlaybkOnMove", options.PlaybkOnMove);
    settings.setValue("ReopenAtStart", options.ReopenAtStart);
    settings.setValue("FactColumns", static_cast<int>(options.FactColumns));
    QStringList widths;
    for (std::int32_t w : options.FactColumnWidths) widths << QString::number(w);
    settings.setValue("FactColumnWidths", widths.join(QLatin1Char(',')));
    settings.setValue("SortByHeader", options.SortByHeader);
    settings.setValue("OutputDevice", ToStored(options.OutputDevice));
    settings.setValue("PreviewLevelDb", options.PreviewLevelDb);
    settings.setValue("MatchLoudness", options.MatchLoudness);
    settings.setValue("LoopPreview", options.LoopPreview);
    settings.setValue("PlayWholeFile", options.PlayWholeFile);
    settings.setValue("SampleView", options.SampleView);
    settings.setValue("SampleViewHeight", options.SampleViewHeight);
    settings.endGroup();
    // Writes the file now instead of leaving it to the event loop or the destructor of settings.
    settings.sync();
}

}  // namespace wavoria
