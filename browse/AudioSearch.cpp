/*
 * Turns a query, a filter and a scope into the rows of the audio list. While a search is active, a
 * change leads to Apply, which has Gather finish the name index, picks the matching entries and
 * hands their records to the rows model; otherwise ShowFolderRows fills the rows. shown_ remembers
 * the last result and the index generation it came from, so that a narrower query can recheck that
 * result alone. The search's own fills are bracketed by filling_, because the model's signals
 * would otherwise pass for someone else's fill and drop the index.
 */
#include "browse/AudioSearch.h"

#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <tuple>
#include <vector>

#include "browse/WavoriaView.h"

namespace wavoria {

std::string FoldNameText(std::string_view bytes)
{
    // The length is passed along because a string_view need not end in a zero byte. Query words
    // and indexed names both go through this folding, so "KICK" finds "Kick.wav".
    const QByteArray raw(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return QFile::decodeName(raw).toCaseFolded().toUtf8().toStdString();
}

AudioSearch::AudioSearch(CWavoriaView* list, Sources sources, QObject* parent)
    : QObject(parent), list_(list), sources_(std::move(sources))
{
    gatherSlices_.setSingleShot(true);
    gatherSlices_.setInterval(0);  // the next slice after what waits in the event loop
    connect(&gatherSlices_, &QTimer::timeout, this, [this] { Gather(gatherSliceNs_); });

    AudioRowsModel* rows = list_->AudioRows();
    // Rows filled by anyone else: a rescan empties them before the folders
    // go, and the index lets go of the records with them.
    auto foreign = [this] {
        // The search's own fills raise the same signals; without this test Apply would drop the
        // index it is reading from.
        if (filling_) return;
        shown_.Valid = false;
        result_ = false;
        DropIndex();
    };
    connect(rows, &QAbstractItemModel::modelAboutToBeReset, this, foreign);
    connect(rows, &QAbstractItemModel::rowsAboutToBeInserted, this, foreign);
    connect(rows, &QAbstractItemModel::rowsAboutToBeMoved, this, foreign);
    // A row removed (its file deleted) left its folder as well: the result
    // keeps the other rows, of one audio less.
    connect(rows, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
        if (filling_) return;
        // Read before Valid is cleared, since the counts are rewritten only if the rows were a
        // search result; a folder listing or ShowResult's rows keep their status text.
        const bool showing = shown_.Valid && Active();
        shown_.Valid = false;
        DropIndex();
        if (!showing) return;
        // Both ends are included: rows 4 to 6 take 3 off the scope.
        scopeCount_ = std::max(0, scopeCount_ - (last - first + 1));
        ShowCounts();
    });
}

void AudioSearch::SetQuery(const QString& text)
{
    NameQuery query(text.toStdString(), FoldNameText);
    // The split words are compared, not the text, so an unchanged query neither searches again nor
    // replaces rows put up by ShowResult.
    if (query.Words() == query_.Words()) return;
    query_ = std::move(query);
    Refresh();
}

void AudioSearch::SetFilter(const AudioFilter& filter)
{
    if (filter == filter_) return;
    filter_ = filter;
    Refresh();
}

void AudioSearch::Refresh()
{
    result_ = false;
    if (Active()) {
        Apply(ChosenFolder());
    } else {
        ShowFolderRows(ChosenFolder());
        RestoreStatus();
    }
}

void AudioSearch::FactsChanged()
{
    // A query alone looks only at names, which new facts cannot change.
    if (filter_.Empty()) return;
    // Narrowing rechecks only entries already found and would miss a record that passes the filter
    // just now, so the whole scope has to be searched.
    shown_.Valid = false;
    Apply(ChosenFolder());
}

void AudioSearch::SetLibraryScope(bool library)
{
    if (library == library_) return;
    library_ = library;
    if (Active()) Apply(ChosenFolder());
}

void AudioSearch::LibraryChanged()
{
    DropIndex();
    shown_.Valid = false;
    if (Active()) Apply(ChosenFolder());
}

void AudioSearch::ShowResult(std::vector<RecordPtr> records,
                             std::unordered_map<const CAudioDataRecord*, AudioRowsModel::Mark> marks, const QString& status)
{
    // Keeping the index through this fill spares Back a new gathering.
    filling_ = true;
    list_->AudioRows()->ShowResult(std::move(records), std::move(marks));
    filling_ = false;
    shown_.Valid = false;
    result_ = true;
    ShowStatus(status);
}

bool AudioSearch::Back()
{
    if (!result_) return false;
    result_ = false;
    Refresh();
    return true;
}

void AudioSearch::FolderChosen(const tag_Folder& folder)
{
    result_ = false;
    if (!Active()) {
        ShowFolderRows(&folder);
        return;
    }
    // The library's rows do not depend on the chosen folder. After ShowResult Valid is false, so
    // the search runs again and brings its rows back.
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
    shown_.Valid = false;
    scopeCount_ = folder ? static_cast<int>(folder->Records.size()) : 0;
}

void AudioSearch::DropIndex()
{
    // Rows already shown keep the old index alive through their own shares; this gives up only the
    // search's share and any gathering under way.
    index_.reset();
    building_.reset();
    gatherSlices_.stop();
}

bool AudioSearch::Prepared() const
{
    const FolderList* library = sources_.Library;
    if (!library) return true;
    // Only totals are compared. A change that leaves both totals equal, such as one file replaced
    // by another, must drop the index through LibraryChanged or the row signals.
    if (!index_ || index_->FolderCount != library->size()) return false;
    std::size_t records = 0;
    for (const auto& f : *library) records += f->Records.size();
    return index_->RecordCount == records;
}

void AudioSearch::PrepareSoon()
{
    // A gathering under way has its timer armed already and goes on by itself.
    if (building_ || Prepared()) return;
    Gather(gatherSliceNs_);
}

void AudioSearch::Prepare()
{
    if (!building_ && Prepared()) return;
    Gather(-1);
}

void AudioSearch::Gather(qint64 budgetNs)
{
    const FolderList* library = sources_.Library;
    if (!library) return;
    // A folder came or went since the gathering began: it begins again.
    if (building_ && building_->FolderCount != library->size()) building_.reset();
    if (!building_) {
        building_ = std::make_shared<NameIndex>();
        building_->FolderCount = library->size();
        for (const auto& f : *library) building_->RecordCount += f->Records.size();
        building_->Records.reserve(building_->RecordCount);
        counting_ = true;
        nameBytes_ = 0;
        nextFolder_ = 0;
    }
    QElapsedTimer clock;
    clock.start();
    NameIndex& index = *building_;
    const std::size_t folders = library->size();
    // Without folders the loop never runs, so the counting pass has to be ended here or the timer
    // would be armed again and again.
    if (folders == 0) counting_ = false;
    // At least a folder per slice.
    for (bool first = true; nextFolder_ < folders && (first || budgetNs < 0 || clock.nsecsElapsed() < budgetNs);
         first = false) {
        const tag_Folder& f = *(*library)[nextFolder_++];
        // The folders are walked twice, first to add up name bytes, then to fill the index. With
        // three folders and a slice that lasts for just one, that takes six slices.
        if (counting_) {
            for (const RecordPtr& record : f.Records) nameBytes_ += record->Name.size();
            if (nextFolder_ == folders) {
                index.Names.Reserve(index.RecordCount, nameBytes_);
                counting_ = false;
                nextFolder_ = 0;
            }
            continue;
        }
        const int from = static_cast<int>(index.Records.size());
        for (const RecordPtr& record : f.Records) {
            index.Names.Append(record->Name);
            index.Records.push_back(record);
        }
        // A half-open range: folders of 3 and 2 records get (0, 3) and (3, 5).
        index.Folders.emplace(&f, std::make_pair(from, static_cast<int>(index.Records.size())));
    }
    if (counting_ || nextFolder_ < folders) {
        gatherSlices_.start();
        return;
    }
    // Prepare may finish while a slice is still waiting; its timeout would start another
    // gathering.
    gatherSlices_.stop();
    // What was gathered: a folder that gained or lost records after its turn
    // leaves the index out of date, and the next search gathers anew.
    index.RecordCount = index.Records.size();
    // The new generation keeps Apply from using entry numbers in shown_.Found that belong to an
    // earlier index.
    index_ = std::move(building_);
    ++indexGeneration_;
}

void AudioSearch::Apply(const tag_Folder* folder)
{
    AudioRowsModel* rows = list_->AudioRows();
    Prepare();
    std::vector<RecordPtr> found;
    // This branch also ensures that Folders.at below finds its key.
    if (!library_ && folder && (!index_ || !index_->Folders.count(folder))) {
        // A folder the scan does not hold: searched as it is.
        for (const RecordPtr& record : folder->Records)
            if (Keeps(record->Name, *record)) found.push_back(record);
        scopeCount_ = static_cast<int>(folder->Records.size());
        filling_ = true;
        rows->ShowRecords(std::move(found), false);
        filling_ = false;
        // These rows have no entry numbers, so the next query cannot narrow them.
        shown_.Valid = false;
        ShowCounts();
        return;
    }

    // The scope's entries of the index: all of them, or the folder's.
    int from = 0, to = 0;
    if (index_ && library_) {
        to = static_cast<int>(index_->Records.size());
    } else if (index_ && folder) {
        std::tie(from, to) = index_->Folders.at(folder);
    }
    // Looking through all the names at once costs a quarter of asking each
    // shown row again: a wide result is not worth narrowing.
    const bool narrow = shown_.Valid && shown_.Index == indexGeneration_ && shown_.Library == library_ &&
                        (library_ || shown_.Folder == folder) && shown_.Filter == filter_ &&
                        query_.Narrows(shown_.Query) && shown_.Found.size() * 4 < static_cast<std::size_t>(to - from);
    std::vector<std::uint32_t> hits;
    // In a scope of 1000 entries, 249 earlier hits are rechecked one by one, while 250 lead to a
    // search of the whole range. Both ways yield entry numbers of the current index.
    if (narrow) {
        for (std::uint32_t i : shown_.Found)
            if (Keeps(i)) hits.push_back(i);
    } else if (index_) {
        hits = index_->Names.Find(query_, static_cast<std::size_t>(from), static_cast<std::size_t>(to));
        // The filter runs after the names, so it reads only the records whose names matched.
        if (!filter_.Empty())
            hits.erase(std::remove_if(hits.begin(), hits.end(),
                                      [this](std::uint32_t i) { return !filter_.Matches(*index_->Records[i]); }),
                       hits.end());
    }
    // Each row holds its record through the index, which holds them all: one
    // shared count to raise per row instead of one per record.
    found.reserve(hits.size());
    // The pointer shares ownership of the index but points at the record, so one remaining row
    // keeps the whole index alive.
    for (std::uint32_t i : hits) found.emplace_back(index_, index_->Records[i].get());
    scopeCount_ = to - from;
    filling_ = true;
    rows->ShowRecords(std::move(found), library_);
    filling_ = false;
    shown_.Valid = index_ != nullptr;
    shown_.Library = library_;
    // Null in library scope, where the folder plays no part in narrowing.
    shown_.Folder = library_ ? nullptr : folder;
    shown_.Query = query_;
    shown_.Filter = filter_;
    shown_.Index = indexGeneration_;
    // Moved last, after the rows were built from the hits.
    shown_.Found = std::move(hits);
    ShowCounts();
}

void AudioSearch::ShowCounts()
{
    ShowStatus(QStringLiteral("%1 of %2 audios").arg(list_->AudioRows()->rowCount()).arg(scopeCount_));
}

void AudioSearch::ShowStatus(const QString& text)
{
    if (!sources_.SetStatusText) return;
    const QString now = sources_.StatusText ? sources_.StatusText() : QString();
    // If the bar says "Ready", then "9 of 20 audios", then "4 of 20 audios", "Ready" stays saved,
    // because the second call recognises its own text. A text written by others in between is
    // saved instead.
    if (statusShown_.isEmpty() || now != statusShown_) statusBefore_ = now;
    statusShown_ = text;
    sources_.SetStatusText(text);
}

void AudioSearch::RestoreStatus()
{
    // The old text returns only if the bar still holds the search's own; a newer message stays.
    if (!statusShown_.isEmpty() && sources_.SetStatusText && sources_.StatusText &&
        sources_.StatusText() == statusShown_)
        sources_.SetStatusText(statusBefore_);
    statusShown_.clear();
}

}  // namespace wavoria
