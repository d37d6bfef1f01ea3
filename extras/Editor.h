#pragma once

#include <QPlainTextEdit>
#include <QPointer>

#include "core/AudioRecords.h"
#include "core/MessageBoxes.h"
#include "core/WavoriaDoc.h"

class QRect;
class QWidget;

namespace wavoria {

// The in-place editor of an audio's comment, laid over the comment cell of a
// row. Each list that shows audios owns one. It keeps the edited record
// alive on its own (a rescan may drop the record while the field is open)
// and hands the text to the document only for a record that still exists,
// so every list showing the record hears of it. Without a document nothing
// is written. A text holding one of the collection file's tags is not
// stored (it would be cut at the next save and load); the user is told
// through the message boxes, when there are any.
class CEditor {
public:
    static constexpr int ControlId = 200002;

    explicit CEditor(CWavoriaDoc* doc = nullptr, IMessageBoxes* boxes = nullptr) : doc_(doc), boxes_(boxes) {}
    ~CEditor();
    CEditor(const CEditor&) = delete;
    CEditor& operator=(const CEditor&) = delete;

    // Shows record's comment in a multi-line field over rect in parent; a
    // second start while open only switches the record and the text.
    int StartEdit(QWidget* parent, const QRect& rect, CAudioDataRecord* record);
    // The record's comment becomes the field's text ("\r\n" between lines),
    // unless the text holds a collection file tag; the field goes either way.
    int EndEdit();

    void SetDocument(CWavoriaDoc* doc, IMessageBoxes* boxes = nullptr)
    {
        doc_ = doc;
        boxes_ = boxes;
    }

    // The message shown when a comment holding tag is not stored.
    static std::string RefusedCommentText(std::string_view tag);

    // Whether the field is showing: set by StartEdit, cleared by EndEdit.
    bool IsOpen() const { return isOpen_; }
    CAudioDataRecord* EditedRecord() const { return record_.get(); }
    QPlainTextEdit* Window() const { return window_; }

private:
    CWavoriaDoc* doc_;      // not owned; outlives the lists
    IMessageBoxes* boxes_;  // not owned; outlives the lists
    RecordPtr record_;
    bool isOpen_ = false;
    QPointer<QPlainTextEdit> window_;
};

}  // namespace wavoria
