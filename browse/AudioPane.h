#pragma once

#include <QWidget>
#include <memory>

#include "browse/AudioSearch.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QToolButton;

namespace wavoria {

class CWavoriaView;
class WavePictures;

// The middle pane of the main window: a search row (the field that finds
// audios by name, and the toggle of its scope) and two filter rows (format,
// rate, channels, bit depth, length from-to; tempo from-to with half and
// double tempo, key with the compatible keys, loudness from-to, loop or
// one-shot, favourites only) over the audio list. The list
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
    // The sound row's: a bound at its minimum asks nothing; the key box's
    // data is 1 + tonic, + 12 for minor.
    static constexpr double LoudnessNone = -80.0;
    QDoubleSpinBox* TempoFromFilter() const { return tempoFrom_; }
    QDoubleSpinBox* TempoToFilter() const { return tempoTo_; }
    QCheckBox* HalfDoubleFilter() const { return halfDouble_; }
    QComboBox* KeyFilter() const { return key_; }
    QCheckBox* CompatibleFilter() const { return compatible_; }
    QDoubleSpinBox* LoudnessFromFilter() const { return loudFrom_; }
    QDoubleSpinBox* LoudnessToFilter() const { return loudTo_; }
    QComboBox* TypeFilter() const { return type_; }
    QCheckBox* FavouritesFilter() const { return favourites_; }
    // Beside the search field: tags, a comma between two, all or any of them.
    QLineEdit* TagsFilter() const { return tagsField_; }
    QComboBox* TagsMatch() const { return tagsAny_; }
    // Where the tags filter finds tags by name (the document's book, which
    // outlives the pane); the field completes from its tags.
    void SetTagBook(const TagBook* tags);
    // Tags were given or taken: the completion and the filter follow.
    void TagsChanged();
    // Every folder's audios with the tag (a click in the tag list).
    void ShowTag(const QString& name);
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
    QDoubleSpinBox* tempoFrom_;
    QDoubleSpinBox* tempoTo_;
    QCheckBox* halfDouble_;
    QComboBox* key_;
    QCheckBox* compatible_;
    QDoubleSpinBox* loudFrom_;
    QDoubleSpinBox* loudTo_;
    QComboBox* type_;
    QCheckBox* favourites_;
    QLineEdit* tagsField_;
    QComboBox* tagsAny_;
    const TagBook* tags_ = nullptr;
    AudioSearch* search_ = nullptr;  // child of the pane
};

}  // namespace wavoria
