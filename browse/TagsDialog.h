#pragma once

#include <QDialog>
#include <vector>

#include "core/AudioRecords.h"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace wavoria {

class CWavoriaDoc;
class IMessageBoxes;
class TagBook;

// The field completes from the tags in use, letter case aside (none: no
// completion); called again when tags come or go.
void CompleteTags(QLineEdit& field, const TagBook* tags);

// The tags of the selected rows' files: those every one of them carries,
// those only some carry, and a field (completing from the tags in use) to
// add one. Adding and removing act on every file at once, through the
// document, and are kept at once. The records are held while the window
// is open; the document and the message boxes outlive it.
class CTagsDialog : public QDialog {
    Q_OBJECT

public:
    CTagsDialog(CWavoriaDoc& doc, IMessageBoxes* boxes, std::vector<RecordPtr> records, QWidget* parent = nullptr);

    QListWidget* SharedList() const { return shared_; }
    QListWidget* PartialList() const { return partial_; }
    QLineEdit* TagField() const { return field_; }
    QPushButton* AddButton() const { return add_; }
    QPushButton* RemoveButton() const { return remove_; }

    // Adds the field's tag (a message says why a text cannot be one).
    void AddTyped();
    // Takes the tags chosen in either list off every file.
    void RemoveChosen();

private:
    void Fill();
    std::vector<CAudioDataRecord*> Records() const;

    CWavoriaDoc& doc_;
    IMessageBoxes* boxes_;
    std::vector<RecordPtr> records_;
    QListWidget* shared_;
    QListWidget* partial_;
    QLineEdit* field_;
    QPushButton* add_;
    QPushButton* remove_;
};

}  // namespace wavoria
