#include "browse/WavoriaView.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>

#include "browse/AudioRowDelegate.h"
#include "browse/FileDrag.h"
#include "browse/ListHelpers.h"
#include "browse/TagsDialog.h"
#include "browse/WavePictures.h"
#include "browse/WavoriaPlayback.h"
#include "core/PathHelpers.h"
#include "resources/CommandIds.h"
#include "resources/MenuBuilder.h"

namespace wavoria {

namespace {

constexpr int CommentColumn = AudioRowsModel::CommentColumn;
constexpr int FactCount = AudioRowsModel::ColumnCount - AudioRowsModel::FirstFactColumn;
static_assert(FactCount == cmd::FactColumnCount && FactCount == std::tuple_size_v<decltype(Options::FactColumnWidths)>,
              "one menu entry and one stored width per fact column");
// Wide enough for each column's header and its usual values at the default font.
constexpr int DefaultFactWidths[FactCount] = {70, 70, 80, 80, 50, 80, 130, 70, 55, 120, 100, 85, 140};
// Beside fact columns, a list too narrow for all keeps Name and Comment at
// least 2 and 3 times this wide, and scrolls sideways.
constexpr int NarrowestShare = 60;

}  // namespace

CWavoriaView::CWavoriaView(WavePictures* pictures, QWidget* parent, Place place)
    : CReportList(new AudioRowsModel, parent),
      place_(place),
      pictures_(pictures),
      backColor_(place == Place::Browser ? QColor(238, 238, 238) : QColor(218, 251, 254)),
      drag_(*this)
{
    rows_ = static_cast<AudioRowsModel*>(Rows());
    setObjectName(place_ == Place::Browser ? QStringLiteral("AudioList") : QStringLiteral("CollectionList"));
    if (place_ == Place::Browser) {
        AddMenuCommands();
        popupMenu_ = BuildPopupMenu(AudioListPopupMenu(), this, menuCommands_);
    }
    connect(this, &QAbstractItemView::clicked, this, &CWavoriaView::OnClicked);

    pictureRepaint_.setSingleShot(true);
    pictureRepaint_.setInterval(PictureRepaintMs);
    connect(&pictureRepaint_, &QTimer::timeout, this, [this] { viewport()->update(); });

    QHeaderView* header = horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    connect(header, &QHeaderView::sectionClicked, this, &CWavoriaView::HeaderClicked);
    connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        if (settingWidths_ || column < AudioRowsModel::FirstFactColumn) return;
        emit FactColumnResized(column - AudioRowsModel::FirstFactColumn, width);
        SetColumnWidths();
    });
    // A row moved by hand ends the sort.
    connect(rows_, &QAbstractItemModel::rowsMoved, this, &CWavoriaView::ShowSortIndicator);
    connect(rows_, &QAbstractItemModel::modelReset, this, &CWavoriaView::ShowSortIndicator);  // a result in its own order
    // Rows refilled with records they showed before (a watched folder that
    // changed, a filter applied anew) keep those records selected.
    connect(rows_, &QAbstractItemModel::modelAboutToBeReset, this, &CWavoriaView::RememberSelection);
    connect(rows_, &QAbstractItemModel::modelReset, this, &CWavoriaView::RestoreSelection);
    connect(rows_, &QAbstractItemModel::modelReset, this, &CWavoriaView::ReadAheadPictures);
    ApplyColumnChoice();

    // The collection window's rows show the focused selection colour always.
    setItemDelegate(new AudioRowDelegate(
        this, pictures_, backColor_, [this] { return place_ == Place::Collection || hasFocus_; },
        [this] { return PictureLimitMs(); }, this));
}

CWavoriaView::~CWavoriaView()
{
    commentEditor_.EndEdit();
    if (!pictures_) return;
    pictures_->ForgetReadAhead(this);
    if (place_ == Place::Browser) pictures_->DestroyAll();
}

int CWavoriaView::PictureLimitMs() const
{
    return services_.Settings ? services_.Settings->AudioMs : Options().AudioMs;
}

void CWavoriaView::ReadAheadPictures()
{
    if (!pictures_ || isColumnHidden(AudioRowsModel::WaveColumn)) return;
    std::vector<std::pair<int, RecordPtr>> rows;
    const int count = RowCount();
    for (int row = std::max(0, rowAt(0)); row < count && rows.size() < static_cast<std::size_t>(MaxReadAhead); ++row)
        rows.emplace_back(row, rows_->ItemAt(row));
    pictures_->ReadAhead(rows, this, PictureLimitMs());
}

