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

class CCollectionView;
class CWavoriaPlayback;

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

    // The collection shown; kept after the window closes.
    tag_Folder* ShownCollection = nullptr;

    // Makes the window anew at its stored place and shows it, filled with
    // ShownCollection and titled with its name. A window already there is
    // destroyed first.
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
    const CommandTable& MenuCommands() const { return menuCommands_; }
    void RunCommand(int command) { menuCommands_.Run(command); }
    void RemoveSelectedAudios();
    void StartCommentEdit(int row);

    CCollectionView* List() const { return list_; }
    CWavoriaPlayback* Player() const { return player_.get(); }
    QMenu* PopupMenu() const { return popupMenu_; }
    QMenu* EditMenu() const { return editMenu_; }
    CEditor& CommentEditor() { return commentEditor_; }

    // Drag state (window coordinates); DragPicture is the dragged rows'
    // picture, DragRect where it stands before the 30-pixel shift right.
    int Pressed = 0;
    QPoint PressPoint;
    QRect DragRect;
    QImage DragPicture;
    std::vector<int> DraggedRows;
    int RightClickRow = -1;

private:
    friend class CollectionWindowEvents;

    // Refills for the shown collection's changes, closes when it is gone.
    void OnDocumentChange(const DocumentChange& change);
    void AddMenuCommands();
    void BuildWindow();
    void WindowGone();
    void UpdateEditMenu();
    void OnClicked(int row, int column);
    void EndEditing();
    void StopPlayback();
    void RepaintAudioList();
    bool OnListKey(int key, Qt::KeyboardModifiers modifiers);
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
    CCollectionView* list_ = nullptr;  // child of window_
    QMenuBar* menuBar_ = nullptr;      // child of window_
    QMenu* editMenu_ = nullptr;        // child of window_
    QMenu* popupMenu_ = nullptr;       // child of window_
    std::unique_ptr<QObject> events_;
    CommandTable menuCommands_;  // outlives the window's menus
    CEditor commentEditor_;
    std::unique_ptr<CWavoriaPlayback> player_;
    CWavoriaDoc::ChangeListeners::Subscription docChanges_;  // last: cancelled first
};

}  // namespace wavoria
