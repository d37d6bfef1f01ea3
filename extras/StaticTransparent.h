#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

class QFontMetrics;

namespace wavoria {

// Breaks text into the lines a word-wrapping label paints: each line is the
// longest start of the remaining text that is narrower than width, but at
// least one character (a width below 1 gives one character per line). Lines
// break after any character; spaces are kept where they fall. A surrogate pair
// counts as one character. Empty text gives no lines.
QStringList SplitLabelLines(const QString& text, const QFontMetrics& fm, int width);

// A label that paints only its text, in its own colour and font, and lets the
// parent's background show around and between the letters. A change of text,
// colour, wrapping or font shows at the label's next painting; the owner asks
// for that painting (the parent repaints its background under the label).
class CStaticTransparent : public QWidget {
    Q_OBJECT

public:
    explicit CStaticTransparent(QWidget* parent = nullptr);

    const QString& Text() const { return text_; }
    // Also the label's accessible name, so screen readers read what is painted.
    void SetText(const QString& text);

    const QColor& TextColor() const { return textColor_; }
    void SetTextColor(const QColor& colour) { textColor_ = colour; }

    // true: the text is broken into lines that fit the label's width;
    // false: one line from the top-left corner, cut off at the right edge.
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool wrap) { wordWrap_ = wrap; }

    // The font the text is painted in; at first the application's default
    // proportional font.
    const QFont& LabelFont() const { return font_; }

    // Replaces the label's font. A negative height is the character height in
    // pixels, a positive one the height of the whole character cell, 0 keeps the
    // default size. Bold gives the bold weight, otherwise the normal weight.
    // Returns 1.
    int CreateLabelFont(const QString& face, int height, bool bold, bool italic, bool underline);

    // A label on one line wants its whole text in its font; a wrapping label
    // wants its present width and the height of the lines it breaks into.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QColor textColor_{255, 255, 255};
    bool wordWrap_ = true;
    QFont font_;
};

}  // namespace wavoria
