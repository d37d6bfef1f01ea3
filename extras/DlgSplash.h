#pragma once

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "extras/StaticTransparent.h"

namespace wavoria {

// The progress window of a folder scan: a borderless picture window with three
// lines of white text. The object lives as long as the main frame; its window
// exists only while a scan runs and is made again for the next one.
class CDlgSplash {
public:
    explicit CDlgSplash();
    ~CDlgSplash();
    CDlgSplash(const CDlgSplash&) = delete;
    CDlgSplash& operator=(const CDlgSplash&) = delete;

    // Makes the window (hidden) as a frameless window owned by parent, so it
    // stays above it; puts the three lines in place, centres the window on
    // parent (on the screen without one) and empties the lines. With a window
    // already there nothing changes. Returns true when a window exists.
    bool Create(QWidget* parent);
    bool HasWindow() const;
    QWidget* Window() const;
    void Show();
    // Destroys the window and its lines; the object stays for the next scan.
    void DestroyWindow();

    // Each does nothing while there is no window.
    // The top line's text; it shows when the window next paints that area.
    void SetTopLine(const QString& text);
    // The folder being read: the band of the window across the middle line's
    // height is repainted (background and text).
    void SetMiddleLine(const QString& text);
    // The file just found: the bottom line's rectangle is repainted.
    void SetBottomLine(const QString& text);

    // The lines while the window exists, else null.
    CStaticTransparent* TopLine() const { return topLine_; }
    CStaticTransparent* MiddleLine() const { return middleLine_; }
    CStaticTransparent* BottomLine() const { return bottomLine_; }

    // Size of the window and places of its lines, in window pixels.
    static QSize WindowSize();
    static QRect TopLineRect();
    static QRect MiddleLineRect();
    static QRect BottomLineRect();

private:
    void InitWindow();
    CStaticTransparent* MakeLine(const QRect& place, const QString& name);

    QPixmap background_;
    QPointer<QWidget> window_;
    QPointer<CStaticTransparent> middleLine_;
    QPointer<CStaticTransparent> topLine_;
    QPointer<CStaticTransparent> bottomLine_;
};

}  // namespace wavoria
