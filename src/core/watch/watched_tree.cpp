/*
 * Owns each node in a map keyed by watch, while parent, child and top links are plain pointers
 * into it that add and remove keep in step.
 */
#include "watch/watched_tree.h"

namespace mp3tohtml {

WatchedDirectory* WatchedTree::add(WatchedDirectory directory) {
  auto [at, added] = byWatch_.try_emplace(directory.watch);
  // A duplicate leaves before any link is touched, so the first node keeps its place.
  if (!added) return nullptr;
  at->second = std::make_unique<WatchedDirectory>(std::move(directory));
  WatchedDirectory* node = at->second.get();
  if (node->parent) {
    node->parent->children[node->name] = node;
  } else {
    top_ = node;
  }
  return node;
}

WatchedDirectory* WatchedTree::find(WatchId watch) const {
  const auto at = byWatch_.find(watch);
  return at == byWatch_.end() ? nullptr : at->second.get();
}

std::vector<WatchId> WatchedTree::remove(WatchedDirectory& directory) {
  std::vector<WatchId> removed;
  std::vector<WatchedDirectory*> pending{&directory};
  while (!pending.empty()) {
    WatchedDirectory* node = pending.back();
    pending.pop_back();
    for (const auto& [name, child] : node->children) pending.push_back(child);
    removed.push_back(node->watch);
  }
  if (directory.parent) {
    directory.parent->children.erase(directory.name);
  } else {
    top_ = nullptr;
  }
  // Erasing comes last because it destroys the nodes, `directory` among them; the reference
  // dangles from here on.
  for (const WatchId watch : removed) byWatch_.erase(watch);
  return removed;
}

}  // namespace mp3tohtml
