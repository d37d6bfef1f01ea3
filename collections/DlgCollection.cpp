#include "collections/DlgCollection.h"

#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "browse/ListHelpers.h"
#include "browse/WavoriaPlayback.h"
#include "browse/WavoriaView.h"
#include "collections/CollectionView.h"
#include "collections/CollectionWindowHost.h"
#include "extras/DialogUnits.h"
#include "resources/CommandIds.h"
#include "resources/MenuBuilder.h"
#include "resources/Pictures.h"

namespace wavoria {

// Routes the window's and its list's events to the collection window: keys
// before the list sees them, mouse presses, moves and releases of its own
// rows to the drag handlers, the close box to the window's end.
class CollectionWindowEvents : public QObject {
public:
    explicit CollectionWindowEvents(CDlgCollection& dlg) : dlg_(dlg) {}

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool ViewportEvent(QEvent* event);

    CDlgCollection& dlg_;
};

bool CollectionWindowEvents::eventFilter(QObject* watched, QEvent* event)
{
    CCollectionView* list = dlg_.list_;
    if (!list) return false;
    if (watched == dlg_.window_ && event->type() == QEvent::Close) {
        dlg_.WindowGone();  // the window deletes itself once closed
        return false;
    }
    if ((watched == dlg_.window_ || watched == list) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        return dlg_.OnListKey(key->key(), key->modifiers());
    }
    if (watched == list && event->type() == QEvent::FocusIn) {
        if (list->RowAt(list->viewport()->mapFromGlobal(QCursor::pos())) == -1) {
            dlg_.EndEditing();
            dlg_.RepaintAudioList();
        }
        return false;
    }
    if (watched == list && event->type() == QEvent::FocusOut) {
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) dlg_.StopPlayback();
        return false;
    }
    if (watched == list->viewport()) return ViewportEvent(event);
    return false;
}

bool CollectionWindowEvents::ViewportEvent(QEvent* event)
{
    CCollectionView* list = dlg_.list_;
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) return false;
            const QPoint at = mouse->position().toPoint();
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
            const bool pressed = dlg_.Pressed == 1;
            dlg_.OnMouseMove(mouse->buttons(), dlg_.ListToWindow(mouse->position().toPoint()));
            return pressed;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) return false;
            const bool rowDrag = !dlg_.DraggedRows.empty();
            dlg_.OnLButtonUp(dlg_.ListToWindow(mouse->position().toPoint()));
            if (!rowDrag || !dlg_.list_) return false;
            // The list ends its press, but a release over a selected row
            // would select that row alone: the moved rows stay selected.
            std::vector<int> moved;
            GetSelectedRows(*list, moved);
            static_cast<QObject*>(list->viewport())->event(event);
            QItemSelection selection;
            for (int row : moved) selection.select(list->model()->index(row, 0), list->model()->index(row, 2));
            list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
            return true;
        }
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QModelIndex index = list->indexAt(mouse->position().toPoint());
            if (index.isValid() && index.column() == AudioRowsModel::CommentColumn) dlg_.StartCommentEdit(index.row());
            // The second press of a double click arrives as this event alone:
            // rows are dragged from it as from any press, except from the
            // comment being edited.
            else if (mouse->button() == Qt::LeftButton)
                dlg_.OnLButtonDown(dlg_.ListToWindow(mouse->position().toPoint()));
            return false;
        }
        default:
            return false;
    }
}

CDlgCollection::CDlgCollection(ICollectionWindowHost* host, QWidget* owner)
    : host_(host), owner_(owner), events_(std::make_unique<CollectionWindowEvents>(*this))
{
}

CDlgCollection::~CDlgCollection()
{
    commentEditor_.EndEdit();
    DestroyWindow();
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
    FillList();
}

namespace {

}  // namespace

