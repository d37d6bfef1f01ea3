#pragma once

#include <QColor>
#include <memory>
#include <vector>

#include "browse/ReportList.h"
#include "collections/CollectionRowsModel.h"
#include "collections/CollectionServices.h"
#include "core/WavoriaDoc.h"
#include "resources/CommandTable.h"

class QMenu;

namespace wavoria {

class CDlgCollection;

// The right pane: one row per collection of the document, "Name (count)"
// beside a folder that is open for the collection the collection window
// shows. Rows are moved by dragging (on screen only), audios dragged from
// the audio list are dropped onto a row, a double-click opens the row's
// collection in the one collection window, which this list owns.
class CWndCollections : public CReportList {
    Q_OBJECT

public:
    static constexpr const char* HeaderText = "List of Collections | double click to view content";
    static constexpr int RowHeight = 40;

    // Without services (tests of the rows alone) the gestures that need
    // them do nothing. The collection window gets the same services.
    explicit CWndCollections(const CollectionServices& services = {}, QWidget* parent = nullptr);
    ~CWndCollections() override;

    // Every row anew, one per collection of the document, in its order;
    // from then on the rows follow the document's changes: a new collection
    // is appended, a removed one (or a file read) fills the rows anew, which
    // also undoes the on-screen row moves; names and counts repaint.
    void ShowCollections(CWavoriaDoc& doc);
    // The rows anew from the document shown.
    void FillCollections();
    tag_Folder* CollectionAt(int row) const { return rows_->CollectionAt(row); }
    // The first selected collection, or none.
    tag_Folder* SelectedCollection() const;

    // Shows the row's collection in a new collection window; -1 (or a row
    // without a collection) only closes the window.
    void ShowCollection(int row);
    // Prompts for the selected collection's new name; "no sel" without one.
    void RenameCollection();
    // Adds the audio list's dragged audios that the collection does not hold
    // yet, in their order.
    void AddDraggedAudios(tag_Folder* collection);
    // New members of collection: its window shows them, another one closes.
    void CollectionGrew(const tag_Folder* collection);
    CDlgCollection& CollectionWindow() { return *collectionWindow_; }

    // An audio drag from the audio list over this list, at a point of the
    // viewport: the hover selects the row under it (the drop cursor) or
    // deselects (the drag cursor); the drop adds the audios to the selected
    // row's collection and ends the drag.
    void AudioDragMoveAt(QPoint point);
    void AudioDropAt(QPoint point);

    // The context menus' commands.
    void RunListCommand(int command) { menuCommands_.Run(command); }
    QMenu* RowMenu() const { return rowMenu_; }
    QMenu* SpaceMenu() const { return spaceMenu_; }

    // The background of unselected rows.
    QColor BackColor() const { return QColor(218, 251, 254); }
    // True while the list has the keyboard focus (its selected row shows the focused colour).
    bool ShowsFocus() const { return hasFocus_; }
    // The collection rows being moved; none while no row move runs.
    const std::vector<int>& DraggedRows() const { return draggedRows_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Files of other programs, or a region of the sample view, dropped on a
    // collection's row join that collection.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool AudioDragActive() const;
    void RepaintNow() { viewport()->repaint(); }

    void OnDocumentChange(const DocumentChange& change);
    void AddMenuCommands();

    CollectionRowsModel* rows_;  // owned by the list (Qt parent)
    CollectionServices services_;
    CWavoriaDoc* doc_ = nullptr;  // the document shown; outlives the list
    bool hasFocus_ = false;
    bool emptyClickSeen_ = false;  // the first press on empty space only closes the window
    std::vector<int> draggedRows_;  // collection rows being moved
    CommandTable menuCommands_;  // before the menus built from it
    QMenu* rowMenu_ = nullptr;
    QMenu* spaceMenu_ = nullptr;
    std::unique_ptr<CDlgCollection> collectionWindow_;
    CWavoriaDoc::ChangeListeners::Subscription docChanges_;  // last: cancelled first
};

}  // namespace wavoria