void CWavoriaView::RepaintWaitingPictureCells()
{
    if (isColumnHidden(AudioRowsModel::WaveColumn)) return;
    QRegion waiting;
    const int count = RowCount(), bottom = viewport()->height();
    for (int row = std::max(0, rowAt(0)); row < count; ++row) {
        const QRect cell = visualRect(model()->index(row, AudioRowsModel::WaveColumn));
        if (cell.top() >= bottom) break;
        const CAudioDataRecord* record = RecordAt(row);
        if (record && record->PictureState.load() == WavePictureState::None) waiting += cell;
    }
    if (!waiting.isEmpty()) viewport()->update(waiting);
}

void CWavoriaView::SetServices(const AudioListServices& services)
{
    services_ = services;
    rows_->SetTagBook(services.Document ? &services.Document->Tags() : nullptr);
    docChanges_ = {};
    commentEditor_.SetDocument(services.Document, services.Boxes);
    if (services.Document)
        docChanges_ = services.Document->Changes().Subscribe([this](const DocumentChange& change) {
            if (change.What == DocumentChange::Kind::Record) rows_->RecordChanged(*change.Record);
            if (change.What == DocumentChange::Kind::Favourites) rows_->RowsChanged();
            if (change.What == DocumentChange::Kind::Tags) rows_->FactsChanged();  // a list sorted by tags sorts again
        });
    player_ = services.Playback ? std::make_unique<CWavoriaPlayback>(this, services.Playback) : nullptr;
    if (player_) player_->FollowKeyboard([this] { return services_.Settings; });
    ApplyColumnChoice();
}

bool CWavoriaView::event(QEvent* event)
{
    if (event->type() == WavePictureReadyEvent::EventType) {
        // A finished picture repaints the whole list, so rows that found the
        // workers busy ask again. Pictures that finish close together share
        // one repaint: a full repaint per picture would keep the window busy
        // with little else while a large folder fills. Rows that found every
        // job taken are repainted at once, their picture cells alone, so the
        // workers go on without waiting for that repaint.
        if (static_cast<WavePictureReadyEvent*>(event)->Row() < 0) return true;
        if (pictures_ && pictures_->FullRefusals() != refusalsSeen_) {
            refusalsSeen_ = pictures_->FullRefusals();
            RepaintWaitingPictureCells();
        }
        if (!pictureRepaint_.isActive()) pictureRepaint_.start();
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
    int facts = 0;
    for (int c = AudioRowsModel::FirstFactColumn; c < AudioRowsModel::ColumnCount; ++c)
        if (!isColumnHidden(c)) facts += columnWidth(c);
    int a = (viewport()->width() - 200 - facts) / 5;
    if (facts > 0) a = std::max(a, NarrowestShare);
    // The list control took each width as a 16-bit value; below 205 pixels
    // the formula gives nothing sensible, and the columns are simply empty.
    auto width16 = [](int w) { return static_cast<int>(static_cast<std::int16_t>(w)); };
    settingWidths_ = true;
    setColumnWidth(0, std::max(0, width16(2 * a)));
    setColumnWidth(1, 200);
    setColumnWidth(2, std::max(0, width16(3 * a)));
    settingWidths_ = false;
}

void CWavoriaView::ApplyColumnChoice()
{
    const Options fresh;
    const Options& options = services_.Settings ? *services_.Settings : fresh;
    settingWidths_ = true;
    for (int i = 0; i < FactCount; ++i) {
        const int column = AudioRowsModel::FirstFactColumn + i;
        const bool shown = (options.FactColumns >> i) & 1u;
        setColumnHidden(column, !shown);
        const int width = options.FactColumnWidths[static_cast<std::size_t>(i)];
        if (shown) setColumnWidth(column, width > 0 ? width : DefaultFactWidths[i]);
    }
    settingWidths_ = false;
    SetColumnWidths();
}

void CWavoriaView::HeaderClicked(int column)
{
    if (!services_.Settings || !services_.Settings->SortByHeader) return;
    // The editor sits over a cell that is about to move.
    commentEditor_.EndEdit();
    if (rows_->SortColumn() != column)
        rows_->SortBy(column, Qt::AscendingOrder);
    else if (rows_->SortOrder() == Qt::AscendingOrder)
        rows_->SortBy(column, Qt::DescendingOrder);
    else
        rows_->SortBy(AudioRowsModel::Unsorted);
    ShowSortIndicator();
}

void CWavoriaView::RememberSelection()
{
    keptSelection_.clear();
    keptCurrent_ = nullptr;
    if (!selectionModel()) return;
    for (const QModelIndex& index : selectionModel()->selectedRows()) keptSelection_.insert(RecordAt(index.row()));
    keptCurrent_ = RecordAt(currentIndex().row());
}

void CWavoriaView::RestoreSelection()
{
    if (keptSelection_.empty() && !keptCurrent_) return;
    QItemSelection selection;
    int current = -1;
    const int last = model()->columnCount() - 1;
    for (int row = 0; row < RowCount(); ++row) {
        const CAudioDataRecord* record = RecordAt(row);
        if (keptSelection_.count(record)) selection.select(model()->index(row, 0), model()->index(row, last));
        if (record == keptCurrent_ && current < 0) current = row;
    }
    keptSelection_.clear();
    keptCurrent_ = nullptr;
    if (current >= 0) selectionModel()->setCurrentIndex(model()->index(current, 0), QItemSelectionModel::NoUpdate);
    if (!selection.isEmpty()) selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void CWavoriaView::ShowSortIndicator()
{
    const int column = rows_->SortColumn();
    horizontalHeader()->setSortIndicatorShown(column != AudioRowsModel::Unsorted);
    if (column != AudioRowsModel::Unsorted) horizontalHeader()->setSortIndicator(column, rows_->SortOrder());
}

void CWavoriaView::resizeEvent(QResizeEvent* event)
{
    CReportList::resizeEvent(event);
    SetColumnWidths();
}

void CWavoriaView::paintEvent(QPaintEvent* event)
{
    CReportList::paintEvent(event);
    if (!overlay_) return;
    QPainter painter(viewport());
    overlay_(painter);
}

void CWavoriaView::StopPlayback()
{
    if (player_) player_->StopPlayback();
}

void CWavoriaView::OnClicked(const QModelIndex& index)
{
    if (!index.isValid()) return;
    // An open comment is stored first; every list showing it hears of it.
    commentEditor_.EndEdit();
    // A click in the comment column never plays: it is where comments are typed.
    const bool selected = selectionModel() && selectionModel()->isRowSelected(index.row(), QModelIndex());
    if (player_ && services_.Settings && services_.Settings->PlaybkOnClick != 0 && selected &&
        index.column() != CommentColumn)
        player_->PlayRow(index.row());
}

void CWavoriaView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && index.column() == CommentColumn) EditComment(index.row());
    // The second press of a double click arrives here instead of as a press:
    // audios are dragged from it as from any press on a row, except from the
    // comment being edited. (The collection window takes its own.)
    if (place_ == Place::Browser && index.isValid() && index.column() != CommentColumn &&
        event->button() == Qt::LeftButton)
        drag_.Press(index.row());
    CReportList::mouseDoubleClickEvent(event);
}

