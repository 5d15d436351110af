#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// What the job's retrieval operations write into. The main window implements
// these with its tree view and list box; tests implement them with recorders.

class JobTreeTarget {
public:
    virtual ~JobTreeTarget() = default;
    // Removes every node.
    virtual void clearNodes() = 0;
    // Adds a node under the node keyed parentKey (an empty parentKey adds a
    // root). An empty key gives the node no key. Adding a key that is already
    // present, or under a parent key that is not present, throws BrennockError
    // (ErrorNumber::InvalidArgument) and adds nothing.
    virtual void addNode(const QString& parentKey, const QString& key, const QString& text,
                         std::optional<int32_t> tag) = 0;
};

class TaskListTarget {
public:
    virtual ~TaskListTarget() = default;
    virtual void clearItems() = 0;
    // Appends an entry whose item data is itemData.
    virtual void addItem(const QString& text, int32_t itemData) = 0;
};
