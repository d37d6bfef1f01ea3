#include "extras/Editor.h"

#include <QPlainTextEdit>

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
    if (IsOpen == 1 && window_) {
        window_->setPlainText(text);
        window_->show();
        return 1;
    }
    if (!parent) {
        IsOpen = 0;
        return 0;
    }
    window_ = new QPlainTextEdit(parent);
    window_->setObjectName(QStringLiteral("CommentEditor"));
    window_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    window_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    window_->setGeometry(rect);
    window_->setPlainText(text);
    window_->show();
    IsOpen = 1;
    return 1;
}

int CEditor::EndEdit()
{
    if (doc_ && record_ && window_ && record_->IsAlive()) doc_->SetComment(*record_, FromField(window_->toPlainText()));
    record_.reset();
    IsOpen = 0;
    if (window_) delete window_.data();
    return 1;
}

}  // namespace wavoria
