#include "browse/AudioPane.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include "browse/WavoriaView.h"

namespace wavoria {

CAudioPane::CAudioPane(WavePictures* pictures, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AudioPane"));
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("SearchField"));
    field_->setPlaceholderText(QStringLiteral("Find by name (Ctrl+F)"));
    field_->setAccessibleName(QStringLiteral("Find by name"));
    field_->setClearButtonEnabled(true);
    field_->installEventFilter(this);

    scope_ = new QToolButton(this);
    scope_->setObjectName(QStringLiteral("SearchScope"));
    scope_->setText(QStringLiteral("All folders"));
    scope_->setCheckable(true);
    scope_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    scope_->setToolTip(QStringLiteral("Find in every folder of the last scan, not only the chosen one"));

    list_ = new CWavoriaView(pictures, this);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(field_, 1);
    row->addWidget(scope_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addLayout(row);
    column->addWidget(list_, 1);
    // The text field's row keeps the height its controls need.
    scope_->setFixedHeight(field_->sizeHint().height());
}

void CAudioPane::SetSearchSources(AudioSearch::Sources sources)
{
    delete search_;
    search_ = new AudioSearch(list_, std::move(sources), this);
    connect(field_, &QLineEdit::textChanged, search_, &AudioSearch::SetQuery);
    connect(scope_, &QToolButton::toggled, search_, &AudioSearch::SetLibraryScope);
    list_->SetFolderFilter([search = search_](const tag_Folder& folder) {
        search->FolderChosen(folder);
        return true;
    });
    search_->SetLibraryScope(scope_->isChecked());
    search_->SetQuery(field_->text());
}

void CAudioPane::FocusSearch()
{
    field_->setFocus(Qt::ShortcutFocusReason);
    field_->selectAll();
}

bool CAudioPane::eventFilter(QObject* watched, QEvent* event)
{
    // The names are gathered for searching as soon as the field is about to be used.
    if (watched == field_ && event->type() == QEvent::FocusIn && search_) search_->Prepare();
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            field_->clear();
            list_->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace wavoria
