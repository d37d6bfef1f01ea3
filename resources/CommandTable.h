#pragma once

#include <functional>
#include <initializer_list>
#include <map>

namespace wavoria {

// What each command number does and when it may be chosen. The menus, the
// toolbar buttons and the keys all run their command through the table, and
// their enabled state is the table's rule. A menu item and its toolbar
// button are two numbers of one entry.
class CommandTable {
public:
    using Handler = std::function<void()>;
    using Rule = std::function<bool()>;

    // A command without a handler does nothing yet; one without a rule is
    // always enabled. Throws std::logic_error for a number already added.
    void Add(std::initializer_list<int> commands, Handler run, Rule enabled = {});

    // Unknown commands do nothing. Running does not ask the rule: a
    // disabled command is never offered, and its handler checks what it needs.
    void Run(int command) const;
    bool IsEnabled(int command) const;

private:
    struct Entry {
        Handler Run;
        Rule Enabled;
    };
    std::map<int, Entry> entries_;
};

}  // namespace wavoria
