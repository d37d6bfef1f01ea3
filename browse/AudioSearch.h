#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "browse/AudioRowsModel.h"
#include "core/AudioFilter.h"
#include "core/AudioRecords.h"
#include "core/NameQuery.h"

namespace wavoria {

class CWavoriaView;

// A name's bytes as the screen shows them, case-folded (QString::toCaseFolded),
// as UTF-8: the Unicode side of NameQuery.
std::string FoldNameText(std::string_view bytes);

// Find by name in the audio list. While the query has words or the filter
// asks something, the list shows the records whose names hold every word and
// whose format facts pass the filter: those of the folder chosen in the
// tree, or (library scope) those of every folder of the last scan, in walk
// order. With neither the list shows the chosen folder, as it does with no
// search at all. The rows are the records themselves, so every gesture on a
// row works as on any other.
//
// The search never keeps a folder to read later: it asks for the chosen one
// when it needs it, so a rescan cannot leave it pointing at a freed folder.
// It compares the names of the scan held together in one index, gathered
// in slices of the event loop from the moment the field takes the focus
// (finished at once when a search needs it earlier) after each scan, and
// kept until the rows are filled by anyone else (a rescan empties them
// first) or the scanned audios change in number (a deletion). Found rows
// share the index's hold on their records.
// While it shows its result the status bar says "n of m audios" (m: the
// audios of the scope); once the query is empty again the status bar gets
// back the text it had, unless something else wrote it meanwhile.
//
// On the GUI thread only.
class AudioSearch : public QObject {
    Q_OBJECT

public:
    struct Sources {
        std::function<const tag_Folder*()> ChosenFolder;  // the tree's selection, or none
        const FolderList* Library = nullptr;              // the folders of the last scan; outlives the search
        std::function<QString()> StatusText;
        std::function<void(const QString&)> SetStatusText;
    };

    // The list outlives the search.
    AudioSearch(CWavoriaView* list, Sources sources, QObject* parent = nullptr);

    // The text of the search field. A change of blanks alone changes nothing.
    void SetQuery(const QString& text);
    // True: every folder of the last scan; false: the chosen folder.
    void SetLibraryScope(bool library);
    bool LibraryScope() const { return library_; }
    // The filter row's choice; it narrows the query's result.
    void SetFilter(const AudioFilter& filter);
    const AudioFilter& Filter() const { return filter_; }
    bool Active() const { return !query_.Empty() || !filter_.Empty(); }
    // The audios of the scope the shown result was taken from.
    int ScopeCount() const { return scopeCount_; }

    // Starts gathering the index of the scanned names in slices of the
    // event loop, unless it is up to date, so that the first keystroke does
    // not wait for it and the window does not freeze meanwhile.
    void PrepareSoon();
    // Makes the index now, unless it is up to date; a gathering under way
    // is finished.
    void Prepare();
    // Whether the index is up to date with the scanned folders.
    bool Prepared() const;
    // How long a slice of gathering keeps the GUI thread (at least a folder
    // is taken per slice).
    void SetGatherSliceForTesting(qint64 ns) { gatherSliceNs_ = ns; }

    // The scanned folders or their audios changed (a check walk, a watched
    // folder): the index of names is made again when next needed, and an
    // active search shows its result anew.
    void LibraryChanged();
    // Format facts of some records were read: an active filter shows its
    // result anew, so that it misses no file whose facts came in.
    void FactsChanged();

    // The tree chose folder (the list's ShowFolder): the rows become the
    // folder's, or its matches while a search in the chosen folder is
    // active. A search of the library keeps its rows.
    void FolderChosen(const tag_Folder& folder);

    // Shows records no query found (the library's duplicates, the sounds
    // like one) in their order, marked (AudioRowsModel::ShowResult), with
    // status in the status bar, until Back, a folder chosen, a query typed
    // or anyone else filling the rows.
    void ShowResult(std::vector<RecordPtr> records, std::unordered_map<const CAudioDataRecord*, AudioRowsModel::Mark> marks,
                    const QString& status);
    bool ShowsResult() const { return result_; }
    // Esc while a result shows: the rows it replaced come back (the query's
    // result, or the chosen folder); false when no result shows.
    bool Back();

private:
    // Every scanned record and its name, in walk order.
    struct NameIndex {
        std::vector<RecordPtr> Records;
        FoldedNames Names{FoldNameText};                                     // record i's is name i
        std::unordered_map<const tag_Folder*, std::pair<int, int>> Folders;  // compared, never read
        std::size_t FolderCount = 0;
        std::size_t RecordCount = 0;
    };

    // The result of the query in the scope, narrowed from the rows shown
    // when they hold a wider query's result in the same scope.
    void Apply(const tag_Folder* folder);
    // Active() changed or may have: the result, or the chosen folder again.
    void Refresh();
    bool Keeps(std::string_view name, const CAudioDataRecord& record) const
    {
        return (query_.Empty() || query_.Matches(name)) && filter_.Matches(record);
    }
    // Keeps, for entry i of the index.
    bool Keeps(std::uint32_t i) const
    {
        return index_->Names.Holds(i, query_) && filter_.Matches(*index_->Records[i]);
    }
    void DropIndex();
    // Gathers into building_ for about budgetNs (all of it when negative);
    // the finished index replaces index_.
    void Gather(qint64 budgetNs);
    void ShowFolderRows(const tag_Folder* folder);
    void ShowCounts();
    // The status bar says text; RestoreStatus gives back what it said before.
    void ShowStatus(const QString& text);
    void RestoreStatus();
    const tag_Folder* ChosenFolder() const { return sources_.ChosenFolder ? sources_.ChosenFolder() : nullptr; }

    CWavoriaView* list_;
    Sources sources_;
    NameQuery query_;
    AudioFilter filter_;
    bool library_ = false;
    int scopeCount_ = 0;
    // What the rows show while they hold this search's own result. Folder is
    // only compared, never read: Valid drops as soon as anyone else fills
    // the rows (a rescan empties them first).
    struct Shown {
        bool Valid = false;
        bool Library = false;
        const tag_Folder* Folder = nullptr;
        NameQuery Query;
        AudioFilter Filter;
        std::uint64_t Index = 0;           // the generation of the index they came from
        std::vector<std::uint32_t> Found;  // their entries in that index
    } shown_;
    std::shared_ptr<const NameIndex> index_;
    // The index being gathered: first each folder's name bytes are counted
    // (so the buffer is sized once; only names that fold longer grow it),
    // then the names are folded in; nextFolder_ is the folder the next slice
    // starts with.
    std::shared_ptr<NameIndex> building_;
    bool counting_ = false;
    std::size_t nameBytes_ = 0;
    std::size_t nextFolder_ = 0;
    QTimer gatherSlices_;
    qint64 gatherSliceNs_ = 8'000'000;
    std::uint64_t indexGeneration_ = 0;
    bool filling_ = false;  // the rows are being filled by this search
    bool result_ = false;   // the rows hold ShowResult's records
    QString statusBefore_;  // the status text the counts replaced
    QString statusShown_;   // the counts last shown, empty when none are
};

}  // namespace wavoria
