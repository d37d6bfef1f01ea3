/*
 * Keeps one handler and an optional enabling rule per command number; adding a number again
 * replaces its entry.
 */
#include "app/CommandTable.h"

namespace wavoria {

void CommandTable::Add(std::initializer_list<int> commands, Handler run, Rule enabled)
{
    for (int command : commands) entries_[command] = Entry{run, enabled};
}

// Does not consult the rule; an unknown number does nothing.
void CommandTable::Run(int command) const
{
    const auto it = entries_.find(command);
    if (it != entries_.end() && it->second.Run) it->second.Run();
}

// A command without an entry or a rule counts as enabled.
bool CommandTable::IsEnabled(int command) const
{
    const auto it = entries_.find(command);
    return it == entries_.end() || !it->second.Enabled || it->second.Enabled();
}

}  // namespace wavoria
