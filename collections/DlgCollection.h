#pragma once

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "collections/CollectionServices.h"
#include "core/AudioRecords.h"
#include "core/WavoriaDoc.h"
#include "extras/Editor.h"
#include "resources/CommandTable.h"

class QMenu;
class QMenuBar;
class QObject;
class QPainter;
class QWidget;

namespace wavoria {

class CWavoriaPlayback;
class CWavoriaView;

// The collection window: a modeless, resizable window of one collection's
// audios. The collections list owns the one object for the whole run; the
// window exists only while a collection is shown and is made anew (at its
// stored place) each time one is opened.
class CDlgCollection {
public:
    // owner: the collections list; the window stays above it and closes with it.
    CDlgCollection(const CollectionServices& services, QWidget* owner);
    ~CDlgCollection();
    CDlgCollection(const CDlgCollection&) = delete;
    CDlgCollection& operator=(const CDlgCollection&) = delete;

    // The collection shown; kept after the window closes, forgotten when
    // the document lets it go.
    tag_Folder* ShownCollection() const { return shown_; }
    void SetShownCollection(tag_Folder* collection) { shown_ = collection; }

    // Makes the window anew at its stored place and shows it, filled with
    // the shown collection and titled with its name. A window already there
    // is destroyed first.
    void Create();
    bool HasWindow() const;
    QWidget* Window() const;
    // Stores the window's place and destroys it; the object stays.
    void DestroyWindow();
    // With a window and a collection: the rows become the collection's
    // records, the title its name. Otherwise nothing.
    void FillList();

    // The application's event filter hands these over, in the window's
    // coordinates: presses and releases inside the window, moves inside its
    // list, never while the properties dialog is open.
    void OnLButtonDown(QPoint point);
    void OnMouseMove(Qt::MouseButtons buttons, QPoint point);
    void OnLButtonUp(QPoint point);

    // --- besides the interface the collections list uses ---

    static constexpr const char* PlacementSection = " DlgColl";
    // Where a window edge goes on a screen of screenSize pixels for a stored
    // ratio text (screen size / edge), the window being extent pixels long
    // that way: centred for no, a zero or an unusable ratio, its far edge
    // on the screen's edge when the ratio would put it off the screen.
    static int RestoredEdge(const std::string& ratio, int screenSize, int extent);
    // The ratio text stored for an edge: "%f" of screen size / edge, "0"
    // for an edge at or left of (above) the screen's start.
    static std::string SavedRatio(int screenSize, int edge);
    void RestorePlacement();
    void SavePlacement();

    // The context menu's and the "Edit" menu's commands, with their
    // enabling rules.
    void RunCommand(int command) { menuCommands_.Run(command); }
    void RemoveSelectedAudios();

    // The window's list, its player and its comment editor: while the window exists.
    CWavoriaView* List() const { return list_; }
    CWavoriaPlayback* Player() const;
    CEditor& CommentEditor() const;
    QMenu* PopupMenu() const { return popupMenu_; }
    QMenu* EditMenu() const { return editMenu_; }

    // A row move (window coordinates): the dragged rows' picture, and where
    // it stands before the 30-pixel shift right.
    const QImage& DragPicture() const { return dragPicture_; }
    QRect DragRect() const { return dragRect_; }
    // True from a press on a row (moving the rows may follow) to the release.
    bool RowPressed() const { return pressed_; }
    // The rows being moved, ascending; none while no row move runs.
    const std::vector<int>& DraggedRows() const { return draggedRows_; }

private:
    friend class CollectionWindowEvents;

    // Refills for the shown collection's changes, closes when it is gone.
    void OnDocumentChange(const DocumentChange& change);
    void AddMenuCommands();
    void BuildWindow();
    void WindowGone();
    void UpdateEditMenu();
    void EndEditing();
    void StopPlayback();
    void RepaintAudioList();
    void BuildDragPicture();
    // The dragged rows left every window of the program: their files go on
    // as a standard file drag to other programs.
    void DragOut();
    void DrawDragPicture(QPainter& painter);
    QRect ListRect() const;    // the list in window coordinates
    QRect HeaderRect() const;  // the list's header in window coordinates
    QPoint ListToWindow(QPoint p) const;
    QPoint WindowToList(QPoint p) const;
    void PaintDraggedRow(QPainter& p, int row, QPoint shift);

    // The options of the services, or the defaults without them.
    const Options& Settings() const;

    CollectionServices services_;
    QPointer<QWidget> owner_;
    QPointer<QWidget> window_;
    tag_Folder* shown_ = nullptr;
    CWavoriaView* list_ = nullptr;  // child of window_
    QMenuBar* menuBar_ = nullptr;   // child of window_
    QMenu* editMenu_ = nullptr;     // child of window_
    QMenu* popupMenu_ = nullptr;    // child of window_
    std::unique_ptr<QObject> events_;
    CommandTable menuCommands_;  // outlives the window's menus
    // A row move: pressed on a row (window coordinates), the rows taken along.
    bool pressed_ = false;
    QPoint pressPoint_;
    QRect dragRect_;
    QImage dragPicture_;
    std::vector<int> draggedRows_;
    CWavoriaDoc::ChangeListeners::Subscription docChanges_;  // last: cancelled first
};

}  // namespace wavoria
