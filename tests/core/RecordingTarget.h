#pragma once

// A stand-in for the scan's target that records every report of the walk;
// shared by the walk's tests.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/FolderScan.h"

namespace wavoria::test {

// One report of the walk, as the target saw it.
struct Report {
    bool IsFolder = false;
    std::string Path, Name;
    TreeItem ParentItem = nullptr;
    TreeItem InsertAfter = nullptr;
    tag_Folder* Folder = nullptr;  // file: where it goes; folder: the one made for it
    TreeItem Item = nullptr;       // folder: the item made for it
    bool ReplyWasBlank = false;
    bool HadDates = false;
    FileDates Dates;
    CAudioDataRecord* Record = nullptr;
};

// Stands in for the main frame: makes a folder and an item per folder report
// and a record per file report, and remembers every report.
class RecordingTarget : public IScanTarget {
public:
    std::vector<Report> Reports;
    std::vector<std::unique_ptr<tag_Folder>> Folders;
    std::deque<int> Items;  // an item is the address of one of these
    bool MakeRecords = true;
    std::function<void(const Report&)> AfterReport;

    void OnScanFolder(ScanItemInfo& reply, const ScanItemInfo& request) override
    {
        Report r = Take(reply, request, true);
        Folders.push_back(std::make_unique<tag_Folder>(*request.Name, *request.Path));
        Items.push_back(0);
        reply.Folder = r.Folder = Folders.back().get();
        reply.Item = r.Item = &Items.back();
        Done(r);
    }

    void OnScanFile(ScanItemInfo& reply, const ScanItemInfo& request) override
    {
        Report r = Take(reply, request, false);
        r.Folder = request.Folder;
        r.HadDates = request.Dates != nullptr;
        if (request.Dates) r.Dates = *request.Dates;
        if (MakeRecords && request.Folder) {
            r.Record = CreateRecord(*request.Path, *request.Name, *request.Folder);
            reply.AudioRecord = r.Record->shared_from_this();
        }
        Done(r);
    }

    // "folder <path>" / "file <path>", paths relative to base ("." for base).
    std::vector<std::string> Lines(const std::string& base) const
    {
        std::vector<std::string> out;
        for (const auto& r : Reports) out.push_back((r.IsFolder ? "folder " : "file ") + Relative(r.Path, base));
        return out;
    }

    const Report* Find(const std::string& path, bool folder) const
    {
        for (const auto& r : Reports)
            if (r.Path == path && r.IsFolder == folder) return &r;
        return nullptr;
    }

    static std::string Relative(const std::string& path, const std::string& base)
    {
        if (path == base) return ".";
        if (path.rfind(base + "/", 0) == 0) return path.substr(base.size() + 1);
        return path;
    }

private:
    static Report Take(const ScanItemInfo& reply, const ScanItemInfo& request, bool folder)
    {
        Report r;
        r.IsFolder = folder;
        r.Path = request.Path ? *request.Path : "<none>";
        r.Name = request.Name ? *request.Name : "<none>";
        r.ParentItem = request.ParentItem;
        r.InsertAfter = request.InsertAfter;
        r.ReplyWasBlank = !reply.Item && !reply.ParentItem && !reply.InsertAfter && !reply.Path && !reply.Name &&
                          !reply.Folder && !reply.AudioRecord && !reply.Dates;
        return r;
    }

    void Done(const Report& r)
    {
        Reports.push_back(r);
        if (AfterReport) AfterReport(Reports.back());
    }
};

}  // namespace wavoria::test
