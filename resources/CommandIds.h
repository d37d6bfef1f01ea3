#pragma once

// Command numbers of the menus, keys and toolbar buttons. The numbers stay
// as they are everywhere (update rules, tests), so they are named here once.
namespace wavoria::cmd {

constexpr int SelectFolder = 32771;
constexpr int ToolSelectFolder = 32816;
constexpr int ReloadPath = 32819;
constexpr int ToolReloadPath = 32818;
constexpr int UpOneLevel = 32793;
constexpr int ToolUpOneLevel = 32780;
constexpr int SaveCollections = 32789;
constexpr int ToolSaveCollections = 32813;
constexpr int OpenCollections = 32790;
constexpr int ToolOpenCollections = 32814;
constexpr int NewCollection = 32786;
constexpr int RenameCollection = 32791;
constexpr int RemoveCollection = 32787;
constexpr int AddAudiosToCollection = 32784;
constexpr int DumpFolder = 32792;
constexpr int Options = 32776;
constexpr int ToolOptions = 32815;
constexpr int WaveDialog = 32772;
constexpr int TestFunction = 32782;
constexpr int Exit = 57665;
constexpr int ToggleStatusBar = 59393;
constexpr int About = 57664;
constexpr int FindByName = 32940;  // a key only: the search field above the audio list
constexpr int PauseAnalysis = 32990;  // checked while the background analysis of the sounds waits
// "View": the sample view below the audio list (checked while it shows) and its zoom.
constexpr int ToggleSampleView = 32996;
constexpr int ZoomIn = 32997;
constexpr int ZoomOut = 32998;
constexpr int ZoomWhole = 32999;
constexpr int Separator = 0;

// "View" > "Columns": fact column i (0 Length ... 6 Modified, 7 Tempo ... 11
// Type, 12 Tags) is First + i.
constexpr int FactColumnFirst = 32970;
constexpr int FactColumnCount = 13;

// The "Start" menu's recent lists: item i (0 the newest) is First + i.
constexpr int RecentFolderFirst = 32950;
constexpr int RecentCollectionFileFirst = 32960;
constexpr int RecentCount = 8;

// The audio list's context menu.
constexpr int SetColor = 32783;
constexpr int EnterComment = 32798;
constexpr int ToggleFavourite = 32991;  // also the key "*" in the audio list
constexpr int EditTags = 32992;         // also Ctrl+T in the audio list
constexpr int RelinkMovedFiles = 32993;  // "Collection": files found moved take their old paths' places
constexpr int FindDuplicates = 32994;    // "Misc": the library's files of the same sound
constexpr int FindSimilar = 32995;       // also Ctrl+L in the lists: the library's sounds nearest to a row's
constexpr int Properties = 32774;
constexpr int OpenInExternEditor = 32806;
constexpr int ShowContainingDirectory = 32823;
constexpr int DeleteFromDisk = 32824;

// The collection window's "Edit" menu and its context menu.
constexpr int RemoveSelectedAudios = 32785;
constexpr int DumpCollectionToDisk = 32805;
constexpr int CollProperties = 32803;
constexpr int CollSetColor = 32795;
constexpr int CollEnterComment = 32797;
constexpr int CollRemove = 32796;
constexpr int CollOpenInExternEditor = 32807;

// The collections list's context menus.
constexpr int OpenCollection = 32802;
constexpr int RenameCollectionRow = 32799;
constexpr int RemoveCollectionRow = 32800;
constexpr int NewCollectionHere = 32801;
constexpr int DumpCollectionRow = 32804;

// The wave dialog's "File" menu.
constexpr int WaveOpen = 32773;
constexpr int WaveSaveAs = 32794;

}  // namespace wavoria::cmd
