#include "browse/WavoriaView.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>

#include "browse/AudioRowDelegate.h"
#include "browse/FileDrag.h"
#include "browse/ListHelpers.h"
#include "browse/WavePictures.h"
#include "browse/WavoriaPlayback.h"
#include "core/PathHelpers.h"
#include "resources/CommandIds.h"
#include "resources/Cursors.h"
#include "resources/MenuBuilder.h"

namespace wavoria {

namespace {

constexpr int CommentColumn = AudioRowsModel::CommentColumn;

}  // namespace

CWavoriaView::CWavoriaView(WavePictures* pictures, QWidget* parent)
    : CReportList(new AudioRowsModel, parent), pictures_(pictures)
{
    rows_ = static_cast<AudioRowsModel*>(Rows());
    setObjectName(QStringLiteral("AudioList"));
    NormalCursor = viewport()->cursor();
    DragCursor = LoadCursor(344);
    DropCursor = LoadCursor(345);
    CurrentCursor = NormalCursor;

    AddMenuCommands();
    popupMenu_ = BuildPopupMenu(AudioListPopupMenu(), this, menuCommands_);
    connect(this, &QAbstractItemView::clicked, this, &CWavoriaView::OnClicked);

    pictureRepaint_.setSingleShot(true);
    pictureRepaint_.setInterval(PictureRepaintMs);
    connect(&pictureRepaint_, &QTimer::timeout, this, [this] { viewport()->update(); });

    setItemDelegate(new AudioRowDelegate(
        this, pictures_, BackColor, [this] { return HasFocus == 1; },
        [this] { return services_.Settings ? services_.Settings->AudioMs : Options().AudioMs; }, this));
}

CWavoriaView::~CWavoriaView()
{
    commentEditor_.EndEdit();
    if (pictures_) pictures_->DestroyAll();
}

void CWavoriaView::SetServices(const AudioListServices& services)
{
    services_ = services;
    docChanges_ = {};
    commentEditor_.SetDocument(services.Document, services.Boxes);
    if (services.Document)
        docChanges_ = services.Document->Changes().Subscribe([this](const DocumentChange& change) {
            if (change.What == DocumentChange::Kind::Record) rows_->RecordChanged(*change.Record);
        });
    player_ = services.Playback ? std::make_unique<CWavoriaPlayback>(this, services.Playback) : nullptr;
    if (player_) player_->FollowKeyboard([this] { return services_.Settings; });
}

bool CWavoriaView::event(QEvent* event)
{
    if (event->type() == WavePictureReadyEvent::EventType) {
        // A finished picture repaints the whole list, so rows that found the
        // workers busy ask again. Pictures that finish close together share
        // one repaint: a full repaint per picture would keep the window busy
        // with little else while a large folder fills.
        if (static_cast<WavePictureReadyEvent*>(event)->Row() >= 0 && !pictureRepaint_.isActive())
            pictureRepaint_.start();
        return true;
    }
    return CReportList::event(event);
}

void CWavoriaView::EditComment(int row)
{
    CAudioDataRecord* record = RecordAt(row);
    if (!record) return;
    const QRect cell = visualRect(model()->index(row, CommentColumn));
    if (commentEditor_.StartEdit(viewport(), cell, record) && commentEditor_.Window())
        commentEditor_.Window()->setFocus(Qt::OtherFocusReason);
}

void CWavoriaView::SetColumnWidths()
{
    const int a = (viewport()->width() - 200) / 5;
    // The list control took each width as a 16-bit value; below 205 pixels
    // the formula gives nothing sensible, and the columns are simply empty.
    auto width16 = [](int w) { return static_cast<int>(static_cast<std::int16_t>(w)); };
    setColumnWidth(0, std::max(0, width16(2 * a)));
    setColumnWidth(1, 200);
    setColumnWidth(2, std::max(0, width16(3 * a)));
}

void CWavoriaView::resizeEvent(QResizeEvent* event)
{
    CReportList::resizeEvent(event);
    SetColumnWidths();
}

void CWavoriaView::StopPlayback()
{
    if (player_) player_->StopPlayback();
}

void CWavoriaView::OnClicked(const QModelIndex& index)
{
    if (!index.isValid()) return;
    // A click in the comment column never plays: it is where comments are typed.
    const bool selected = selectionModel() && selectionModel()->isRowSelected(index.row(), QModelIndex());
    if (player_ && services_.Settings && services_.Settings->PlaybkOnClick != 0 && selected &&
        index.column() != CommentColumn)
        player_->PlayRow(index.row());
    commentEditor_.EndEdit();
}

void CWavoriaView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && index.column() == CommentColumn) EditComment(index.row());
    // The second press of a double click arrives here instead of as a press:
    // audios are dragged from it as from any press on a row, except from the
    // comment being edited.
    if (index.isValid() && index.column() != CommentColumn && event->button() == Qt::LeftButton)
        PressedRow = index.row();
    CReportList::mouseDoubleClickEvent(event);
}

void CWavoriaView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        CReportList::mousePressEvent(event);
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    PressedRow = index.isValid() ? index.row() : -1;
    if (PressedRow == -1) {
        commentEditor_.EndEdit();
        StopPlayback();
        if (EmptyClickSeen == 0) {
            // The first press on empty space only takes the focus and keeps
            // the selection.
            EmptyClickSeen = 1;
            setFocus(Qt::MouseFocusReason);
            return;
        }
    }
    CReportList::mousePressEvent(event);
}

void CWavoriaView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        DragActive = 0;
        PressedRow = -1;
        SetClassCursor(NormalCursor);
        CurrentCursor = NormalCursor;
    }
    CReportList::mouseReleaseEvent(event);
}