void CWavoriaView::mousePressEvent(QMouseEvent* event)
{
    if (place_ != Place::Browser || event->button() != Qt::LeftButton) {
        CReportList::mousePressEvent(event);
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    drag_.Press(index.isValid() ? index.row() : -1);
    if (!index.isValid()) {
        commentEditor_.EndEdit();
        StopPlayback();
        if (!emptyClickSeen_) {
            // The first press on empty space only takes the focus and keeps
            // the selection.
            emptyClickSeen_ = true;
            setFocus(Qt::MouseFocusReason);
            return;
        }
    }
    CReportList::mousePressEvent(event);
}

void CWavoriaView::mouseReleaseEvent(QMouseEvent* event)
{
    if (place_ == Place::Browser && event->button() == Qt::LeftButton) drag_.End();
    CReportList::mouseReleaseEvent(event);
}

void CWavoriaView::mouseMoveEvent(QMouseEvent* event)
{
    if (place_ != Place::Browser) {
        CReportList::mouseMoveEvent(event);
        return;
    }
    if (event->buttons() & Qt::LeftButton) {
        if (drag_.Active()) setFocus(Qt::MouseFocusReason);
        if (drag_.PressedRow() != -1) {
            drag_.Start();
            if (!drag_.Rows().empty()) drag_.ShowCursor(AudioDrag::Cursor::Drag);
        }
        if (drag_.Active() && !drag_.Rows().empty() && OutsideOwnWindows(event->globalPosition().toPoint())) {
            DragOut();
            return;
        }
        // The list's own rubber-band selection and auto-scroll stay off
        // while audios are dragged.
        if (drag_.Active()) return;
    } else if (drag_.Shown() != AudioDrag::Cursor::Normal) {
        drag_.ShowCursor(AudioDrag::Cursor::Normal);
    }
    CReportList::mouseMoveEvent(event);
}

void CWavoriaView::DragOut()
{
    std::vector<std::string> paths;
    for (const CAudioDataRecord* record : drag_.Records()) paths.push_back(record->Path);
    // The drag ends here as a release outside the windows ends it; the
    // standard drag takes the button's release.
    drag_.End();
    DragFilesOut(viewport(), paths);
}

void CWavoriaView::contextMenuEvent(QContextMenuEvent* event)
{
    rightClickRow_ = RowAt(event->pos());
    if (rightClickRow_ != -1 && popupMenu_) popupMenu_->popup(event->globalPos());
}

void CWavoriaView::focusInEvent(QFocusEvent* event)
{
    hasFocus_ = true;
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
    hasFocus_ = false;
    emptyClickSeen_ = false;
    StopPlayback();
    CReportList::focusOutEvent(event);
    viewport()->update();
}

bool CWavoriaView::PlaybackKey(int key, Qt::KeyboardModifiers modifiers)
{
    // In the collection window these keys stop at the list.
    const bool ownKeys = place_ == Place::Collection;
    // The main block's keys; the keypad's plus and minus are other keys.
    const bool keypad = modifiers & Qt::KeypadModifier;
    switch (key) {
        case Qt::Key_Escape:
            if (player_) player_->StopList();
            return ownKeys;
        case Qt::Key_Space:
            // Space ends a played list, or plays the selection one after another.
            if (player_) player_->PlayOrStopSelection();
            return ownKeys;
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            if (!keypad && place_ == Place::Browser) emit AddToCollectionRequested();
            return false;
        case Qt::Key_Minus:
            if (keypad || !ownKeys) return false;
            emit RemoveRequested();
            return true;
        default:
            return false;
    }
}

void CWavoriaView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Asterisk && place_ == Place::Browser) {
        ToggleFavourite();
        return;
    }
    if (event->key() == Qt::Key_T && event->modifiers() == Qt::ControlModifier && place_ == Place::Browser) {
        EditTags();
        return;
    }
    if (event->key() == Qt::Key_L && event->modifiers() == Qt::ControlModifier) {
        if (CAudioDataRecord* record = RecordAt(currentIndex().row()); record && services_.Likeness)
            services_.Likeness->FindSimilar(*record);
        return;
    }
    // Esc ends a result shown in place of the rows, as it ends a search.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && place_ == Place::Browser &&
        services_.Likeness)
        services_.Likeness->Back();
    if (PlaybackKey(event->key(), event->modifiers())) return;
    CReportList::keyPressEvent(event);
}

