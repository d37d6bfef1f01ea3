/*
 * Runs the window that lists one collection's audios, from building its widgets to tearing them
 * down. An event filter turns Qt events of the window, its list and the list's viewport into calls
 * on CDlgCollection, which holds the state of a row move and the menu commands. Edits go to the
 * document or the services, and the rows follow through OnDocumentChange. The object outlives its
 * windows: list_, window_ and the menu pointers are null between them, so handlers that can run
 * then test them first. WindowGone is the common end for closing and destroying and has to run
 * while the widgets still exist.
 */
#include "collections/DlgCollection.h"

#include <QApplication>
#include <QCursor>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "browse/FileDrag.h"
#include "browse/ListHelpers.h"
#include "browse/WavoriaPlayback.h"
#include "browse/WavoriaView.h"
#include "extras/DialogUnits.h"
#include "resources/CommandIds.h"
#include "resources/MenuBuilder.h"
#include "resources/Pictures.h"

namespace wavoria {

// Routes the window's and its list's events to the collection window: keys
// pressed outside the list to the list's playback keys, the list's focus
// coming back, mouse presses, moves and releases of its rows to the row
// moves, the close box to the window's end.
class CollectionWindowEvents : public QObject {
public:
    explicit CollectionWindowEvents(CDlgCollection& dlg) : dlg_(dlg) {}

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Returns true when the event is used up; false lets the list handle it as well.
    bool ViewportEvent(QEvent* event);

    // The dialog owns this filter through events_, so the reference holds for as long as the
    // filter lives.
    CDlgCollection& dlg_;
};

bool CollectionWindowEvents::eventFilter(QObject* watched, QEvent* event)
{
    CWavoriaView* list = dlg_.list_;
    // list_ is null once WindowGone has run, so events sent while the widgets are torn down pass
    // through untouched.
    if (!list) return false;
    if (watched == dlg_.window_ && event->type() == QEvent::Close) {
        // Runs before Qt acts on the close, while the list and the window's place can still be
        // read. Returning false lets the close go on.
        dlg_.WindowGone();  // the window deletes itself once closed
        return false;
    }
    // Keys pressed elsewhere in the window play and stop as in the list.
    if (watched == dlg_.window_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The result tells Qt whether the key was used; an unused key goes on to the window's
        // normal handling.
        return list->PlaybackKey(key->key(), key->modifiers());
    }
    if (watched == list && event->type() == QEvent::FocusIn) {
        // With the cursor over a row the comment editor is left alone; focus that arrives with the
        // cursor off the rows ends the edit. RowAt takes viewport coordinates, hence the mapping.
        if (list->RowAt(list->viewport()->mapFromGlobal(QCursor::pos())) == -1) {
            dlg_.EndEditing();
            dlg_.RepaintAudioList();
        }
        return false;
    }
    if (watched == list->viewport()) return ViewportEvent(event);
    return false;
}

bool CollectionWindowEvents::ViewportEvent(QEvent* event)
{
    CWavoriaView* list = dlg_.list_;
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) return false;
            const QPoint at = mouse->position().toPoint();
            // The row move works in window coordinates, while the event and RowAt use the
            // viewport's. False is returned below, so the list still does its own selection for
            // the same press.
            dlg_.OnLButtonDown(dlg_.ListToWindow(at));
            if (list->RowAt(at) == -1) {
                dlg_.StopPlayback();
                dlg_.EndEditing();
                dlg_.RepaintAudioList();
            }
            return false;
        }
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (!(mouse->buttons() & Qt::LeftButton)) return false;
            // Rows are moved, not selected, by a move with the button held;
            // also by the move that hands them to a standard file drag.
            const bool pressed = dlg_.pressed_;
            dlg_.OnMouseMove(mouse->buttons(), dlg_.ListToWindow(mouse->position().toPoint()));
            return pressed;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) return false;
            // Read before OnLButtonUp, which may clear draggedRows_; list_ is tested after it in
            // case the window went away meanwhile. A plain click, with no rows dragged, is left
            // wholly to the list.
            const bool rowDrag = !dlg_.draggedRows_.empty();
            dlg_.OnLButtonUp(dlg_.ListToWindow(mouse->position().toPoint()));
            if (!rowDrag || !dlg_.list_) return false;
            // The list ends its press, but a release over a selected row
            // would select that row alone: the moved rows stay selected.
            std::vector<int> moved;
            GetSelectedRows(*list, moved);
            // QWidget's event() is protected while QObject's is public, hence the cast. A direct
            // call goes past installed event filters, so this function is not entered again.
            static_cast<QObject*>(list->viewport())->event(event);
            // Each row is selected over its full width, columns 0 to last, and ClearAndSelect
            // drops whatever selection stood before. Returning true keeps Qt from delivering the
            // release a second time.
            QItemSelection selection;
            const int last = list->model()->columnCount() - 1;
            for (int row : moved) selection.select(list->model()->index(row, 0), list->model()->index(row, last));
            list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
            return true;
        }
        case QEvent::MouseButtonDblClick: {
            // The list opens the comment editor on a Comment cell. The second
            // press of a double click arrives as this event alone: rows are
            // dragged from it as from any press, except from the comment
            // being edited.
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QModelIndex index = list->indexAt(mouse->position().toPoint());
            // Off the rows the index is invalid and the press is still passed on; only a cell of
            // CommentColumn holds it back.
            if (mouse->button() == Qt::LeftButton && !(index.isValid() && index.column() == AudioRowsModel::CommentColumn))
                dlg_.OnLButtonDown(dlg_.ListToWindow(mouse->position().toPoint()));
            return false;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            // Files of other programs, or a region of the sample view, join
            // the collection shown.
            auto* drop = static_cast<QDropEvent*>(event);
            const std::vector<std::string> paths = DroppedFilePaths(*drop->mimeData());
            // True is returned whether the files are refused or taken, so the list's own drag
            // handling never sees the event and cannot overrule the answer.
            if (paths.empty() || !dlg_.shown_ || !dlg_.services_.Collections) {
                drop->ignore();
                return true;
            }
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            // Enter and move events are only answered; the files are added once, on the drop.
            if (event->type() == QEvent::Drop) dlg_.services_.Collections->AddFilesToCollection(dlg_.shown_, paths);
            return true;
        }
        default:
            return false;
    }
}

