#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace wavoria {

// Who wants to hear of an Event: the views of a model hear of its changes
// this way. One thread only. A listener stays subscribed while its
// Subscription lives; the subscription and the listeners may go in either
// order.
template <class Event>
class Listeners {
public:
    using Listener = std::function<void(const Event&)>;

    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&&) noexcept = default;
        Subscription& operator=(Subscription&& other) noexcept
        {
            if (this != &other) {
                Cancel();
                entries_ = std::move(other.entries_);
                id_ = other.id_;
            }
            return *this;
        }
        ~Subscription() { Cancel(); }

        void Cancel()
        {
            if (const auto entries = entries_.lock())
                std::erase_if(*entries, [id = id_](const Entry& e) { return e.Id == id; });
            entries_.reset();
        }

    private:
        friend class Listeners;
        struct Entry {
            std::uint64_t Id;
            Listener Call;
        };
        Subscription(std::weak_ptr<std::vector<Entry>> entries, std::uint64_t id)
            : entries_(std::move(entries)), id_(id)
        {
        }
        std::weak_ptr<std::vector<Entry>> entries_;
        std::uint64_t id_ = 0;
    };

    [[nodiscard]] Subscription Subscribe(Listener listener)
    {
        const std::uint64_t id = nextId_++;
        entries_->push_back({id, std::move(listener)});
        return Subscription(entries_, id);
    }

    void Notify(const Event& event) const
    {
        // A listener may subscribe or cancel while it is told: tell a copy.
        const auto entries = *entries_;
        for (const auto& e : entries) e.Call(event);
    }

private:
    using Entries = std::vector<typename Subscription::Entry>;
    std::shared_ptr<Entries> entries_ = std::make_shared<Entries>();
    std::uint64_t nextId_ = 1;
};

}  // namespace wavoria
