#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "core/Options.h"

class QCheckBox;
class QGroupBox;
class QPushButton;
class QLineEdit;
class QSlider;

namespace wavoria {

// The modal "Preferencies" dialog. It edits the frame's options in place on
// OK and notes in ChangedMask what must be applied at once.
class CDlgPreferencies : public QDialog {
    Q_OBJECT

public:
    explicit CDlgPreferencies(QWidget* parent = nullptr);

    // Shows the dialog for options; 1 for OK, 2 for Cancel.
    int DoModal(Options& options);
    // What DoModal does before it runs: fills the controls from options.
    void Prepare(Options& options);

    // Asks for the editor program; empty when cancelled. A file dialog by
    // default; tests put their answer here.
    std::function<QString()> ChooseEditor;

    int HeightSteps = 0;
    int PreviewSeconds = 0;

    QCheckBox* PlaybackOnClickBox() const { return playbackOnClick_; }
    QCheckBox* PlaybackOnMoveBox() const { return playbackOnMove_; }
    QCheckBox* OnePathBox() const { return onePath_; }
    // 0 wav, 1 aif, 2 au, then one box per further ending the audio library
    // reads, in the order of TypeTokens.
    QCheckBox* TypeBox(int i) const { return types_[i]; }
    int TypeBoxCount() const { return static_cast<int>(types_.size()); }
    // The token of each type box, its "|" included.
    const std::vector<std::string>& TypeTokens() const { return typeTokens_; }
    QCheckBox* ReopenBox() const { return reopen_; }
    QSlider* HeightSlider() const { return heightSlider_; }
    QSlider* PreviewSlider() const { return previewSlider_; }
    QLineEdit* HeightText() const { return heightText_; }
    QLineEdit* PreviewText() const { return previewText_; }
    QLineEdit* EditorPath() const { return editorPath_; }

public slots:
    void accept() override;

private:
    void AddFurtherTypes(QGroupBox* typesGroup);
    void FitControlsToTexts(QPushButton* ok, QPushButton* cancel, QPushButton* setPath);

    Options* edited_ = nullptr;
    QGroupBox* editorGroup_;
    QCheckBox* playbackOnClick_;
    QCheckBox* playbackOnMove_;
    QCheckBox* onePath_;
    std::vector<QCheckBox*> types_;
    std::vector<std::string> typeTokens_;
    QCheckBox* reopen_;
    QSlider* heightSlider_;
    QSlider* previewSlider_;
    QLineEdit* heightText_;
    QLineEdit* previewText_;
    QLineEdit* editorPath_;
};

}  // namespace wavoria
