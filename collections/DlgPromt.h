#pragma once

#include <QDialog>
#include <string>
#include <string_view>

#include "core/MessageBoxes.h"

class QLineEdit;
class QPushButton;

namespace wavoria {

// A modal one-line prompt: the question is the window's title. A new
// prompt's field is empty; it keeps its text from one Ask to the next. OK
// takes the text as typed (also an empty one) as the answer, Cancel and Esc
// leave the answer as it was. A text holding one of the collection file's
// tags is refused: the user is told why and the prompt stays open to mend
// it, since the name would otherwise be cut at the next save and load.
class CDlgPromt : public QDialog {
    Q_OBJECT

public:
    static constexpr int EditId = 1005;

    // boxes: where a refused text is explained; none refuses silently.
    explicit CDlgPromt(IMessageBoxes* boxes = nullptr, QWidget* parent = nullptr);

    // Runs the dialog modally with prompt as its title: 1 (OK) or 2 (Cancel).
    virtual int Ask(const std::string& prompt);
    // The text last taken by OK; empty before the first. A cancelled Ask
    // leaves it as it was.
    const std::string& Answer() const { return answer_; }

    // The message shown when a typed name holding tag is refused.
    static std::string RefusedNameText(std::string_view tag);

    QLineEdit* Field() const { return field_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    IMessageBoxes* boxes_;  // not owned
    std::string answer_;
    std::string prompt_;  // the title of the running Ask
    QLineEdit* field_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

}  // namespace wavoria
