/*
 * Builds a fixed-size prompt in dialog units and runs it modally. Ask stores the title and blocks
 * in exec; showing the window applies that title and focuses the field. OK leads to accept, which
 * either stores the text and ends exec or explains the refusal and leaves the prompt running.
 */
#include "collections/DlgPromt.h"

#include <QLineEdit>
#include <QPushButton>

#include "core/CollectionFile.h"
#include "extras/DialogUnits.h"

namespace wavoria {

CDlgPromt::CDlgPromt(IMessageBoxes* boxes, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), boxes_(boxes)
{
    setObjectName(QStringLiteral("DlgPromt"));
    setWindowTitle(QStringLiteral("Dialog"));
    setFixedSize(DialogUnitsToPixels(316, 38));

    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("Edit1005"));
    field_->setGeometry(DialogUnitsToPixels(7, 7, 302, 13));
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("OK"));
    ok_->setGeometry(DialogUnitsToPixels(205, 21, 50, 14));
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("Cancel"));
    cancel_->setGeometry(DialogUnitsToPixels(259, 21, 50, 14));
    // Wider texts than the layout's fonts had push Cancel along and widen the prompt.
    const QRect laidOut = ChildrenExtent(this);
    GrowToText(ok_);
    GrowToText(cancel_);
    // The gap matches the layout: OK ends at 205 + 50 = 255 and Cancel starts at 259, which leaves
    // 4 units.
    KeepRowApart({ok_, cancel_}, DialogUnitsToPixelsX(4));
    GrowToChildren(this, laidOut);
    setTabOrder(field_, ok_);
    setTabOrder(ok_, cancel_);
    connect(ok_, &QPushButton::clicked, this, &CDlgPromt::accept);
    connect(cancel_, &QPushButton::clicked, this, &CDlgPromt::reject);
}

int CDlgPromt::Ask(const std::string& prompt)
{
    prompt_ = prompt;
    // A result other than Accepted counts as 2, so Esc and Cancel look the same to the caller.
    return exec() == QDialog::Accepted ? 1 : 2;
}

std::string CDlgPromt::RefusedNameText(std::string_view tag)
{
    return "A name must not contain \"" + std::string(tag) +
           "\": it marks the parts of a collection file, so the name would be lost when the collection is saved "
           "and opened again.";
}

void CDlgPromt::showEvent(QShowEvent* event)
{
    setWindowTitle(QString::fromStdString(prompt_));
    QDialog::showEvent(event);
    field_->setFocus(Qt::OtherFocusReason);
}

void CDlgPromt::accept()
{
    const std::string text = field_->text().toStdString();
    const std::string_view tag = FindCollectionTag(text);
    // An empty tag means the text holds none and can be taken.
    if (!tag.empty()) {
        if (boxes_) boxes_->Show(RefusedNameText(tag), MessageButtons::Ok);
        activateWindow();  // back from the message box, typing goes on here
        field_->setFocus(Qt::OtherFocusReason);
        // QDialog::accept is not reached, so exec goes on and answer_ keeps its earlier text.
        return;
    }
    // Stored before the base call ends exec, so Answer is up to date when Ask returns.
    answer_ = text;
    QDialog::accept();
}

}  // namespace wavoria