void CWavoriaView::AddMenuCommands()
{
    // The row under the last right click, or none.
    auto clicked = [this] { return rightClickRow_ != -1 ? RecordAt(rightClickRow_) : nullptr; };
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
        [this] { return rightClickRow_ != -1; });
    menuCommands_.Add({cmd::DeleteFromDisk}, withFiles([clicked](IAudioFileActions& files) {
                          if (CAudioDataRecord* record = clicked()) files.DeleteRecordFromDisk(record);
                      }));
    menuCommands_.Add({cmd::EnterComment}, withFiles([this](IAudioFileActions&) {
                          if (rightClickRow_ != -1) EditComment(rightClickRow_);
                      }));
    menuCommands_.Add({cmd::ToggleFavourite}, [this] { ToggleFavourite(); });
    menuCommands_.Add({cmd::EditTags}, [this] { EditTags(); });
    menuCommands_.Add({cmd::FindSimilar}, [this, clicked] {
        if (CAudioDataRecord* record = clicked(); record && services_.Likeness) services_.Likeness->FindSimilar(*record);
    });
}

CTagsDialog* CWavoriaView::EditTags()
{
    if (!services_.Document) return nullptr;
    std::vector<int> rows;
    GetSelectedRows(*this, rows);
    std::vector<RecordPtr> records;
    for (int row : rows)
        if (CAudioDataRecord* record = RecordAt(row)) records.push_back(record->shared_from_this());
    if (records.empty()) return nullptr;
    auto* dialog = new CTagsDialog(*services_.Document, services_.Boxes, std::move(records), window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->show();
    return dialog;
}

void CWavoriaView::ToggleFavourite()
{
    if (!services_.Document) return;
    std::vector<int> rows;
    GetSelectedRows(*this, rows);
    std::vector<CAudioDataRecord*> records;
    bool all = true;  // every selected row is a favourite already: the mark comes off
    for (int row : rows)
        if (CAudioDataRecord* record = RecordAt(row)) {
            records.push_back(record);
            all = all && record->HasFlag(Favourite);
        }
    if (!records.empty()) services_.Document->SetFavourite(records, !all);
}

void CWavoriaView::ShowContainingDirectory()
{
    const CAudioDataRecord* record = rightClickRow_ != -1 ? RecordAt(rightClickRow_) : nullptr;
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