// The commands are added once here and not for each window, because the table outlives the windows
// and BuildWindow makes new menus on it. Without a document there is no subscription, and the rows
// are filled only by direct calls.
CDlgCollection::CDlgCollection(const CollectionServices& services, QWidget* owner)
    : services_(services), owner_(owner), events_(std::make_unique<CollectionWindowEvents>(*this))
{
    AddMenuCommands();
    if (services_.Audios.Document)
        docChanges_ = services_.Audios.Document->Changes().Subscribe(
            [this](const DocumentChange& change) { OnDocumentChange(change); });
}

const Options& CDlgCollection::Settings() const
{
    // Static because a reference is returned, so the defaults must outlive the call.
    static const Options defaults;
    return services_.Audios.Settings ? *services_.Audios.Settings : defaults;
}

// Record, favourite and tag changes are passed to the rows whichever collection they concern; a
// changed membership or name matters only for the shown one.
void CDlgCollection::OnDocumentChange(const DocumentChange& change)
{
    using Kind = DocumentChange::Kind;
    switch (change.What) {
        case Kind::Record:
            if (list_) list_->AudioRows()->RecordChanged(*change.Record);
            break;
        case Kind::Favourites:
            if (list_) list_->AudioRows()->RowsChanged();
            break;
        case Kind::Tags:
            if (list_) list_->AudioRows()->FactsChanged();
            break;
        case Kind::Members:
        case Kind::CollectionRenamed:
            if (change.Collection == shown_) FillList();
            break;
        case Kind::CollectionRemoved:
        case Kind::CollectionsReplaced: {
            // The shown collection may be gone: the window forgets it (it
            // must not be followed any more) and closes.
            const auto& all = services_.Audios.Document->Collections;
            // After a replacement shown_ may point at a freed folder, so it is only compared with
            // the addresses of the present collections and never read through.
            const bool kept = change.What == Kind::CollectionRemoved
                                  ? change.Collection != shown_
                                  : std::any_of(all.begin(), all.end(),
                                                [this](const auto& c) { return c.get() == shown_; });
            if (shown_ && !kept) {
                // Cleared before the window is destroyed: WindowGone writes to shown_->IsShown and
                // would otherwise touch a folder that may be gone.
                shown_ = nullptr;
                DestroyWindow();
            }
            break;
        }
        case Kind::CollectionAdded:
            break;
    }
}

// The window goes first, while the event filter, services and command table it uses still exist.
// If the owner has already deleted it, window_ is null and nothing is left to do.
CDlgCollection::~CDlgCollection()
{
    DestroyWindow();
}

CWavoriaPlayback* CDlgCollection::Player() const
{
    return list_ ? list_->Player() : nullptr;
}

