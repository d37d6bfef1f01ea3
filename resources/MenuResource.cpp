/*
 * Holds the program's menus, shortcut keys, toolbar and prompts as constant tables, each built on
 * the first call of its function and handed out by const reference. The tables are tied together
 * by command numbers: a menu row, a key and a toolbar button each name a command, and whoever
 * builds the widgets looks up what it does elsewhere. Some tables also depend on each other's
 * order or wording, so a change to one can need a matching change in another.
 */
#include "resources/MenuResource.h"

#include "resources/CommandIds.h"

namespace wavoria {

const std::vector<MenuPopup>& MainMenu()
{
    // The text after "\t" is only shown beside the entry and binds no key. The main window's
    // bindings stand in MainAccelerators, so a key changed here must be changed there too, or the
    // menu shows one key while another works.
    static const std::vector<MenuPopup> menu = {
        {"&Start",
         {{cmd::SelectFolder, "Select  Folder\tCtrl+N"},
          {cmd::Separator, ""},
          {cmd::ReloadPath, "Reload Path\tCtrl+R"},
          {cmd::UpOneLevel, "Up one  level\tCtrl+U"},
          {cmd::Separator, ""},
          {cmd::SaveCollections, "Safe Collections\tCtrl+S"},
          {cmd::OpenCollections, "Open Collections\tCtrl+O"},
          {cmd::Separator, ""},
          {cmd::Exit, "E&xit"}}},
        {"Collection",
         {{cmd::NewCollection, "New Collection"},
          {cmd::Separator, ""},
          {cmd::RenameCollection, "Rename Collection"},
          {cmd::Separator, ""},
          {cmd::RemoveCollection, "Remove selected collection"},
          {cmd::Separator, ""},
          {cmd::AddAudiosToCollection, "Add audios to collection\t+"},
          {cmd::Separator, ""},
          {cmd::DumpFolder, "Dump Folder to disk"},
          {cmd::Separator, ""},
          {cmd::RelinkMovedFiles, "Relink moved files"}}},
        {"&View",
         {{cmd::ToggleStatusBar, "&Status Bar"},
          {cmd::ToggleSampleView, "Sample &view"},
          {cmd::Separator, ""},
          {cmd::ZoomIn, "Zoom &in\tCtrl++"},
          {cmd::ZoomOut, "Zoom &out\tCtrl+-"},
          {cmd::ZoomWhole, "&Whole sound\tCtrl+0"}}},
        {"Misc",
         {{cmd::Options, "Options"},
          {cmd::Separator, ""},
          {cmd::PauseAnalysis, "&Pause analysis"},
          {cmd::FindDuplicates, "Find &duplicates"}}},
        {"&Help", {{cmd::About, "&About Wavoria..."}}},
    };
    return menu;
}

const MenuPopup& ColumnsMenu()
{
    // The offset identifies the column and the row's place only sets where it is shown, so a moved
    // row must keep its offset. The separator uses up no offset: Modified is +6 and Tempo, after
    // the gap, is +7.
    static const MenuPopup menu = {"&Columns",
                                   {{cmd::FactColumnFirst + 0, "&Length"},
                                    {cmd::FactColumnFirst + 1, "&Format"},
                                    {cmd::FactColumnFirst + 2, "&Rate"},
                                    {cmd::FactColumnFirst + 3, "C&hannels"},
                                    {cmd::FactColumnFirst + 4, "&Bits"},
                                    {cmd::FactColumnFirst + 5, "Si&ze"},
                                    {cmd::FactColumnFirst + 6, "&Modified"},
                                    {cmd::Separator, ""},
                                    {cmd::FactColumnFirst + 7, "&Tempo"},
                                    {cmd::FactColumnFirst + 8, "&Key"},
                                    {cmd::FactColumnFirst + 9, "L&oudness (LUFS)"},
                                    {cmd::FactColumnFirst + 10, "&Peak (dBFS)"},
                                    {cmd::FactColumnFirst + 11, "T&ype"},
                                    {cmd::FactColumnFirst + 12, "Ta&gs"}}};
    return menu;
}

int RecentMenuAfter()
{
    // In MainMenu this item is followed by a separator and Exit, so the recent lists land between
    // "Open Collections" and that separator.
    return cmd::OpenCollections;
}

const std::vector<RecentMenuList>& RecentMenuLists()
{
    // Item n of a list has the command FirstCommand + n - 1, so the two first commands must lie at
    // least RecentCount apart, or an item of one list would run as an item of the other.
    static const std::vector<RecentMenuList> lists = {{cmd::RecentFolderFirst, cmd::RecentCount},
                                                      {cmd::RecentCollectionFileFirst, cmd::RecentCount}};
    return lists;
}

std::string RecentItemText(int number, const std::string& pathText)
{
    // Appended piece by piece: GCC 12 at -O3 warns (-Wrestrict) about
    // "&" + std::to_string(...), which the Release build treats as an error.
    std::string text = "&";
    // The "&" marks just the first digit as the mnemonic: item 10 would start "&10" and answer to
    // 1, as item 1 does.
    text += std::to_string(number);
    text += ' ';
    for (char c : pathText) {
        // With number 3, "/Drum & Bass" becomes "&3 /Drum && Bass"; left single, the path's "&"
        // would be taken as a mnemonic and vanish. Going byte by byte is fine for UTF-8, where no
        // byte of a multi-byte character equals "&".
        if (c == '&') text += '&';
        text += c;
    }
    return text;
}

const MenuPopup& AudioListPopupMenu()
{
    static const MenuPopup menu = {"ListCtrlPopUp",
                                   {{cmd::SetColor, "Set Color"},
                                    {cmd::EnterComment, "Enter Comment"},
                                    {cmd::ToggleFavourite, "Favourite\t*"},
                                    {cmd::EditTags, "Tags\u2026\tCtrl+T"},
                                    {cmd::FindSimilar, "Find similar\tCtrl+L"},
                                    {cmd::Separator, ""},
                                    {cmd::Properties, "Properties"},
                                    {cmd::OpenInExternEditor, "Open in extern Editor"},
                                    {cmd::Separator, ""},
                                    {cmd::ShowContainingDirectory, "Show containing directory"},
                                    {cmd::Separator, ""},
                                    {cmd::DeleteFromDisk, "Delete this file from disk"}}};
    return menu;
}

const MenuPopup& CollectionWindowMenu()
{
    static const MenuPopup menu = {"Edit",
                                   {{cmd::RemoveSelectedAudios, "Remove selected audios\t -"},
                                    {cmd::DumpCollectionToDisk, "Dump Folder to Disk"}}};
    return menu;
}

const MenuPopup& CollectionWindowPopupMenu()
{
    // FindSimilar and DeleteFromDisk are the same commands as in AudioListPopupMenu, so a change
    // to either affects both menus. The other entries have Coll commands of their own even where
    // the label is the same, as with "Set Color".
    static const MenuPopup menu = {"CollDlgPopup",
                                   {{cmd::CollProperties, "Properties"},
                                    {cmd::Separator, ""},
                                    {cmd::CollSetColor, "Set Color"},
                                    {cmd::CollEnterComment, "Enter Comment"},
                                    {cmd::Separator, ""},
                                    {cmd::CollRemove, "Remove"},
                                    {cmd::CollOpenInExternEditor, "Open in extern Editor"},
                                    {cmd::FindSimilar, "Find similar\tCtrl+L"},
                                    {cmd::Separator, ""},
                                    {cmd::DeleteFromDisk, "Delete this file from disk"}}};
    return menu;
}

const MenuPopup& CollectionRowMenu()
{
    // Equal labels don't mean equal commands: "Dump Folder to Disk" is DumpCollectionRow here but
    // DumpCollectionToDisk in CollectionWindowMenu.
    static const MenuPopup menu = {"CollectionListWnd",
                                   {{cmd::OpenCollection, "Open"},
                                    {cmd::RenameCollectionRow, "Rename"},
                                    {cmd::Separator, ""},
                                    {cmd::RemoveCollectionRow, "Remove collection"},
                                    {cmd::Separator, ""},
                                    {cmd::DumpCollectionRow, "Dump Folder to Disk"}}};
    return menu;
}

const MenuPopup& CollectionSpaceMenu()
{
    static const MenuPopup menu = {"Collectionwnd2", {{cmd::NewCollectionHere, "New collection"}}};
    return menu;
}

const MenuPopup& WaveDialogMenu()
{
    static const MenuPopup menu = {"File", {{cmd::WaveOpen, "Open"}, {cmd::WaveSaveAs, "Safe As"}}};
    return menu;
}

const std::vector<Accelerator>& MainAccelerators()
{
    // TestFunction, WaveDialog and FindByName are in none of the menu or toolbar tables, so their
    // key is the only way to them that these tables offer. In "Ctrl++" the last plus is the key
    // itself.
    static const std::vector<Accelerator> keys = {
        {cmd::SelectFolder, "Ctrl+N"}, {cmd::TestFunction, "Ctrl+Shift+T"}, {cmd::WaveDialog, "Ctrl+Alt+Shift+W"},
        {cmd::UpOneLevel, "Ctrl+U"},   {cmd::OpenCollections, "Ctrl+O"},    {cmd::SaveCollections, "Ctrl+S"},
        {cmd::ReloadPath, "Ctrl+R"},   {cmd::FindByName, "Ctrl+F"},         {cmd::ZoomIn, "Ctrl++"},
        {cmd::ZoomOut, "Ctrl+-"},      {cmd::ZoomWhole, "Ctrl+0"},
    };
    return keys;
}

const std::vector<int>& ToolbarButtons()
{
    static const std::vector<int> buttons = {
        cmd::ToolSelectFolder,    cmd::ToolUpOneLevel,      cmd::Separator, cmd::ToolReloadPath, cmd::Separator,
        cmd::ToolSaveCollections, cmd::ToolOpenCollections, cmd::Separator, cmd::ToolOptions,
    };
    return buttons;
}

const std::vector<int>& ToolbarPictures()
{
    // Matched to ToolbarButtons by position with the separators left out: ToolReloadPath is at
    // index 3 there but takes pictures[2], 391. A button added, moved or removed there needs the
    // same change here, or the later buttons show the wrong picture.
    static const std::vector<int> pictures = {390, 382, 391, 384, 385, 386};
    return pictures;
}

const char* CommandPrompt(int command)
{
    // A new toolbar button needs a case here as well, or it has no prompt. Callers must test for
    // nullptr before making a std::string of the result.
    switch (command) {
        case cmd::ToolUpOneLevel:
            return "folder up";
        case cmd::ToolSaveCollections:
            return "safe collections";
        case cmd::ToolOpenCollections:
            return "open collections";
        case cmd::ToolOptions:
            return "options";
        case cmd::ToolSelectFolder:
            return "open Folder";
        case cmd::ToolReloadPath:
            return "reload Path";
        default:
            return nullptr;
    }
}

}  // namespace wavoria
