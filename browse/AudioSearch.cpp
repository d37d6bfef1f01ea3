#include "browse/AudioSearch.h"

#include <QFile>
#include <algorithm>
#include <vector>

#include "browse/WavoriaView.h"

namespace wavoria {

std::string FoldNameText(std::string_view bytes)
{
    const QByteArray raw(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return QFile::decodeName(raw).toCaseFolded().toUtf8().toStdString();
}

AudioSearch::AudioSearch(CWavoriaView* list, Sources sources, QObject* parent)
    : QObject(parent), list_(list), sources_(std::move(sources))
{
    AudioRowsModel* rows = list_->AudioRows();
    // Rows filled by anyone else no longer hold a result to narrow.
    auto foreign = [this] {
        if (!filling_) shown_.Valid = false;
    };
    connect(rows, &QAbstractItemModel::modelAboutToBeReset, this, foreign);
    connect(rows, &QAbstractItemModel::rowsAboutToBeInserted, this, foreign);
    connect(rows, &QAbstractItemModel::rowsAboutToBeMoved, this, foreign);
    // A row removed (its file deleted) left its folder as well: what is left
    // is still the result, of one audio less.
    connect(rows, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
        if (filling_ || !shown_.Valid || !Active()) return;
        scopeCount_ = std::max(0, scopeCount_ - (last - first + 1));
        ShowCounts();
    });
}

void AudioSearch::SetQuery(const QString& text)
{
    NameQuery query(text.toStdString(), FoldNameText);
    if (query.Words() == query_.Words()) return;
    query_ = std::move(query);
    if (Active()) {
        Apply(ChosenFolder());
    } else {
        ShowFolderRows(ChosenFolder());
        RestoreStatus();
    }
}

void AudioSearch::SetLibraryScope(bool library)
{
    if (library == library_) return;
    library_ = library;
    if (Active()) Apply(ChosenFolder());
}

void AudioSearch::FolderChosen(const tag_Folder& folder)
{
    if (!Active()) {
        ShowFolderRows(&folder);
        return;
    }
    if (library_ && shown_.Valid && shown_.Library) return;
    Apply(&folder);
}

void AudioSearch::ShowFolderRows(const tag_Folder* folder)
{
    AudioRowsModel* rows = list_->AudioRows();
    filling_ = true;
    if (folder)
        rows->ShowFolder(*folder);
    else
        rows->Clear();
    filling_ = false;
    // The whole folder is the result of no words: a first word narrows it.
    shown_ = Shown{folder != nullptr, false, folder, NameQuery()};
    scopeCount_ = folder ? static_cast<int>(folder->Records.size()) : 0;
}

void AudioSearch::Apply(const tag_Folder* folder)
{
    AudioRowsModel* rows = list_->AudioRows();
    const bool narrow = shown_.Valid && shown_.Library == library_ && (library_ || shown_.Folder == folder) &&
                        query_.Narrows(shown_.Query);
    std::vector<RecordPtr> found;
    auto take = [&](const RecordPtr& record) {
        if (record && query_.Matches(record->Name)) found.push_back(record);
    };
    if (narrow) {
        for (int row = 0, n = rows->rowCount(); row < n; ++row) take(rows->ItemAt(row));
    } else {
        scopeCount_ = 0;
        if (library_ && sources_.Library) {
            for (const auto& f : *sources_.Library) {
                scopeCount_ += static_cast<int>(f->Records.size());
                for (const RecordPtr& record : f->Records) take(record);
            }
        } else if (!library_ && folder) {
            scopeCount_ = static_cast<int>(folder->Records.size());
            for (const RecordPtr& record : folder->Records) take(record);
        }
    }
    filling_ = true;
    rows->ShowRecords(std::move(found), library_);
    filling_ = false;
    shown_ = Shown{true, library_, library_ ? nullptr : folder, query_};
    ShowCounts();
}

void AudioSearch::ShowCounts()
{
    if (!sources_.SetStatusText) return;
    const QString text = QStringLiteral("%1 of %2 audios").arg(list_->AudioRows()->rowCount()).arg(scopeCount_);
    const QString now = sources_.StatusText ? sources_.StatusText() : QString();
    if (statusShown_.isEmpty() || now != statusShown_) statusBefore_ = now;
    statusShown_ = text;
    sources_.SetStatusText(text);
}

void AudioSearch::RestoreStatus()
{
    if (!statusShown_.isEmpty() && sources_.SetStatusText && sources_.StatusText &&
        sources_.StatusText() == statusShown_)
        sources_.SetStatusText(statusBefore_);
    statusShown_.clear();
}

}  // namespace wavoria
