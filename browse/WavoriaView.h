#pragma once

#include <QColor>
#include <QTimer>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

#include "browse/AudioDrag.h"
#include "browse/AudioListServices.h"
#include "browse/AudioRowsModel.h"
#include "browse/ReportList.h"
#include "core/AudioRecords.h"
#include "core/WavoriaDoc.h"
#include "extras/Editor.h"
#include "resources/CommandTable.h"

class QMenu;
class QPainter;

namespace wavoria {

class CTagsDialog;
class CWavoriaPlayback;
class WavePictures;

// A list of audios: one row per audio record (an AudioRowsModel; each row
// holds its record), the Name, Wave and Comment cells painted by the row
// painters. The same list serves the middle pane of the main window and the
// collection window; what differs is set by its place:
//
// - in the main window (Place::Browser) it shows the folder chosen in the
//   tree, its rows are dragged onto the collections (AudioDrag) and out to
//   other programs, its context menu holds the commands on one file, the
//   first press on empty space only takes the focus, and selected rows show
//   the unfocused colour while it has no focus;
// - in the collection window (Place::Collection) it shows one collection on
//   the collections' background, its selected rows always in the focused
//   colour; the window owns the row moves, the drags out and the menus, and
//   Esc, Space and the main block's minus stop at the list.
//
// In both, a click on a selected row plays it (not in the Comment column),
// Space plays the selection in turn and Esc stops, a double click on a
// Comment cell opens the comment editor, and every edit of the document
// shows at once.
class CWavoriaView : public CReportList {
    Q_OBJECT

public:
    enum class Place { Browser, Collection };

    // pictures makes the rows' waveform pictures and must outlive the list;
    // without it the Wave cells keep saying that they are being calculated.
    explicit CWavoriaView(WavePictures* pictures = nullptr, QWidget* parent = nullptr, Place place = Place::Browser);
    ~CWavoriaView() override;

    // The program's services, once they exist; without them the gestures
    // that need them do nothing and nothing plays. The list then shows the
    // comment and colour edits of the document as they are made.
    void SetServices(const AudioListServices& services);
    CWavoriaPlayback* Player() const { return player_.get(); }

    AudioRowsModel* AudioRows() const { return rows_; }
    // The folder's records as the rows, with one model reset; with a folder
    // filter set, the filter is asked first.
    void ShowFolder(const tag_Folder& folder)
    {
        if (!folderFilter_ || !folderFilter_(folder)) rows_->ShowFolder(folder);
    }
    // What a chosen folder goes to first (a search of the list); true when
    // it filled the rows itself.
    void SetFolderFilter(std::function<bool(const tag_Folder&)> filter) { folderFilter_ = std::move(filter); }
    // Deletes the first row showing the record; false when none does.
    bool RemoveRecordRow(const CAudioDataRecord* record) { return rows_->RemoveRecord(record); }
    CAudioDataRecord* RecordAt(int row) const { return RecordOf(model()->index(row, 0)); }

    // Name 2a, Wave 200 and Comment 3a pixels, a = (client width - 200 -
    // the shown fact columns' widths) / 5.
    void SetColumnWidths();
    // Shows the fact columns the options choose, at their widths.
    void ApplyColumnChoice();
    // A click on a column header, with the options' SortByHeader on: sorts
    // by the column, again reversed, a third time in the order given.
    void HeaderClicked(int column);

    // Opens the comment editor over the row's comment cell.
    void EditComment(int row);
    // Marks the selected rows' files as favourites, or takes the mark off
    // when every one has it ("*", the context menu).
    void ToggleFavourite();
    // Opens the tags editor on the selected rows' files (Ctrl+T, the context
    // menu); none without a selection.
    CTagsDialog* EditTags();
    CEditor& CommentEditor() { return commentEditor_; }

    // The context menu: by default the commands on one file, each with its
    // enabling rule, on the row under the last right click or the selection.
    void RunListCommand(int command) { menuCommands_.Run(command); }
    QMenu* PopupMenu() const { return popupMenu_; }
    // Another place's menu instead (the collection window's); not owned.
    void SetPopupMenu(QMenu* menu) { popupMenu_ = menu; }
    // The row under the last right click, or -1.
    int RightClickRow() const { return rightClickRow_; }
    void SetRightClickRow(int row) { rightClickRow_ = row; }

    // The drag of this list's audios towards the collections.
    AudioDrag& Drag() { return drag_; }
    const AudioDrag& Drag() const { return drag_; }
    // True while the list has the keyboard focus (its selected rows show the focused colour).
    bool ShowsFocus() const { return hasFocus_; }
    // The background of unselected rows.
    QColor BackColor() const { return backColor_; }

    // Esc, Space and the main block's plus and minus, wherever in the
    // list's window they were pressed; true when the key ends here.
    bool PlaybackKey(int key, Qt::KeyboardModifiers modifiers);

    // Whatever this paints comes after the rows (the picture of rows being
    // moved in the collection window).
    void SetOverlay(std::function<void(QPainter&)> overlay) { overlay_ = std::move(overlay); }

signals:
    // The "+" key of the main block: the selected audios are to go to the
    // selected collection.
    void AddToCollectionRequested();
    // The "-" key of the main block: the selected audios are to leave the
    // collection shown.
    void RemoveRequested();
    // The user dragged a fact column (0: Length) to width pixels.
    void FactColumnResized(int fact, int width);

protected:
    // The columns follow the list's own width, which the splitter settles
    // only after the frame's resize.
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void AddMenuCommands();
    void OnClicked(const QModelIndex& index);
    void ShowContainingDirectory();
    void StopPlayback();
    // The dragged audios left every window of the program: they go on as a
    // standard file drag to other programs.
    void DragOut();
    void ShowSortIndicator();
    void RememberSelection();
    void RestoreSelection();
    // How much of a file a picture is made from (the AudioMs option).
    int PictureLimitMs() const;
    // Asks for the kept pictures of the rows from the first in view on, so
    // that a folder seen before shows them as it is paged through.
    void ReadAheadPictures();
    // Repaints the picture cells in view whose record has neither picture nor job.
    void RepaintWaitingPictureCells();

    const Place place_;
    AudioRowsModel* rows_;  // owned by the list (Qt parent)
    WavePictures* pictures_;
    AudioListServices services_;
    QColor backColor_;
    CommandTable menuCommands_;
    QMenu* popupMenu_ = nullptr;  // the list's own, built from menuCommands_, or another place's
    int rightClickRow_ = -1;
    bool hasFocus_ = false;
    bool emptyClickSeen_ = false;  // the focus-taking first press on empty space happened
    bool settingWidths_ = false;   // the list itself sets column widths: no user resize
    AudioDrag drag_;
    std::function<void(QPainter&)> overlay_;
    // Pictures finishing within this many milliseconds share one repaint.
    static constexpr int PictureRepaintMs = 16;
    QTimer pictureRepaint_;
    std::uint64_t refusalsSeen_ = 0;  // WavePictures::FullRefusals at the last repaint of waiting cells
    CEditor commentEditor_;
    std::unique_ptr<CWavoriaPlayback> player_;
    std::function<bool(const tag_Folder&)> folderFilter_;
    // The records selected, and the current one, while the rows are refilled:
    // only compared, never read (the rows hold their records meanwhile).
    std::unordered_set<const CAudioDataRecord*> keptSelection_;
    const CAudioDataRecord* keptCurrent_ = nullptr;
    CWavoriaDoc::ChangeListeners::Subscription docChanges_;  // last: cancelled first
};

}  // namespace wavoria
