#pragma once

#include <QIcon>
#include <QPixmap>

namespace wavoria {

// Picture numbers of the bitmaps and icons Wavoria draws for itself.
enum PictureId : int {
    kIconFolderOpen = 317,        // open yellow folder (tree item that is open)
    kIconFolderClosed = 319,      // closed grey folder (tree item that is closed)
    kBitmapBackground = 353,      // 600 x 300: an ear and an eye on dark teal
    kBitmapToolFolderUp = 382,    // yellow folder with a blue up arrow
    kBitmapToolSaveTable = 384,   // blue-ruled table with a red arrow pointing down
    kBitmapToolOpenTable = 385,   // the same table with a green curved arrow
    kBitmapToolOptions = 386,     // blue gear wheel
    kBitmapToolOpenFolder = 390,  // yellow folder
    kBitmapToolReload = 391,      // yellow folder with a red circular arrow
    kBitmapHomePageButton = 393,  // 174 x 20: "go to wavoria hompage"
    kBitmapOkButton = 394,        // 74 x 21: "OK"
};

// The bitmap with the given number, drawn on first use and kept for later
// calls. The 32 x 32 toolbar pictures are drawn on black, their transparent
// colour, and come back with black masked out. An unknown number gives a
// null pixmap. GUI thread only.
QPixmap LoadBitmap(int resourceId);

// The icon with the given number (32 x 32, transparent around the picture);
// a null icon for an unknown number. GUI thread only.
QIcon LoadIcon(int resourceId);

}  // namespace wavoria