CEditor& CDlgCollection::CommentEditor() const
{
    // Not tested for null, unlike in Player: call this only while the window exists.
    return list_->CommentEditor();
}

bool CDlgCollection::HasWindow() const
{
    return window_ != nullptr;
}

QWidget* CDlgCollection::Window() const
{
    return window_;
}

void CDlgCollection::Create()
{
    DestroyWindow();
    BuildWindow();
    // The platform window first, so the frame is known when it is placed.
    window_->winId();
    RestorePlacement();
    window_->show();
    // Last, because FillList does nothing until window_ and list_ are set.
    FillList();
}

void CDlgCollection::BuildWindow()
{
    auto* window = new QWidget(owner_, Qt::Window);
    window->setObjectName(QStringLiteral("DlgCollection"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Dlg Collection"));
    window->setWindowIcon(LoadIcon(kIconFolderOpen));
    // A QPointer, so it becomes null by itself when Qt or the owner deletes the window.
    window_ = window;

    menuBar_ = new QMenuBar(window);
    // Both menus share one command table, so a command's handler and enabling rule are the same in
    // the menu bar and in the context menu.
    editMenu_ = BuildPopupMenu(CollectionWindowMenu(), window, menuCommands_);
    menuBar_->addMenu(editMenu_);
    popupMenu_ = BuildPopupMenu(CollectionWindowPopupMenu(), window, menuCommands_);

    list_ = new CWavoriaView(services_.Pictures, window, CWavoriaView::Place::Collection);
    list_->viewport()->setAcceptDrops(true);
    list_->SetServices(services_.Audios);
    list_->SetRowHeight(Settings().ItemHeight);
    list_->SetOverlay([this](QPainter& painter) { DrawDragPicture(painter); });
    list_->SetPopupMenu(popupMenu_);
    // list_ is the context object of these connections, so they end with it and no handler runs
    // for an earlier window's list.
    QObject::connect(list_, &CWavoriaView::RemoveRequested, list_, [this] { RemoveSelectedAudios(); });
    QObject::connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, list_,
                     [this] { UpdateEditMenu(); });
    // A model reset drops the selection without a selectionChanged signal, so it needs its own
    // connection. The rule for dumping also depends on the row count.
    QObject::connect(list_->model(), &QAbstractItemModel::modelReset, list_, [this] { UpdateEditMenu(); });

    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar_);
    layout->addWidget(list_);
    const QSize client = DialogUnitsToPixels(448, 225);
    // The menu bar lies inside the window's own area, so its height is added. If the units gave
    // 700 by 400 pixels and the bar were 22 high, the window would be 700 by 422 and the list
    // would keep its 400.
    window->resize(client.width(), client.height() + menuBar_->sizeHint().height());

    // One filter serves three objects: the window for close and keys, the list for focus, and the
    // viewport for mouse and drag events, which Qt sends there.
    window->installEventFilter(events_.get());
    list_->installEventFilter(events_.get());
    list_->viewport()->installEventFilter(events_.get());

    UpdateEditMenu();
}

void CDlgCollection::DestroyWindow()
{
    // Kept in a local because WindowGone sets window_ to null. After a close by the user window_
    // is already null, so the deletion is left to Qt and does not happen twice.
    QWidget* window = window_;
    if (!window) return;
    WindowGone();
    delete window;
}

void CDlgCollection::WindowGone()
{
    if (!window_) return;
    // The place is read while window_ is still set. The edit and the playback are ended next,
    // while the list that holds the editor and player still exists.
    SavePlacement();
    if (list_) {
        list_->CommentEditor().EndEdit();
        if (list_->Player()) list_->Player()->StopPlayback();
    }
    // The collections list picks its open or closed folder icon by this flag, so it is cleared
    // before the owner repaints. shown_ itself stays set.
    if (shown_) shown_->IsShown = 0;
    if (owner_) owner_->repaint();
    list_ = nullptr;
    menuBar_ = nullptr;
    editMenu_ = nullptr;
    popupMenu_ = nullptr;
    window_ = nullptr;
    // A row move cut short by the window's end must not carry over into the next window.
    pressed_ = false;
    draggedRows_.clear();
    dragRect_ = {};
    dragPicture_ = {};
}

void CDlgCollection::FillList()
{
    // Neither pointer implies the other: a collection can be set before the window exists and
    // stays set after it closes.
    if (!window_ || !list_ || !shown_) return;
    list_->AudioRows()->ShowFolder(*shown_);
    window_->setWindowTitle(QString::fromStdString(shown_->Name));
}