void CDlgCollection::BuildWindow()
{
    auto* window = new QWidget(owner_, Qt::Window);
    window->setObjectName(QStringLiteral("DlgCollection"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Dlg Collection"));
    window->setWindowIcon(LoadIcon(kIconFolderOpen));
    window_ = window;

    auto run = [this](int command) { RunCommand(command); };
    menuBar_ = new QMenuBar(window);
    editMenu_ = BuildPopupMenu(CollectionWindowMenu(), window, run);
    menuBar_->addMenu(editMenu_);
    QObject::connect(editMenu_, &QMenu::aboutToShow, editMenu_, [this] { UpdateEditMenu(); });
    popupMenu_ = BuildPopupMenu(CollectionWindowPopupMenu(), window, run);

    list_ = new CCollectionView(
        host_->Pictures(), [this] { return host_->ListOptions().AudioMs; }, window);
    list_->SetRowHeight(host_->ListOptions().ItemHeight);
    list_->Overlay = [this](QPainter& painter) { DrawDragPicture(painter); };
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(list_, &QWidget::customContextMenuRequested, list_, [this](const QPoint& pos) {
        RightClickRow = list_->RowAt(pos);
        if (RightClickRow != -1) popupMenu_->popup(list_->viewport()->mapToGlobal(pos));
    });
    QObject::connect(list_, &QAbstractItemView::clicked, list_,
                     [this](const QModelIndex& index) { OnClicked(index.row(), index.column()); });
    QObject::connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, list_,
                     [this] { UpdateEditMenu(); });
    QObject::connect(list_->model(), &QAbstractItemModel::modelReset, list_, [this] { UpdateEditMenu(); });

    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar_);
    layout->addWidget(list_);
    const QSize client = DialogUnitsToPixels(448, 225);
    window->resize(client.width(), client.height() + menuBar_->sizeHint().height());

    window->installEventFilter(events_.get());
    list_->installEventFilter(events_.get());
    list_->viewport()->installEventFilter(events_.get());

    player_ = std::make_unique<CWavoriaPlayback>(list_, host_);
    player_->FollowKeyboard([this] { return &host_->ListOptions(); });
    commentEditor_.SetDocument(&host_->Document(), &host_->Boxes());
    recordChanges_ = host_->Document().RecordChanged().Subscribe([this](const CAudioDataRecord& record) {
        if (list_) list_->AudioRows()->RecordChanged(record);
    });
    RightClickRow = -1;
    UpdateEditMenu();
}

void CDlgCollection::DestroyWindow()
{
    QWidget* window = window_;
    if (!window) return;
    WindowGone();
    delete window;
}

void CDlgCollection::WindowGone()
{
    if (!window_) return;
    SavePlacement();
    commentEditor_.EndEdit();
    if (player_) player_->StopPlayback();
    player_.reset();
    recordChanges_ = {};
    if (ShownCollection) ShownCollection->IsShown = 0;
    if (owner_) owner_->repaint();
    list_ = nullptr;
    menuBar_ = nullptr;
    editMenu_ = nullptr;
    popupMenu_ = nullptr;
    window_ = nullptr;
    Pressed = 0;
    DraggedRows.clear();
    DragRect = {};
    DragPicture = {};
}

void CDlgCollection::FillList()
{
    if (!window_ || !list_ || !ShownCollection) return;
    list_->AudioRows()->ShowFolder(*ShownCollection);
    window_->setWindowTitle(QString::fromStdString(ShownCollection->Name));
}

void CDlgCollection::UpdateEditMenu()
{
    if (!editMenu_ || !list_) return;
    for (QAction* action : editMenu_->actions()) {
        if (action->data().toInt() == cmd::RemoveSelectedAudios) action->setEnabled(GetFirstSelectedRow(*list_) != -1);
        if (action->data().toInt() == cmd::DumpCollectionToDisk) action->setEnabled(list_->RowCount() > 0);
    }
}

void CDlgCollection::StopPlayback()
{
    if (player_) player_->StopPlayback();
}

void CDlgCollection::EndEditing()
{
    commentEditor_.EndEdit();
}

