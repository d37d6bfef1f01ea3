#pragma once

#include <string>
#include <vector>

// The main menu, its keys, the toolbar and the status-bar prompts as data,
// so the frame builds them from one place and tests read the same tables.
namespace wavoria {

struct MenuEntry {
    int Command;       // cmd::Separator for a separator
    const char* Text;  // UTF-8; "\t" separates the shown shortcut
};

struct MenuPopup {
    const char* Title;
    std::vector<MenuEntry> Entries;
};

struct Accelerator {
    int Command;
    const char* Keys;  // portable QKeySequence text
};

const std::vector<MenuPopup>& MainMenu();
// The submenu "Columns" at the end of "&View": one checkable entry per fact
// column of the audio lists.
const MenuPopup& ColumnsMenu();

// The recent lists of the "Start" menu ("&Start"): shown after the item
// After, each list that holds a path behind a separator of its own, in this
// order, its items numbered from 1, newest first.
struct RecentMenuList {
    int FirstCommand;  // the newest path's command; the others follow
    int Count;         // at most this many items
};
int RecentMenuAfter();
const std::vector<RecentMenuList>& RecentMenuLists();
// "&<number> <path>", the path's own "&" doubled so it shows as one.
std::string RecentItemText(int number, const std::string& pathText);
// The audio list's context menu ("ListCtrlPopUp").
const MenuPopup& AudioListPopupMenu();
// The collection window's menu bar (its one popup, "Edit") and the context
// menu over its rows ("CollDlgPopup").
const MenuPopup& CollectionWindowMenu();
const MenuPopup& CollectionWindowPopupMenu();
// The collections list's context menus: over a row ("CollectionListWnd")
// and over empty space ("Collectionwnd2").
const MenuPopup& CollectionRowMenu();
const MenuPopup& CollectionSpaceMenu();
// The wave dialog's menu bar: its one popup, "File".
const MenuPopup& WaveDialogMenu();
const std::vector<Accelerator>& MainAccelerators();
// Button commands in order, cmd::Separator for a gap.
const std::vector<int>& ToolbarButtons();
// Picture of the i-th button (separators not counted).
const std::vector<int>& ToolbarPictures();
// The prompt shown in the status bar while the pointer rests on a toolbar
// button, or nullptr.
const char* CommandPrompt(int command);

}  // namespace wavoria
