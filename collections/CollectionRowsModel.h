#pragma once

#include <QMetaType>
#include <string>

#include "browse/ReportRowsModel.h"
#include "core/AudioRecords.h"

Q_DECLARE_METATYPE(wavoria::tag_Folder*)

namespace wavoria {

// "Name (count)": a collection named Drums holding 12 audios reads Drums (12).
std::string CollectionRowText(const tag_Folder& collection);

// The rows of the collections list: one per collection of the document, in
// its order. The document owns the collections; the list shows them again
// whenever they change, before a removed one is freed. A row's text comes
// from its collection each time, so a rename or a new member needs no
// change to the row.
class CollectionRowsModel : public TypedRowsModel<tag_Folder*> {
    Q_OBJECT

public:
    explicit CollectionRowsModel(QString header, QObject* parent = nullptr);

    tag_Folder* CollectionAt(int row) const;
    // The row showing the collection, or -1.
    int RowOf(const tag_Folder* collection) const;

protected:
    QVariant CellData(int row, int column, int role) const override;
};

}  // namespace wavoria
