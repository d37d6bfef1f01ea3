/*
 * Edits an audio's comment in place: StartEdit fills a text field from the record, and EndEdit
 * hands the text to the document and deletes the field. Line breaks are converted on the way in
 * and back on the way out. The destructor ends an edit still open, so its text is stored under the
 * same conditions.
 */
#include "extras/Editor.h"

#include <QPlainTextEdit>

#include "core/CollectionFile.h"

namespace wavoria {

namespace {

// Comments keep Windows line breaks; the field works with "\n".
QString ToField(const std::string& comment)
{
    return QString::fromStdString(comment).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

std::string FromField(const QString& text)
{
    return QString(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n")).toStdString();
}

}  // namespace

CEditor::~CEditor()
{
    EndEdit();
}

int CEditor::StartEdit(QWidget* parent, const QRect& rect, CAudioDataRecord* record)
{
    record_ = record ? record->shared_from_this() : nullptr;
    const QString text = record ? ToField(record->Comment) : QString();
    // The QPointer turns null when the parent deletes the field, so isOpen_ alone does not prove
    // there is one to reuse.
    if (isOpen_ && window_) {
        window_->setPlainText(text);
        window_->show();
        return 1;
    }
    if (!parent) {
        isOpen_ = false;
        return 0;
    }
    window_ = new QPlainTextEdit(parent);
    window_->setObjectName(QStringLiteral("CommentEditor"));
    window_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    window_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    window_->setGeometry(rect);
    window_->setPlainText(text);
    window_->show();
    isOpen_ = true;
    return 1;
}

std::string CEditor::RefusedCommentText(std::string_view tag)
{
    return "The comment was not stored: it contains \"" + std::string(tag) +
           "\", which marks the entries of a collection file, so the comment would be lost when the "
           "collection is saved and opened again.";
}

int CEditor::EndEdit()
{
    std::string_view refusedTag;
    // A null record opens an empty field whose text goes nowhere, and a record no longer alive is
    // left untouched.
    if (doc_ && record_ && window_ && record_->IsAlive()) {
        const std::string comment = FromField(window_->toPlainText());
        refusedTag = FindCollectionTag(comment);
        if (refusedTag.empty()) doc_->SetComment(*record_, comment);
    }
    record_.reset();
    isOpen_ = false;
    // Deleting the field nulls window_, so a second EndEdit, such as the destructor's, finds
    // nothing to store or delete.
    if (window_) delete window_.data();
    // Told once the field is gone: the box runs an event loop of its own.
    if (!refusedTag.empty() && boxes_) boxes_->Show(RefusedCommentText(refusedTag), MessageButtons::Ok);
    return 1;
}

}  // namespace wavoria
