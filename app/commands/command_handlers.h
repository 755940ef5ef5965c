// The handlers of one window's commands, each registered once by the object that owns it: what
// the command does, and when it is enabled or checked. The menus, accelerators and buttons built
// from the command table run a command through the handlers of the window that shows them.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace vorla {

class CommandHandlers {
public:
    using Action = std::function<void()>;
    using Rule = std::function<bool()>;

    // Registers the handler of id; false (and nothing changes) when id has one already.
    bool add(int id, Action run, Rule enabled = {}, Rule checked = {});
    // The same handler for several ids (a play/stop toggle reached by menu and button).
    bool add(std::initializer_list<int> ids, const Action& run, const Rule& enabled = {});

    bool has(int id) const noexcept { return handlers_.count(id) != 0; }
    // Runs id's handler; false when none is registered. The enabled rule greys the items only: an
    // accelerator still reaches the handler, which does nothing where there is nothing to do.
    bool run(int id) const;
    // Without a rule a registered command is enabled; an unknown one is not.
    bool enabled(int id) const;
    // The check mark, when the command has a checked rule.
    std::optional<bool> checked(int id) const;
    // The registered ids, ascending.
    std::vector<int> ids() const;

private:
    struct Handler {
        Action run;
        Rule enabled;
        Rule checked;
    };
    std::map<int, Handler> handlers_;
};

}  // namespace vorla
