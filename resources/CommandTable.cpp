/*
 * Keeps one map from command number to handler and rule, which Add fills and Run and IsEnabled
 * look up.
 */
#include "resources/CommandTable.h"

#include <stdexcept>
#include <string>

namespace wavoria {

void CommandTable::Add(std::initializer_list<int> commands, Handler run, Rule enabled)
{
    // Two features sharing a number would silently take each other's place.
    for (int command : commands)
        if (!entries_.emplace(command, Entry{run, enabled}).second)
            throw std::logic_error("command " + std::to_string(command) + " is registered twice");
}

void CommandTable::Run(int command) const
{
    const auto it = entries_.find(command);
    if (it != entries_.end() && it->second.Run) it->second.Run();
}

bool CommandTable::IsEnabled(int command) const
{
    const auto it = entries_.find(command);
    // Unknown numbers count as enabled; the tests run in this order so that an empty rule is never
    // called.
    return it == entries_.end() || !it->second.Enabled || it->second.Enabled();
}

}  // namespace wavoria
