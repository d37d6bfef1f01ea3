#pragma once

// What a benchmark's main windows get to run with a library index, as the
// program gives them: message boxes that only print, and picture workers
// that keep their pictures in the index.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/UiServices.h"
#include "bench/BenchWindow.h"
#include "browse/WavePictures.h"
#include "index/LibraryIndex.h"

namespace wavoria::bench {

struct IndexedServices {
    // Opens the index in folder; a program without one says so and exits.
    IndexedServices(const char* program, const std::string& folder) : Boxes(program)
    {
        auto opened = LibraryIndex::Open(folder);
        if (!opened.Index) {
            std::fprintf(stderr, "%s: no index: %s\n", program, opened.Message.c_str());
            std::exit(1);
        }
        Index = std::move(opened.Index);
        Pictures.SetStore(Index.get());
        Services = UiServices{&Boxes, nullptr, &Pictures};
        Services.Index = Index.get();
    }
    ~IndexedServices() { Pictures.Shutdown(); }
    IndexedServices(const IndexedServices&) = delete;
    IndexedServices& operator=(const IndexedServices&) = delete;

    std::unique_ptr<LibraryIndex> Index;
    SilentBoxes Boxes;
    WavePictures Pictures;
    UiServices Services;
};

}  // namespace wavoria::bench
