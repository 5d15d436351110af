#include "task_collection.h"

#include "error.h"

#include <algorithm>

namespace {

// Case folding rather than lower-casing: folding is the form meant for
// caseless comparison (a final sigma meets a sigma, for one).
QString FoldKey(const QString& key)
{
    return key.toCaseFolded();
}

}  // namespace

int TaskCollection::count() const
{
    return static_cast<int>(m_entries.size());
}

void TaskCollection::add(std::shared_ptr<CTask> task, const QString& key)
{
    QString folded = FoldKey(key);
    if (std::any_of(m_entries.begin(), m_entries.end(),
                    [&](const Entry& e) { return e.foldedKey == folded; })) {
        throw BrennockError(ErrorNumber::DuplicateKey, QStringLiteral("TaskCollection::add"),
                            QStringLiteral("This key is already associated with an element of "
                                           "this collection."));
    }
    m_entries.push_back({key, std::move(folded), std::move(task)});
}

std::shared_ptr<CTask> TaskCollection::item(int position) const
{
    if (position < 1 || position > count()) {
        throw BrennockError(ErrorNumber::SubscriptOutOfRange, QStringLiteral("TaskCollection::item"),
                            QStringLiteral("There is no task at position %1.").arg(position));
    }
    return m_entries[static_cast<size_t>(position - 1)].task;
}

std::shared_ptr<CTask> TaskCollection::item(const QString& key) const
{
    const QString folded = FoldKey(key);
    for (const Entry& e : m_entries) {
        if (e.foldedKey == folded) {
            return e.task;
        }
    }
    throw BrennockError(ErrorNumber::InvalidArgument, QStringLiteral("TaskCollection::item"),
                        QStringLiteral("There is no task named \"%1\" in the job.").arg(key));
}

QString TaskCollection::key(int position) const
{
    if (position < 1 || position > count()) {
        throw BrennockError(ErrorNumber::SubscriptOutOfRange, QStringLiteral("TaskCollection::key"),
                            QStringLiteral("There is no task at position %1.").arg(position));
    }
    return m_entries[static_cast<size_t>(position - 1)].key;
}

bool TaskCollection::contains(const QString& key) const
{
    const QString folded = FoldKey(key);
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](const Entry& e) { return e.foldedKey == folded; });
}

void TaskCollection::remove(const QString& key)
{
    const QString folded = FoldKey(key);
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [&](const Entry& e) { return e.foldedKey == folded; });
    if (it == m_entries.end()) {
        throw BrennockError(ErrorNumber::InvalidArgument, QStringLiteral("TaskCollection::remove"),
                            QStringLiteral("There is no task named \"%1\" in the job.").arg(key));
    }
    m_entries.erase(it);
}

void TaskCollection::clear()
{
    m_entries.clear();
}
