#pragma once

#include <QMetaType>

#include "browse/ReportRowsModel.h"
#include "core/AudioRecords.h"

Q_DECLARE_METATYPE(wavoria::tag_Folder*)

namespace wavoria {

// The rows of the collections list: one per collection of the document, in
// its order. The document owns the collections; the list shows them again
// whenever they change, before a removed one is freed.
class CollectionRowsModel : public TypedRowsModel<tag_Folder*> {
    Q_OBJECT

public:
    explicit CollectionRowsModel(QString header, QObject* parent = nullptr);

    tag_Folder* CollectionAt(int row) const;

protected:
    QVariant CellData(int row, int column, int role) const override;
};

}  // namespace wavoria
