#pragma once

#include <QListWidget>
#include <string>

namespace wavoria {

class FolderList;
class TagBook;

// The tags of the scanned library, below the folder tree: each with the
// number of files that carry it, by name; a click on one asks for its
// files (TagChosen). Refreshed by its owner when tags or the library
// change. The folders and the book are the window's and outlive the list.
class CTagList : public QListWidget {
    Q_OBJECT

public:
    CTagList(const FolderList& folders, const TagBook& tags, QWidget* parent = nullptr);

    // Counts again: one pass over the records, each counted once per
    // scanned folder that holds it.
    void Refresh();

signals:
    void TagChosen(const QString& name);

private:
    const FolderList& folders_;
    const TagBook& tags_;
};

}  // namespace wavoria