void CDlgCollection::UpdateEditMenu()
{
    // Also between showings: the menu bar's entries show their state.
    if (editMenu_ && list_) UpdateMenuEntries(*editMenu_, menuCommands_);
}

void CDlgCollection::StopPlayback()
{
    if (list_ && list_->Player()) list_->Player()->StopPlayback();
}

void CDlgCollection::EndEditing()
{
    if (list_) list_->CommentEditor().EndEdit();
}

void CDlgCollection::RepaintAudioList()
{
    if (CWavoriaView* audio = services_.AudioList) audio->viewport()->repaint();
}

void CDlgCollection::RemoveSelectedAudios()
{
    // Playback stops even when it turns out that nothing is selected.
    StopPlayback();
    if (!list_) return;
    std::vector<int> rows;
    if (GetSelectedRows(*list_, rows) == 0) {
        if (services_.Audios.Boxes) services_.Audios.Boxes->Show("no selection", MessageButtons::Ok);
        return;
    }
    if (shown_ && services_.Audios.Document) {
        // The rows hold their records, so each stays valid while detached.
        std::vector<CAudioDataRecord*> records;
        // Row numbers become records before anything is removed. Removing a row shifts those below
        // it, so the remaining numbers would then mean other records.
        for (int row : rows)
            if (CAudioDataRecord* record = list_->RecordAt(row)) records.push_back(record);
        services_.Audios.Document->RemoveFromCollection(*shown_, records);  // the rows follow
    }
}

// The handlers look up list_ when they run, since each window has a new list. The files pointer is
// copied once here, so a later change in services_ would not reach them.
void CDlgCollection::AddMenuCommands()
{
    // The row under the last right click, or none.
    auto clicked = [this] {
        return list_ && list_->RightClickRow() != -1 ? list_->RecordAt(list_->RightClickRow()) : nullptr;
    };
    IAudioFileActions* files = services_.Audios.Files;
    auto remove = [this] {
        if (list_) RemoveSelectedAudios();
    };
    // This entry is enabled only with a selection. CollRemove below has no such rule, so it can
    // run with nothing selected and then ends in the "no selection" message.
    menuCommands_.Add({cmd::RemoveSelectedAudios}, remove,
                      [this] { return list_ && GetFirstSelectedRow(*list_) != -1; });
    menuCommands_.Add({cmd::CollRemove}, remove);
    menuCommands_.Add({cmd::CollSetColor}, [this, files] {
        std::vector<int> rows;
        if (!list_ || GetSelectedRows(*list_, rows) == 0) return;
        const std::int32_t color = files ? files->PickColor() : -1;
        // -1 means no colour, also when there is no file service, and leaves the records as they
        // are. list_ is tested again because the window may have gone while the colour was being
        // picked.
        if (color == -1 || !list_ || !services_.Audios.Document) return;
        for (int row : rows)
            if (CAudioDataRecord* r = list_->RecordAt(row)) services_.Audios.Document->SetColor(*r, color);
        list_->viewport()->repaint();
        // The audio list may show the same records, so it is repainted along with this one.
        RepaintAudioList();
    });
    menuCommands_.Add({cmd::CollEnterComment}, [this] {
        // Works on the row last right-clicked, not on the selection, as do the commands below that
        // use clicked.
        if (list_ && list_->RightClickRow() != -1) list_->EditComment(list_->RightClickRow());
    });
    menuCommands_.Add({cmd::CollProperties}, [clicked, files] {
        if (CAudioDataRecord* record = clicked(); record && files) files->ShowProperties(record);
    });
    menuCommands_.Add(
        {cmd::DumpCollectionToDisk},
        [this] {
            if (list_ && shown_ && services_.Collections)
                services_.Collections->DumpCollection(shown_);
        },
        [this] { return list_ && list_->RowCount() > 0; });
    menuCommands_.Add({cmd::CollOpenInExternEditor}, [clicked, files] {
        if (CAudioDataRecord* record = clicked(); record && files) files->OpenInExternalEditor(record->Path);
    });
    menuCommands_.Add({cmd::DeleteFromDisk}, [clicked, files] {
        if (CAudioDataRecord* record = clicked(); record && files) files->DeleteRecordFromDisk(record);
    });
    menuCommands_.Add({cmd::FindSimilar}, [this, clicked] {
        if (CAudioDataRecord* record = clicked(); record && services_.Audios.Likeness)
            services_.Audios.Likeness->FindSimilar(*record);
    });
}

}  // namespace wavoria
