/*
 * Shows the document's collections as a one-column list and opens, renames and fills them. Rows
 * hold plain pointers to folders the document owns, so OnDocumentChange refills them when
 * collections are removed or replaced. Mouse handling serves two kinds of drag: a row of this list
 * being moved, kept in draggedRows_, and audios dragged over from the audio list, whose state
 * lives in that list's Drag object. The selection doubles as the drop target for audios and as the
 * subject of the row menu, so the handlers set it before those actions run. At most one collection
 * is open in the single CDlgCollection at a time.
 */
#include "collections/WndCollections.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cstdint>

#include "browse/FileDrag.h"
#include "browse/ListHelpers.h"
#include "browse/RowPainters.h"
#include "browse/WavoriaView.h"
#include "collections/DlgCollection.h"
#include "resources/CommandIds.h"
#include "resources/MenuBuilder.h"
#include "resources/Pictures.h"

namespace wavoria {

namespace {

constexpr int OpenFolderIcon = 317;
constexpr int ClosedFolderIcon = 319;

// One collection row: the folder icon (open while the collection window
// shows it), then "Name (count)" with its lower edge on the row's middle.
class CollectionRowDelegate : public QStyledItemDelegate {
public:
    // The list becomes the delegate's parent and so frees it; list_ cannot dangle while the
    // delegate is in use.
    explicit CollectionRowDelegate(CWndCollections* list) : QStyledItemDelegate(list), list_(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const tag_Folder* collection = index.data(CollectionRole).value<tag_Folder*>();
        const QRect row = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        painter->fillRect(row, selected ? SelectionColor(list_->ShowsFocus()) : list_->BackColor());
        const int size = list_->style()->pixelMetric(QStyle::PM_LargeIconSize);
        const QPixmap icon =
            LoadIcon(collection && collection->IsShown ? OpenFolderIcon : ClosedFolderIcon).pixmap(size, size);
        // A missing icon still takes up its nominal size, so the text starts at the same place.
        const int w = icon.isNull() ? size : icon.width();
        const int h = icon.isNull() ? size : icon.height();
        painter->drawPixmap(row.left(), row.top() + row.height() / 2 - h / 2, icon);
        if (collection) {
            const int cy = painter->fontMetrics().height();
            // With a row from 100 and 40 high, a font height of 16 and an ascent of 13, y is 104
            // and the baseline 117; the text then fills 104 to 120, and 120 is the middle. A null
            // collection gets background and icon but no text.
            const int y = row.top() + row.height() / 2 - cy;
            painter->drawText(QPoint(row.left() + w + 10, y + painter->fontMetrics().ascent()),
                              QString::fromStdString(CollectionRowText(*collection)));
        }
        // The mark is one bit of the row's state, so it is masked out. The line is drawn last to
        // lie on top of the icon and text.
        if (index.data(RowStateRole).value<quint32>() & DropMark) DrawDropLine(*painter, row);
        painter->restore();
    }

private:
    CWndCollections* list_;
};

}  // namespace

CWndCollections::CWndCollections(const CollectionServices& services, QWidget* parent)
    : CReportList(new CollectionRowsModel(QString::fromLatin1(HeaderText)), parent), services_(services)
{
    // The cast is valid because the base class was given a CollectionRowsModel just above.
    rows_ = static_cast<CollectionRowsModel*>(Rows());
    setObjectName(QStringLiteral("CollectionsList"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new CollectionRowDelegate(this));
    SetRowHeight(RowHeight);
    verticalHeader()->setDefaultSectionSize(RowHeight);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // As wide as the header text in the list's own font, taken as a 16-bit
    // value, and no narrower than the header needs to show that text whole
    // (its own margins come on top of the text here).
    const int width = std::max(fontMetrics().horizontalAdvance(QString::fromLatin1(HeaderText)),
                               horizontalHeader()->sectionSizeHint(0));
    setColumnWidth(0, static_cast<std::int16_t>(width));
    // The menus are built on the command table, so it is filled before them.
    AddMenuCommands();
    rowMenu_ = BuildPopupMenu(CollectionRowMenu(), this, menuCommands_);
    spaceMenu_ = BuildPopupMenu(CollectionSpaceMenu(), this, menuCommands_);
    collectionWindow_ = std::make_unique<CDlgCollection>(services_, this);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
}

// Judged by content alone, since the row can still change; dragMoveEvent checks the row. Qt sends
// moves and the drop only after the enter event is accepted.
void CWndCollections::dragEnterEvent(QDragEnterEvent* event)
{
    if (DroppedFilePaths(*event->mimeData()).empty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void CWndCollections::dragMoveEvent(QDragMoveEvent* event)
{
    const int row = RowAt(event->position().toPoint());
    tag_Folder* collection = row != -1 ? CollectionAt(row) : nullptr;
    if (!collection || DroppedFilePaths(*event->mimeData()).empty()) {
        event->ignore();
        return;
    }
    // Selecting the row shows which collection would take the files. A refused position leaves the
    // selection as it was.
    selectionModel()->select(model()->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void CWndCollections::dropEvent(QDropEvent* event)
{
    // The target is worked out again from the drop's own position and not taken from the selection
    // made by the last move.
    const int row = RowAt(event->position().toPoint());
    tag_Folder* collection = row != -1 ? CollectionAt(row) : nullptr;
    const std::vector<std::string> paths = DroppedFilePaths(*event->mimeData());
    if (!collection || paths.empty() || !services_.Collections) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    services_.Collections->AddFilesToCollection(collection, paths);
    // Called after the files are added; it closes the window if that shows another collection. The
    // repaint then brings the row's count up to date.
    CollectionGrew(collection);
    RepaintNow();
}

// Destroying the collection window ends in WindowGone, which repaints its owner, and that owner is
// this list. Left to the member destructors, this would happen when the list is already partly
// gone.
CWndCollections::~CWndCollections()
{
    collectionWindow_.reset();  // its window first, while the list is whole
}

void CWndCollections::ShowCollections(CWavoriaDoc& doc)
{
    // Showing the same document again only refills the rows. For another one, the new subscription
    // takes the place of the old, so changes of the former document no longer arrive.
    if (doc_ != &doc) {
        doc_ = &doc;
        docChanges_ =
            doc.Changes().Subscribe([this](const DocumentChange& change) { OnDocumentChange(change); });
    }
    FillCollections();
}

// The rows take the document's order. The pointers are borrowed, so this has to run again whenever
// the document drops or replaces folders.
void CWndCollections::FillCollections()
{
    if (!doc_) return;
    std::vector<tag_Folder*> collections;
    collections.reserve(doc_->Collections.size());
    for (const auto& c : doc_->Collections) collections.push_back(c.get());
    rows_->SetItems(std::move(collections));
}

void CWndCollections::OnDocumentChange(const DocumentChange& change)
{
    using Kind = DocumentChange::Kind;
    // Record, favourite and tag changes need nothing here, since a row shows only a name and a
    // count.
    switch (change.What) {
        case Kind::CollectionAdded:
            // Appended below the rows as they stand, moved or not.
            if (!doc_->Collections.empty() && doc_->Collections.back() == change.Collection)
                rows_->AppendItem(doc_->Collections.back());
            else
                FillCollections();
            break;
        case Kind::CollectionRemoved:
        case Kind::CollectionsReplaced:
            FillCollections();
            break;
        case Kind::CollectionRenamed:
        case Kind::Members:
            RepaintNow();  // "Name (count)"
            break;
        case Kind::Record:
        case Kind::Favourites:
        case Kind::Tags:
            break;
    }
}

tag_Folder* CWndCollections::SelectedCollection() const
{
    // With nothing selected the row is -1, and the callers rely on getting null for it.
    return CollectionAt(GetFirstSelectedRow(*this));
}

bool CWndCollections::AudioDragActive() const
{
    return services_.AudioList && services_.AudioList->Drag().Active();
}

// Opens the row's collection, or with -1 only closes the window. A collection that is already open
// is closed and built anew.
void CWndCollections::ShowCollection(int row)
{
    // Has to come before SetShownCollection and before the flag is set: ending a window clears
    // IsShown on the collection set at that moment, which would then be the new one. Create finds
    // no window left and so keeps the flag.
    if (collectionWindow_->HasWindow()) collectionWindow_->DestroyWindow();
    // Clearing every row's flag first keeps at most one folder icon open.
    for (int r = 0; r < RowCount(); ++r)
        if (tag_Folder* c = CollectionAt(r)) c->IsShown = 0;
    tag_Folder* collection = CollectionAt(row);
    if (collection) {
        collection->IsShown = 1;
        collectionWindow_->SetShownCollection(collection);
        collectionWindow_->Create();  // filled and titled as it is made
    }
    viewport()->update();
}

void CWndCollections::RenameCollection()
{
    tag_Folder* collection = SelectedCollection();
    // Without a service or document the command does nothing at all; the "no sel" message appears
    // only when a rename would have been possible.
    if (!services_.Collections || !doc_) return;
    if (!collection) {
        if (services_.Audios.Boxes) services_.Audios.Boxes->Show("no sel", MessageButtons::Ok);
        return;
    }
    std::string name;
    if (!services_.Collections->PromptText("enter new name", name)) return;
    // Closes the window whichever collection it shows, but only once a name was given; a cancelled
    // prompt leaves it open. The row itself is repainted when the document reports the rename.
    if (collectionWindow_->HasWindow()) collectionWindow_->DestroyWindow();
    doc_->RenameCollection(collection, name);
}

void CWndCollections::AddDraggedAudios(tag_Folder* collection)
{
    CWavoriaView* audios = services_.AudioList;
    if (!collection || !audios || !doc_) return;
    // The records are those the audio list's drag is carrying, so this must run before that drag
    // is ended.
    doc_->AddToCollection(*collection, audios->Drag().Records(), CWavoriaDoc::Members::StayInPlace);
    CollectionGrew(collection);
}

void CWndCollections::CollectionGrew(const tag_Folder* collection)
{
    // The window of this collection shows the new rows; one of another closes.
    if (collectionWindow_->HasWindow() && collectionWindow_->ShownCollection() != collection)
        collectionWindow_->DestroyWindow();
}

// Follows an audio drag and keeps its target as the selected row, which AudioDropAt later reads.
// The cursor changes to Drop only over a row that has a collection.
void CWndCollections::AudioDragMoveAt(QPoint point)
{
    CWavoriaView* audios = services_.AudioList;
    if (!audios) return;
    const int row = RowAt(point);
    AudioDrag::Cursor cursor = AudioDrag::Cursor::Drag;
    if (row != -1) {
        if (CollectionAt(row)) cursor = AudioDrag::Cursor::Drop;
        selectionModel()->select(model()->index(row, 0),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        setFocus(Qt::MouseFocusReason);
    } else {
        // Off the rows there must be no target; a selection left over from the last row would
        // receive the audios on release.
        clearSelection();
    }
    audios->Drag().ShowCursor(cursor);
}

// The point is not used: the target is the row last selected by AudioDragMoveAt.
void CWndCollections::AudioDropAt(QPoint /*point*/)
{
    CWavoriaView* audios = services_.AudioList;
    if (!audios) return;
    if (tag_Folder* target = SelectedCollection()) {
        AddDraggedAudios(target);
        RepaintNow();
    }
    // Ends the drag whether or not a target was found, and last, because AddDraggedAudios still
    // needs its records.
    audios->Drag().End();
}

void CWndCollections::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        CReportList::mousePressEvent(event);
        return;
    }
    const int row = RowAt(event->position().toPoint());
    if (row == -1) {
        ShowCollection(-1);
        // The first press on empty space since the list gained focus only closes the window and
        // keeps the selection. From the second on, the selection is cleared too; focusInEvent
        // starts the count again.
        if (!emptyClickSeen_) {
            emptyClickSeen_ = true;
            return;
        }
        CReportList::mousePressEvent(event);
        clearSelection();
        setFocus(Qt::MouseFocusReason);
        return;
    }
    // A press on the selected row deselects it and skips the base class, which would select it
    // again. A drag started by that press therefore finds no selected row and moves nothing.
    if (selectionModel()->isRowSelected(row, QModelIndex())) {
        selectionModel()->select(model()->index(row, 0), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        return;
    }
    CReportList::mousePressEvent(event);
}

void CWndCollections::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        CReportList::mouseMoveEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    // An audio drag comes first, so moving audios over this list never starts a row move.
    if (AudioDragActive()) {
        AudioDragMoveAt(point);
        return;
    }
    // The rows are taken at the first move with the button held and kept until the release, so
    // later selection changes do not alter what is moved.
    if (draggedRows_.empty()) GetSelectedRows(*this, draggedRows_);
    if (draggedRows_.empty()) return;
    const int row = RowAt(point);
    if (row != -1) {
        // Old marks go first so that one row at a time shows the drop line. The new mark is added
        // to the row's other state bits, which stay.
        ClearDropMarks(*this);
        rows_->SetState(row, rows_->State(row) | DropMark);
    }
    // The list's own drag-selection stays off: a move takes the rows along,
    // it does not select others.
}

void CWndCollections::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QPoint point = event->position().toPoint();
        if (AudioDragActive()) {
            AudioDropAt(point);
        } else if (!draggedRows_.empty()) {
            const int r = RowAt(point);
            const int f = draggedRows_.front();
            // A release off the rows leaves the order unchanged.
            if (r != -1) {
                // The dragged rows go in front of the row they were dropped on.
                const int offset = r - f - (r > f ? 1 : 0);
                // Row 2 dropped on row 5 gives 5 - 2 - 1 = 2 and lands at row 4, just in front of
                // the old row 5; the 1 makes up for the gap the row leaves. Dropped on row 0 it
                // gives -2, and on itself 0.
                MoveSelectedRows(*this, offset, draggedRows_);
                RepaintNow();
            }
        }
        // Reset on each left release, also after an audio drag, so the next press starts without
        // old rows or marks.
        draggedRows_.clear();
        ClearDropMarks(*this);
    }
    CReportList::mouseReleaseEvent(event);
}

void CWndCollections::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int row = RowAt(event->position().toPoint());
    if (row == -1 || event->button() != Qt::LeftButton) {
        CReportList::mouseDoubleClickEvent(event);
        return;
    }
    // The first press of the double click may have deselected the row, as mousePressEvent does
    // with a selected one, so it is selected again before opening.
    selectionModel()->select(model()->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ShowCollection(row);
}

void CWndCollections::contextMenuEvent(QContextMenuEvent* event)
{
    const int row = RowAt(event->pos());
    // The row menu's commands act on the selection, so the clicked row has to be selected before
    // the menu opens. On empty space the selection stays and the other menu is shown.
    if (row != -1)
        selectionModel()->select(model()->index(row, 0),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    (row != -1 ? rowMenu_ : spaceMenu_)->popup(event->globalPos());
}

void CWndCollections::focusInEvent(QFocusEvent* event)
{
    hasFocus_ = true;
    emptyClickSeen_ = false;
    CReportList::focusInEvent(event);
    viewport()->update();
}

void CWndCollections::focusOutEvent(QFocusEvent* event)
{
    // A popup menu takes the focus only for a while, so hasFocus_ stays set for it; other reasons
    // clear it.
    if (event->reason() != Qt::PopupFocusReason) hasFocus_ = false;
    CReportList::focusOutEvent(event);
    viewport()->update();
}

// The service pointer is copied into the handlers here, at construction, and tested when they run.
// The selected row, by contrast, is looked up at the time of each command.
void CWndCollections::AddMenuCommands()
{
    ICollectionActions* actions = services_.Collections;
    menuCommands_.Add({cmd::OpenCollection}, [this] {
        const int row = GetFirstSelectedRow(*this);
        if (row != -1) ShowCollection(row);
    });
    menuCommands_.Add({cmd::RenameCollectionRow}, [this] { RenameCollection(); });
    menuCommands_.Add({cmd::RemoveCollectionRow}, [actions] {
        if (actions) actions->RemoveSelectedCollection();
    });
    menuCommands_.Add({cmd::NewCollectionHere}, [actions] {
        if (actions) actions->NewCollection();
    });
    menuCommands_.Add({cmd::DumpCollectionRow}, [this, actions] {
        tag_Folder* collection = SelectedCollection();
        // Needs a selected collection; without one the command does nothing and shows no message.
        if (collection && actions) actions->DumpCollection(collection);
    });
}

}  // namespace wavoria
