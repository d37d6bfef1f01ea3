#pragma once

#include <QCursor>

namespace wavoria {

// The two cursors of a drag of audios, drawn for Wavoria: 344 while nothing
// under the pointer would take the audios, 345 while releasing would add
// them to a collection. Any other number gives the ordinary arrow.
QCursor LoadCursor(int resourceId);

}  // namespace wavoria