void CDlgCollection::RepaintAudioList()
{
    if (CWavoriaView* audio = host_->AudioList()) audio->viewport()->repaint();
}

void CDlgCollection::OnClicked(int row, int column)
{
    if (!list_ || row < 0) return;
    if (commentEditor_.IsOpen) {
        EndEditing();
        RepaintAudioList();
    }
    const bool selected = list_->selectionModel()->isRowSelected(row, QModelIndex());
    if (player_ && host_->ListOptions().PlaybkOnClick != 0 && column != AudioRowsModel::CommentColumn && selected)
        player_->PlayRow(row);
}

void CDlgCollection::StartCommentEdit(int row)
{
    if (!list_) return;
    CAudioDataRecord* record = list_->RecordAt(row);
    if (!record) return;
    const QRect cell = list_->visualRect(list_->model()->index(row, AudioRowsModel::CommentColumn));
    if (commentEditor_.StartEdit(list_->viewport(), cell, record) && commentEditor_.Window())
        commentEditor_.Window()->setFocus(Qt::OtherFocusReason);
}

bool CDlgCollection::OnListKey(int key, Qt::KeyboardModifiers modifiers)
{
    switch (key) {
        case Qt::Key_Escape:
            if (player_) {
                player_->StopPlayback();
                player_->ListActive = 0;
            }
            return true;
        case Qt::Key_Space:
            if (player_ && player_->ListActive == 0) {
                player_->PlaySelection();
            } else if (player_) {
                player_->StopPlayback();
                player_->ListActive = 0;
            }
            return true;
        case Qt::Key_Minus:
            // The main block's minus; the keypad's is another key.
            if (modifiers & Qt::KeypadModifier) return false;
            RemoveSelectedAudios();
            return true;
        default:
            return false;
    }
}

void CDlgCollection::RemoveSelectedAudios()
{
    StopPlayback();
    if (!list_) return;
    std::vector<int> rows;
    if (GetSelectedRows(*list_, rows) == 0) {
        host_->Boxes().Show("no selection", MessageButtons::Ok);
        return;
    }
    if (ShownCollection) {
        // The rows hold their records, so each stays valid while detached.
        for (int row : rows)
            if (CAudioDataRecord* record = list_->RecordAt(row)) DetachRecord(*record, *ShownCollection);
    }
    FillList();
    if (owner_) owner_->repaint();
}

void CDlgCollection::RunCommand(int command)
{
    if (!list_) return;
    CAudioDataRecord* record = RightClickRow != -1 ? list_->RecordAt(RightClickRow) : nullptr;
    switch (command) {
        case cmd::RemoveSelectedAudios:
        case cmd::CollRemove:
            RemoveSelectedAudios();
            break;
        case cmd::CollSetColor: {
            std::vector<int> rows;
            if (GetSelectedRows(*list_, rows) == 0) return;
            const std::int32_t color = host_->PickColor();
            if (color == -1 || !list_) return;
            for (int row : rows)
                if (CAudioDataRecord* r = list_->RecordAt(row)) host_->Document().SetColor(*r, color);
            list_->viewport()->repaint();
            RepaintAudioList();
            break;
        }
        case cmd::CollEnterComment:
            if (RightClickRow != -1) StartCommentEdit(RightClickRow);
            break;
        case cmd::CollProperties:
            if (record) host_->ShowProperties(record);
            break;
        case cmd::DumpCollectionToDisk: {
            if (!ShownCollection) return;
            const std::string folder = host_->PickFolder();
            if (folder.empty()) return;
            host_->DumpCollection(folder, ShownCollection);
            break;
        }
        case cmd::CollOpenInExternEditor:
            if (record) host_->OpenInExternalEditor(record->Path);
            break;
        case cmd::DeleteFromDisk:
            if (record) host_->DeleteRecordFromDisk(record);
            break;
        default:
            break;
    }
}

}  // namespace wavoria
