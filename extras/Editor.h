#pragma once

#include <QPlainTextEdit>
#include <QPointer>

#include "core/AudioRecords.h"
#include "core/WavoriaDoc.h"

class QRect;
class QWidget;

namespace wavoria {

// The in-place editor of an audio's comment, laid over the comment cell of a
// row. Each list that shows audios owns one. It keeps the edited record
// alive on its own (a rescan may drop the record while the field is open)
// and hands the text to the document only for a record that still exists,
// so every list showing the record hears of it. Without a document nothing
// is written.
class CEditor {
public:
    static constexpr int ControlId = 200002;

    explicit CEditor(CWavoriaDoc* doc = nullptr) : doc_(doc) {}
    ~CEditor();
    CEditor(const CEditor&) = delete;
    CEditor& operator=(const CEditor&) = delete;

    // Shows record's comment in a multi-line field over rect in parent; a
    // second start while open only switches the record and the text.
    int StartEdit(QWidget* parent, const QRect& rect, CAudioDataRecord* record);
    // The record's comment becomes the field's text ("\r\n" between lines);
    // the field goes.
    int EndEdit();

    void SetDocument(CWavoriaDoc* doc) { doc_ = doc; }

    int IsOpen = 0;
    CAudioDataRecord* EditedRecord() const { return record_.get(); }
    QPlainTextEdit* Window() const { return window_; }

private:
    CWavoriaDoc* doc_;  // not owned; outlives the lists
    RecordPtr record_;
    QPointer<QPlainTextEdit> window_;
};

}  // namespace wavoria
