#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "core/Options.h"

class QCheckBox;
class QComboBox;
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

    // Replaces what "Set Path" asks for the editor program with choose: it
    // returns the program's path, empty when cancelled (the path then stays).
    // A file dialog over this one until then; an empty function counts as
    // cancelled. For tests, which cannot answer a native file dialog.
    void SetEditorChooser(std::function<QString()> choose);

    // The row height in steps of ten pixels and the preview length in whole
    // seconds: taken from the options by Prepare (rounded down), then moved
    // by the sliders; OK stores them back.
    int HeightSteps() const { return heightSteps_; }
    int PreviewSeconds() const { return previewSeconds_; }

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
    QCheckBox* SortByHeaderBox() const { return sortByHeader_; }
    QSlider* HeightSlider() const { return heightSlider_; }
    QSlider* PreviewSlider() const { return previewSlider_; }
    QLineEdit* HeightText() const { return heightText_; }
    QLineEdit* PreviewText() const { return previewText_; }
    QLineEdit* EditorPath() const { return editorPath_; }
    // Where previews play: "system default" (no data) first, then the
    // devices SetOutputDevices gave, each with its name as data.
    QComboBox* OutputDeviceBox() const { return outputDevice_; }
    QCheckBox* MatchLoudnessBox() const { return matchLoudness_; }
    QCheckBox* LoopPreviewBox() const { return loopPreview_; }
    // Beside the preview's duration: the whole file instead.
    QCheckBox* WholeFileBox() const { return wholeFile_; }
    // The output devices to offer (CSoundPlayer::OutputDevices), read when
    // the dialog is next prepared.
    void SetOutputDevices(std::vector<std::string> names) { outputDevices_ = std::move(names); }

public slots:
    void accept() override;

private:
    void AddFurtherTypes(QGroupBox* typesGroup);
    void FitControlsToTexts(QPushButton* ok, QPushButton* cancel, QPushButton* setPath);

    Options* edited_ = nullptr;
    std::function<QString()> chooseEditor_;
    int heightSteps_ = 0;
    int previewSeconds_ = 0;
    QGroupBox* editorGroup_;
    QCheckBox* playbackOnClick_;
    QCheckBox* playbackOnMove_;
    QCheckBox* onePath_;
    std::vector<QCheckBox*> types_;
    std::vector<std::string> typeTokens_;
    QCheckBox* reopen_;
    QCheckBox* sortByHeader_;
    QSlider* heightSlider_;
    QSlider* previewSlider_;
    QGroupBox* outputGroup_;
    QComboBox* outputDevice_;
    QCheckBox* matchLoudness_;
    QCheckBox* loopPreview_;
    QCheckBox* wholeFile_;
    std::vector<std::string> outputDevices_;
    QLineEdit* heightText_;
    QLineEdit* previewText_;
    QLineEdit* editorPath_;
};

}  // namespace wavoria
