#pragma once

#include <QWidget>
#include <memory>

#include "browse/AudioSearch.h"

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QToolButton;

namespace wavoria {

class CWavoriaView;
class WavePictures;

// The middle pane of the main window: a search row (the field that finds
// audios by name, and the toggle of its scope) and a filter row (format,
// rate, channels, bit depth, length from-to) over the audio list. The list
// stays the one everybody talks to; the pane only puts the rows above it.
class CAudioPane : public QWidget {
    Q_OBJECT

public:
    // pictures: as for the list.
    explicit CAudioPane(WavePictures* pictures, QWidget* parent = nullptr);

    CWavoriaView* List() const { return list_; }
    QLineEdit* SearchField() const { return field_; }
    // Checked: the search covers every folder of the last scan.
    QToolButton* ScopeButton() const { return scope_; }
    // The filter row's controls; the first entry of each combo box, and 0
    // in a length box, ask nothing.
    QComboBox* FormatFilter() const { return format_; }
    QComboBox* RateFilter() const { return rate_; }
    QComboBox* ChannelsFilter() const { return channels_; }
    QComboBox* BitsFilter() const { return bits_; }
    QDoubleSpinBox* FromFilter() const { return from_; }
    QDoubleSpinBox* ToFilter() const { return to_; }
    // What the filter row asks now.
    AudioFilter CurrentFilter() const;
    // None until the sources are set.
    AudioSearch* Search() const { return search_; }

    // Where the search finds the chosen folder, the scanned folders and the
    // status bar; typing searches from then on.
    void SetSearchSources(AudioSearch::Sources sources);
    // The field takes the keyboard focus with its text selected.
    void FocusSearch();

protected:
    // Esc in the field empties it and gives the focus to the list.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CWavoriaView* list_;
    QLineEdit* field_;
    QToolButton* scope_;
    QComboBox* format_;
    QComboBox* rate_;
    QComboBox* channels_;
    QComboBox* bits_;
    QDoubleSpinBox* from_;
    QDoubleSpinBox* to_;
    AudioSearch* search_ = nullptr;  // child of the pane
};

}  // namespace wavoria
