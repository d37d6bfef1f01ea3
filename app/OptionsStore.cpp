#include "app/OptionsStore.h"
#include "extras/PathText.h"

#include <QSettings>

namespace wavoria {

namespace {

constexpr const char* Section = "options";

// Options hold the file system's bytes; the store holds text.
QString ToStored(const std::string& s)
{
    return PathText(s);
}

std::string FromStored(const QVariant& v)
{
    return PathBytes(v.toString());
}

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
    options.FileTypes = FromStored(settings.value("filetypes", QStringLiteral("wav|aif|au|")));
    options.ExtEditor = FromStored(settings.value("ExtEditor", QStringLiteral("TODO")));
    options.PlaybkOnMove = ReadInt(settings, "PlaybkOnMove", 1);
    options.ReopenAtStart = ReadInt(settings, "ReopenAtStart", 1);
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
    settings.endGroup();
    settings.sync();
}

}  // namespace wavoria
