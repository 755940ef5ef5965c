/*
 * Keeps one map from command id to its callables and answers each query by looking the id up. An
 * id that was never added gives false or no value, so callers may ask about any id.
 */
#include "app/commands/command_handlers.h"

namespace vorla {

bool CommandHandlers::add(int id, Action run, Rule enabled, Rule checked) {
    // An empty action is refused here, which lets run() call what it finds without a test.
    if (!run) return false;
    return handlers_.emplace(id, Handler{std::move(run), std::move(enabled), std::move(checked)}).second;
}

bool CommandHandlers::add(std::initializer_list<int> ids, const Action& run, const Rule& enabled) {
    bool all = true;
    // add() stands before && so that it is still called for the remaining ids after one has been
    // refused.
    for (int id : ids) all = add(id, run, enabled) && all;
    return all;
}

bool CommandHandlers::run(int id) const {
    const auto found = handlers_.find(id);
    if (found == handlers_.end()) return false;
    // A copy: the handler may replace the window that holds these handlers.
    const Action action = found->second.run;
    action();
    return true;
}

bool CommandHandlers::enabled(int id) const {
    const auto found = handlers_.find(id);
    if (found == handlers_.end()) return false;
    return !found->second.enabled || found->second.enabled();
}

std::optional<bool> CommandHandlers::checked(int id) const {
    const auto found = handlers_.find(id);
    if (found == handlers_.end() || !found->second.checked) return std::nullopt;
    return found->second.checked();
}

std::vector<int> CommandHandlers::ids() const {
    std::vector<int> all;
    all.reserve(handlers_.size());
    for (const auto& [id, handler] : handlers_) all.push_back(id);
    return all;
}

}  // namespace vorla
