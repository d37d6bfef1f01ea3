/*
 * Keeps a bounded list of distinct, non-empty paths and carries it to and from one settings
 * section. Add, Remove and Load work on memory alone, so a change lasts only once Save is called.
 * ToStored chooses text or bytes for each path, and FromStored tells them apart by the value's
 * type.
 */
#include "app/RecentPaths.h"

#include <QSettings>
#include <algorithm>

namespace wavoria {

namespace {

QVariant ToStored(const std::string& path)
{
    const QByteArray bytes = QByteArray::fromStdString(path);
    // A byte such as 0xFF decodes to the replacement character and encodes back as three other
    // bytes, so the comparison fails and the raw bytes are stored.
    const QString text = QString::fromUtf8(bytes);
    // Readable text where it says the same; the bytes themselves otherwise.
    if (text.toUtf8() == bytes) return text;
    return bytes;
}

std::string FromStored(const QVariant& value)
{
    if (value.typeId() == QMetaType::QByteArray) return value.toByteArray().toStdString();
    return value.toString().toUtf8().toStdString();
}

}  // namespace

void RecentPaths::Add(const std::string& path)
{
    if (path.empty()) return;
    // Removing first prevents a repeat: with capacity 3, adding b to a, b, c gives b, a, c, and
    // adding d to a, b, c gives d, a, b.
    Remove(path);
    paths_.insert(paths_.begin(), path);
    if (paths_.size() > capacity_) paths_.resize(capacity_);
}

void RecentPaths::Remove(const std::string& path)
{
    paths_.erase(std::remove(paths_.begin(), paths_.end(), path), paths_.end());
}

void RecentPaths::Load(QSettings& settings)
{
    paths_.clear();
    settings.beginGroup(QString::fromStdString(section_));
    for (std::size_t i = 1; i <= capacity_; ++i) {
        const QVariant value = settings.value(QString::number(i));
        // A gap is skipped, not taken as the end: keys 1 and 3 load as two neighbouring entries.
        if (!value.isValid()) continue;
        const std::string path = FromStored(value);
        if (!path.empty() && std::find(paths_.begin(), paths_.end(), path) == paths_.end()) paths_.push_back(path);
    }
    settings.endGroup();
}

void RecentPaths::Save(QSettings& settings) const
{
    settings.beginGroup(QString::fromStdString(section_));
    // Without this, a list that shrank from five to four would leave key 5 behind for Load to
    // bring back.
    settings.remove(QString());  // the whole section
    for (std::size_t i = 0; i < paths_.size(); ++i) settings.setValue(QString::number(i + 1), ToStored(paths_[i]));
    settings.endGroup();
}

}  // namespace wavoria
