/*
 * Edits the marked extensions in place, by appending an entry or erasing the current one.
 */
#include "app/extension_commands.h"

#include <string>

namespace mp3tohtml {

void addExtension(MarkedExtensions& list, std::string_view typed) {
  if (typed.starts_with('.')) typed.remove_prefix(1);
  list.entries.push_back(MarkedExtension{std::string(typed), true});
}

void removeCurrentExtension(MarkedExtensions& list, int& current) {
  if (current < 0 || static_cast<std::size_t>(current) >= list.entries.size()) return;
  list.entries.erase(list.entries.begin() + current);
  // Later entries have moved down one, so the old index would name another.
  current = -1;
}

}  // namespace mp3tohtml
