#pragma once

#include <QColor>
#include <QCursor>
#include <QTimer>
#include <memory>
#include <vector>

#include "browse/ReportList.h"
#include "collections/Editor.h"
#include "core/AudioRecords.h"

class QMenu;

namespace wavoria {

class CWavoriaPlayback;
class IAudioListHost;
class IPlaybackHost;
class WavePictures;

// The middle pane: one row per audio record of the folder chosen in the tree.
// Rows point at records held by the frame's folders; the frame empties the
// list before it releases them.
class CWavoriaView : public CReportList {
    Q_OBJECT

public:
    // pictures makes the rows' waveform pictures and must outlive the list;
    // without it the Wave cells keep saying that they are being calculated.
    explicit CWavoriaView(WavePictures* pictures = nullptr, QWidget* parent = nullptr);
    ~CWavoriaView() override;

    // The main window, once it exists; without one the gestures that need
    // it do nothing and nothing plays.
    void SetHost(IAudioListHost* host, IPlaybackHost* playbackHost);
    CWavoriaPlayback* Player() const { return player_.get(); }

    void AddRecordRow(CAudioDataRecord* record);
    // Rows for every record of the folder, with one model reset.
    void AddRecordRows(const tag_Folder& folder);
    // Deletes the first row showing the record; false when none does.
    bool RemoveRecordRow(const CAudioDataRecord* record);
    CAudioDataRecord* RecordAt(int row) const { return static_cast<CAudioDataRecord*>(RowData(row)); }

    // Name 2a, Wave 200 and Comment 3a pixels, a = (client width - 200) / 5.
    void SetColumnWidths();

    // Opens the comment editor over the row's comment cell.
    void EditComment(int row);
    CEditor& CommentEditor() { return commentEditor_; }

    // The context menu's commands, on RightClickRow or the selection.
    void RunListCommand(int command);
    QMenu* PopupMenu() const { return popupMenu_; }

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
    void OnClicked(const QModelIndex& index);
    void ShowContainingDirectory();
    void StopPlayback();
    void EndCommentEdit();

    WavePictures* pictures_;
    IAudioListHost* host_ = nullptr;
    QMenu* popupMenu_ = nullptr;
    // Pictures finishing within this many milliseconds share one repaint.
    static constexpr int PictureRepaintMs = 16;
    QTimer pictureRepaint_;
    CEditor commentEditor_;
    std::unique_ptr<CWavoriaPlayback> player_;
};

}  // namespace wavoria
