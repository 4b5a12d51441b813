#pragma once
// Reading a process's window as the `views --json` verb and `/api/views` give it.

#include <nlohmann/json.hpp>
#include <string>

// The first view of that class in a tree, depth first; null when there is none.
inline const nlohmann::json* findView(const nlohmann::json& tree, const std::string& className) {
    if (!tree.is_object()) return nullptr;
    if (tree.value("class", "") == className) return &tree;
    if (!tree.contains("subviews")) return nullptr;
    for (const auto& child : tree["subviews"])
        if (const nlohmann::json* found = findView(child, className)) return found;
    return nullptr;
}
