/*
 * Keeps two lists of recent paths in step with the user's settings and a menu: a change to a list
 * is followed by Store and then UpdateMenu. The handlers set up by Register hold a position, not a
 * path, so a command opens whatever stands at that place when it is chosen. Opening an entry whose
 * target is gone removes it instead. Lists may change before AttachMenu is called; the menu is
 * then filled on attaching.
 */
#include "app/RecentCommands.h"

#include <QAction>
#include <QMenu>
#include <QSettings>
#include <filesystem>
#include <system_error>

#include "app/CollectionCommands.h"
#include "resources/CommandTable.h"
#include "app/MainFrame.h"
#include "app/OptionsStore.h"
#include "extras/PathText.h"
#include "resources/CommandIds.h"
#include "resources/MenuResource.h"

namespace wavoria {

namespace fs = std::filesystem;

RecentCommands::RecentCommands(CMainFrame& frame)
    : frame_(frame),
      folders_(FoldersSection, cmd::RecentCount),
      collectionFiles_(CollectionFilesSection, cmd::RecentCount)
{
    auto settings = OpenUserSettings();
    folders_.Load(*settings);
    collectionFiles_.Load(*settings);
}

// The handlers capture this, so the object must outlive their use by the table. The offset is the
// list index: RecentFolderFirst + 2 opens the third newest folder.
void RecentCommands::Register(CommandTable& table)
{
    for (int i = 0; i < cmd::RecentCount; ++i) {
        const auto index = static_cast<std::size_t>(i);
        table.Add({cmd::RecentFolderFirst + i}, [this, index] { OpenFolder(index); });
        table.Add({cmd::RecentCollectionFileFirst + i}, [this, index] { OpenCollectionFile(index); });
    }
}

void RecentCommands::AttachMenu(QMenu* menu)
{
    menu_ = menu;
    UpdateMenu();
}

void RecentCommands::FolderScanned(const std::string& path)
{
    folders_.Add(path);
    Store();
    UpdateMenu();
}

void RecentCommands::CollectionFileUsed(const std::string& path)
{
    collectionFiles_.Add(path);
    Store();
    UpdateMenu();
}

void RecentCommands::OpenFolder(std::size_t index)
{
    // Commands exist for the full capacity, but the list may be shorter.
    if (index >= folders_.Paths().size()) return;
    // A copy, because Remove erases the entry while the message still needs its path.
    const std::string path = folders_.Paths()[index];
    std::error_code ec;
    // With ec, a failed query returns false instead of throwing, and is then treated like a
    // missing folder.
    if (!fs::is_directory(path, ec)) {
        folders_.Remove(path);
        Store();
        UpdateMenu();
        frame_.Boxes().Show("The folder " + path + " no longer exists. It was removed from the recent folders.",
                            MessageButtons::Ok);
        return;
    }
    frame_.StartScan(path);
}

void RecentCommands::OpenCollectionFile(std::size_t index)
{
    if (index >= collectionFiles_.Paths().size()) return;
    const std::string path = collectionFiles_.Paths()[index];
    std::error_code ec;
    // A directory under this name fails the test too, and its entry goes.
    if (!fs::is_regular_file(path, ec)) {
        collectionFiles_.Remove(path);
        Store();
        UpdateMenu();
        frame_.Boxes().Show(
            "The collection file " + path + " no longer exists. It was removed from the recent collection files.",
            MessageButtons::Ok);
        return;
    }
    frame_.Collections().OpenCollectionsFileAfterAsking(path);
}

void RecentCommands::ReopenLast()
{
    if (frame_.CurrentOptions().ReopenAtStart == 0) return;
    // The lists are tried separately, so a collection file that is gone does not keep the folder
    // from opening.
    if (!collectionFiles_.Paths().empty()) OpenCollectionFile(0);
    // A library the index knows shows at once, even while its drive is away.
    if (!folders_.Paths().empty() && !frame_.ReopenFolder(folders_.Paths()[0])) OpenFolder(0);
}

// Writes both sections even when one list changed.
void RecentCommands::Store() const
{
    auto settings = OpenUserSettings();
    folders_.Save(*settings);
    collectionFiles_.Save(*settings);
    settings->sync();
}

void RecentCommands::UpdateMenu()
{
    if (!menu_) return;
    for (QAction* action : shown_) {
        menu_->removeAction(action);
        if (action->isSeparator()) delete action;  // the items stay: the command table's actions
    }
    // The deleted separators are still listed here and must go before the next update walks the
    // list.
    shown_.clear();
    // The items go in front of whatever follows the anchor item.
    QAction* before = nullptr;
    // Read after the old items are out, so that the insertion point cannot be one of them. If the
    // anchor is last or absent, before stays null and insertAction appends.
    const QList<QAction*> actions = menu_->actions();
    for (qsizetype i = 0; i + 1 < actions.size(); ++i)
        if (actions[i] == frame_.Action(RecentMenuAfter())) before = actions[i + 1];

    // The order must match RecentMenuLists(), since the two are paired by index.
    const RecentPaths* lists[] = {&folders_, &collectionFiles_};
    for (std::size_t l = 0; l < RecentMenuLists().size() && l < std::size(lists); ++l) {
        const RecentMenuList& place = RecentMenuLists()[l];
        const std::vector<std::string>& paths = lists[l]->Paths();
        if (paths.empty()) continue;
        QAction* separator = new QAction(menu_);
        separator->setSeparator(true);
        menu_->insertAction(before, separator);
        shown_.push_back(separator);
        for (int i = 0; i < place.Count && i < static_cast<int>(paths.size()); ++i) {
            const int command = place.FirstCommand + i;
            QAction* item = frame_.Action(command);
            // The action is made on first need and reused later with a new text.
            if (!item) item = frame_.MakeAction(command, QString());
            // fromStdString expects UTF-8, which a path's bytes need not be.
            const std::string shownPath = PathText(paths[static_cast<std::size_t>(i)]).toStdString();
            item->setText(QString::fromStdString(RecentItemText(i + 1, shownPath)));
            menu_->insertAction(before, item);
            shown_.push_back(item);
        }
    }
}

}  // namespace wavoria