void CWavoriaView::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton) {
        if (DragActive == 1) setFocus(Qt::MouseFocusReason);
        if (PressedRow != -1) {
            if (DragActive == 0) {
                GetSelectedRows(*this, DraggedRows);
                DragActive = 1;
            }
            if (!DraggedRows.empty()) {
                SetClassCursor(DragCursor);
                CurrentCursor = DragCursor;
            }
        }
        if (DragActive == 1 && !DraggedRows.empty() && OutsideOwnWindows(event->globalPosition().toPoint())) {
            DragOut();
            return;
        }
        // The list's own rubber-band selection and auto-scroll stay off
        // while audios are dragged.
        if (DragActive == 1) return;
    } else if (CurrentCursor != NormalCursor) {
        SetClassCursor(NormalCursor);
        CurrentCursor = NormalCursor;
    }
    CReportList::mouseMoveEvent(event);
}

std::vector<CAudioDataRecord*> CWavoriaView::DraggedRecords() const
{
    std::vector<CAudioDataRecord*> records;
    for (int row : DraggedRows)
        if (CAudioDataRecord* record = RecordAt(row)) records.push_back(record);
    return records;
}

void CWavoriaView::DragOut()
{
    std::vector<std::string> paths;
    for (int row : DraggedRows)
        if (const CAudioDataRecord* record = RecordAt(row)) paths.push_back(record->Path);
    // The drag ends here as a release outside the windows ends it; the
    // standard drag takes the button's release.
    DragActive = 0;
    PressedRow = -1;
    SetClassCursor(NormalCursor);
    CurrentCursor = NormalCursor;
    DragFilesOut(viewport(), paths);
}

void CWavoriaView::contextMenuEvent(QContextMenuEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    RightClickRow = index.isValid() ? index.row() : -1;
    if (RightClickRow != -1) popupMenu_->popup(event->globalPos());
}

void CWavoriaView::focusInEvent(QFocusEvent* event)
{
    HasFocus = 1;
    CReportList::focusInEvent(event);
    viewport()->update();
}

void CWavoriaView::focusOutEvent(QFocusEvent* event)
{
    // A context menu opening over the list does not take the list's focus.
    if (event->reason() == Qt::PopupFocusReason) {
        CReportList::focusOutEvent(event);
        return;
    }
    HasFocus = 0;
    EmptyClickSeen = 0;
    StopPlayback();
    CReportList::focusOutEvent(event);
    viewport()->update();
}

void CWavoriaView::keyPressEvent(QKeyEvent* event)
{
    if (player_ && event->key() == Qt::Key_Escape) {
        player_->StopList();
    } else if (player_ && event->key() == Qt::Key_Space) {
        // Space ends a played list, or plays the selection one after another.
        player_->PlayOrStopSelection();
    }
    // The "+" key of the main block; the keypad's plus is another key.
    const bool plusKey =
        (event->key() == Qt::Key_Plus || event->key() == Qt::Key_Equal) && !(event->modifiers() & Qt::KeypadModifier);
    if (plusKey) emit AddToCollectionRequested();
    CReportList::keyPressEvent(event);
}

void CWavoriaView::AddMenuCommands()
{
    // The row under the last right click, or none.
    auto clicked = [this] { return RightClickRow != -1 ? RecordAt(RightClickRow) : nullptr; };
    // Each runs only with the program's file commands there.
    auto withFiles = [this](auto run) {
        return [this, run] {
            if (services_.Files) run(*services_.Files);
        };
    };
    menuCommands_.Add({cmd::SetColor}, withFiles([this](IAudioFileActions& files) {
                          std::vector<int> rows;
                          if (GetSelectedRows(*this, rows) == 0) return;
                          const std::int32_t color = files.PickColor();
                          if (color == -1 || !services_.Document) return;
                          for (int row : rows)
                              if (CAudioDataRecord* r = RecordAt(row)) services_.Document->SetColor(*r, color);
                          viewport()->repaint();
                      }));
    menuCommands_.Add({cmd::Properties}, withFiles([clicked](IAudioFileActions& files) {
                          if (CAudioDataRecord* record = clicked()) files.ShowProperties(record);
                      }));
    menuCommands_.Add({cmd::OpenInExternEditor}, withFiles([clicked](IAudioFileActions& files) {
                          if (CAudioDataRecord* record = clicked()) files.OpenInExternalEditor(record->Path);
                      }));
    // "Show containing directory" needs a row under the last right click.
    menuCommands_.Add(
        {cmd::ShowContainingDirectory}, withFiles([this](IAudioFileActions&) { ShowContainingDirectory(); }),
        [this] { return RightClickRow != -1; });
    menuCommands_.Add({cmd::DeleteFromDisk}, withFiles([clicked](IAudioFileActions& files) {
                          if (CAudioDataRecord* record = clicked()) files.DeleteRecordFromDisk(record);
                      }));
    menuCommands_.Add({cmd::EnterComment}, withFiles([this](IAudioFileActions&) {
                          if (RightClickRow != -1) EditComment(RightClickRow);
                      }));
}

void CWavoriaView::ShowContainingDirectory()
{
    const CAudioDataRecord* record = RightClickRow != -1 ? RecordAt(RightClickRow) : nullptr;
    if (!record) return;
    const std::string ext = CSonderRoutinen::GetExtension(record->Name);
    if (ext.empty()) {
        if (services_.Boxes) services_.Boxes->Show("Err dateiendung", MessageButtons::Ok);
        return;
    }
    const std::string filter = "(*" + ext + ")|*" + ext + "||";
    services_.Files->ShowFileInFolder(CSonderRoutinen::GetDirectory(record->Path), record->Name, filter);
}

}  // namespace wavoria
