#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/AudioInfo.h"
#include "core/WaveBitmap.h"

namespace wavoria {

// Which drawing of which file a kept picture is: the file as it was (size
// and modification time to the nanosecond) and how much of it was read.
struct PictureKey {
    std::string Path;
    std::int64_t Size = 0;
    std::int64_t ModifiedNs = 0;
    std::int32_t LimitMs = 0;
};

// Where finished waveform pictures, and the format facts read with them,
// are kept between runs. Called from the picture worker threads at any
// time: an implementation does its own locking.
class IPictureStore {
public:
    virtual ~IPictureStore() = default;
    // True when a picture for exactly this key was kept and reads back whole;
    // then picture and info hold it.
    virtual bool LoadPicture(const PictureKey& key, WaveBitmap& picture, AudioInfo& info) = 0;
    // The same for many keys at once, which a store may answer in one read:
    // pictures[i] and infos[i] hold keys[i]'s kept picture, or pictures[i] is
    // none.
    virtual void LoadPictures(const std::vector<PictureKey>& keys, std::vector<std::unique_ptr<WaveBitmap>>& pictures,
                              std::vector<AudioInfo>& infos)
    {
        pictures.clear();
        infos.assign(keys.size(), AudioInfo{});
        for (std::size_t i = 0; i < keys.size(); ++i) {
            auto picture = std::make_unique<WaveBitmap>();
            pictures.push_back(LoadPicture(keys[i], *picture, infos[i]) ? std::move(picture) : nullptr);
        }
    }
    // Keeps a finished picture; may be written later, in a batch.
    virtual void StorePicture(const PictureKey& key, const WaveBitmap& picture, const AudioInfo& info) = 0;
};

}  // namespace wavoria
