#pragma once

#include "task.h"

#include <QString>

#include <memory>
#include <vector>

// The job's keyed collection of tasks: entries in the order they were added,
// positions from 1, text keys compared without regard to letter case and
// unique. Entries are shared task objects.
//
// Failures (BrennockError): add under a key already present ->
// ErrorNumber::DuplicateKey, collection unchanged; item/remove by a key not
// present or a position outside 1..count() -> ErrorNumber::InvalidArgument
// (key) or ErrorNumber::SubscriptOutOfRange (position), collection unchanged.
class TaskCollection {
public:
    int count() const;
    void add(std::shared_ptr<CTask> task, const QString& key);
    std::shared_ptr<CTask> item(int position) const;
    std::shared_ptr<CTask> item(const QString& key) const;
    QString key(int position) const;   // the key the entry was added under
    bool contains(const QString& key) const;
    void remove(const QString& key);
    void clear();

private:
    struct Entry {
        QString key;
        QString foldedKey;
        std::shared_ptr<CTask> task;
    };
    // The entry whose key folds to the same as `key`, or end().
    std::vector<Entry>::const_iterator find(const QString& key) const;
    // The entry at `position` (from 1); `source` names the caller in the failure.
    const Entry& at(int position, const char* source) const;

    std::vector<Entry> m_entries;
};
