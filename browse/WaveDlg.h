#pragma once

#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "core/AudioFile.h"
#include "resources/CommandTable.h"

class QDialog;
class QMenuBar;
class QPainter;
class QPlainTextEdit;
class QPushButton;

namespace wavoria {

// The filter both file dialogs of the wave dialog offer, as description and
// pattern pairs: "Description|patterns|...||".
inline constexpr const char* WaveFileFilter = "audio Files (*.wav; *.aif)|*.wav; *.aif|All Files (*.*)|*.*||";

// "Description|patterns|...||" as Qt name filters, one per pair: the
// description stays whole, followed by its patterns in Qt's form
// ("*.wav; *.aif" becomes "(*.wav *.aif)", "*.*" matches every file). A file
// dialog that hides filter details shows exactly the descriptions.
QStringList NameFiltersOf(const std::string& filter);

// What a file dialog of the wave dialog asks for.
struct WaveFileQuestion {
    bool Save = false;  // a save dialog (existing files are replaced without asking); else an open
                        // dialog that accepts only existing files
    std::string Filter;
    std::string InitialName;
    std::string DefaultExtension;  // without the dot
};

// The program's own file dialog for the question, modal over parent: the
// chosen path, or empty when the user cancels.
std::string AskWaveFile(QWidget* parent, const WaveFileQuestion& question);

// The wave view: an owner-drawn area; every paint is handed to the painter
// set by its owner, with the area's rectangle. The area is opaque: nothing is
// erased before. Without a painter it shows black.
class CWaveView : public QWidget {
public:
    using Painter = std::function<void(QPainter& painter, const QRect& rect)>;

    explicit CWaveView(QWidget* parent);
    void SetPainter(Painter paint);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Painter paint_;
};

// The modeless "Wave Dialog": opens one audio file at a time, draws its
// first five seconds large, lists its format values and how long each
// drawing took, and saves the samples read as a 16-bit WAV under another
// name. The main window owns one object for the whole run; its window
// exists from a showing until "CLOSE" or Esc, which also release the
// samples. Never shows a message box.
class CWaveDlg {
public:
    static constexpr std::int32_t ReadLimitMs = 5000;

    CWaveDlg();
    ~CWaveDlg();
    CWaveDlg(const CWaveDlg&) = delete;
    CWaveDlg& operator=(const CWaveDlg&) = delete;

    // Makes the window first if there is none, a top-level window owned by
    // parent, then shows it.
    void Show(QWidget* parent);
    bool HasWindow() const { return !window_.isNull(); }
    QDialog* Window() const { return window_; }
    // Releases the samples and destroys the window (deferred: "CLOSE" asks
    // for it from inside the window). The object stays for the next showing.
    void DestroyWindow();

    // "Open": asks for a file, reads its first five seconds, paints them at
    // once and appends the four format lines. A file that cannot be read
    // leaves the view black and repeats the last values read.
    void OnOpen();
    // "Safe As": asks for a path and writes the samples read there as a
    // 16-bit PCM WAV; silently nothing without samples or when the file
    // cannot be written.
    void OnSaveAs();
    // Paints the wave view into its rectangle (which starts at 0, 0) and,
    // while samples are held, appends "Zeichnen in <ms> ms".
    void DrawWaveView(QPainter& painter, const QRect& rect);
    // Replaces the text box's content by text, or with append adds "\r\n"
    // and text to it. Nothing without a window.
    void SetText(const std::string& text, bool append);

    using FileChooser = std::function<std::string(const WaveFileQuestion&)>;
    // Replaces how "Open" and "Safe As" ask the user for a file with choose:
    // it returns the path, empty when cancelled. AskWaveFile over the window
    // until then; an empty function counts as cancelled. For tests, which
    // cannot answer the file dialog.
    void SetFileChooser(FileChooser choose);

    // The window's controls; null without a window.
    QMenuBar* MenuBar() const { return menuBar_; }
    QPushButton* CloseButton() const { return close_; }
    CWaveView* WaveView() const { return view_; }
    QPlainTextEdit* TextBox() const { return text_; }

    // The last picture painted from samples, as large as the wave view; null
    // before the first.
    const QImage& Picture() const { return picture_; }
    // The samples and format values of the file last opened; Info keeps the
    // values of the last successful read, also after the window closed, which
    // releases the samples.
    const AudioData& Audio() const { return audio_; }

private:
    void BuildWindow(QWidget* parent);

    FileChooser chooseFile_;
    QImage picture_;
    AudioData audio_;

    // The menu's commands.
    CommandTable menuCommands_;
    QPointer<QDialog> window_;
    QPointer<QMenuBar> menuBar_;
    QPointer<QPushButton> close_;
    QPointer<CWaveView> view_;
    QPointer<QPlainTextEdit> text_;
};

}  // namespace wavoria
