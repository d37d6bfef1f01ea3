#pragma once

#include <QColor>
#include <QCursor>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "browse/AudioListServices.h"
#include "browse/AudioRowsModel.h"
#include "browse/ReportList.h"
#include "core/AudioRecords.h"
#include "core/WavoriaDoc.h"
#include "extras/Editor.h"
#include "resources/CommandTable.h"

class QMenu;

namespace wavoria {

class CWavoriaPlayback;
class WavePictures;

// The middle pane: one row per audio record of the folder chosen in the tree
// (an AudioRowsModel; each row holds its record).
class CWavoriaView : public CReportList {
    Q_OBJECT

public:
    // pictures makes the rows' waveform pictures and must outlive the list;
    // without it the Wave cells keep saying that they are being calculated.
    explicit CWavoriaView(WavePictures* pictures = nullptr, QWidget* parent = nullptr);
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

    // Name 2a, Wave 200 and Comment 3a pixels, a = (client width - 200) / 5.
    void SetColumnWidths();

    // Opens the comment editor over the row's comment cell.
    void EditComment(int row);
    CEditor& CommentEditor() { return commentEditor_; }

    // The context menu's commands, on RightClickRow or the selection, each
    // with its enabling rule.
    const CommandTable& MenuCommands() const { return menuCommands_; }
    void RunListCommand(int command) { menuCommands_.Run(command); }
    QMenu* PopupMenu() const { return popupMenu_; }

    // The records of the dragged rows, in their order.
    std::vector<CAudioDataRecord*> DraggedRecords() const;

    // Drag of audios towards a collection; read by the collection lists.
    std::vector<int> DraggedRows;
    int DragActive = 0;
    int PressedRow = -1;
    int RightClickRow = -1;
    int HasFocus = 0;
    int EmptyClickSeen = 0;
    QColor BackColor{238, 238, 238};
    QCursor NormalCursor;
    QCursor DragCursor;
    QCursor DropCursor;
    QCursor CurrentCursor;

signals:
    // The "+" key of the main block: the selected audios are to go to the
    // selected collection.
    void AddToCollectionRequested();

protected:
    // The columns follow the list's own width, which the splitter settles
    // only after the frame's resize.
    void resizeEvent(QResizeEvent* event) override;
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

    AudioRowsModel* rows_;  // owned by the list (Qt parent)
    WavePictures* pictures_;
    AudioListServices services_;
    CommandTable menuCommands_;
    QMenu* popupMenu_ = nullptr;  // built from menuCommands_
    // Pictures finishing within this many milliseconds share one repaint.
    static constexpr int PictureRepaintMs = 16;
    QTimer pictureRepaint_;
    CEditor commentEditor_;
    std::unique_ptr<CWavoriaPlayback> player_;
    std::function<bool(const tag_Folder&)> folderFilter_;
    CWavoriaDoc::ChangeListeners::Subscription docChanges_;  // last: cancelled first
};

}  // namespace wavoria
